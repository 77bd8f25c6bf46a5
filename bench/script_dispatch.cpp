// Cost of delivering queued script callbacks: one tick's worth of typed callbacks (N instances,
// one call each) queued in the call buffer and dispatched by the script manager, against plain
// protected calls of the same methods on the same state. Medians of the ticks after a warm-up;
// the two are timed tick by tick in turn, so that a change of the machine's load moves both.
//
//   bench_script_dispatch [callbacks per tick] [ticks]   (default: 1,000 and 10,000; 9 ticks)
//
// Both are timed twice: as the VM runs them, under the hooks that keep a script within its
// instruction budget and C stack, and with those hooks taken off. The hooks cost the plain call as
// much as the dispatched one: they are the budget's price, not the dispatch's. "x hooked" compares
// the two as the game runs them (both under the hooks), "x bare" without the hooks; "x raw" is the
// dispatch under the hooks over the plain call without them, and "hook x" the part of it the hooks
// make (x raw = x bare + hook x). "raw hook %" is what the hooks add to the plain call itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "BenchScripts.h"
#include "Timing.h"

namespace {

using bench::kBenchType;
const ScriptCallback kCallbacks[] = {makeScriptCallback(kBenchType, "client_onTick", false), ScriptCallback{}};

bool invokeTick(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    return manager.callLuaCallback(record, callback);
}

bool registerBenchType(LuaManager& manager)
{
    static ScriptCallback callbacks[2] = {kCallbacks[0], kCallbacks[1]};
    callbacks[0].invoke = invokeTick;
    static ScriptType type{"Bench", kBenchType, bench::keepScriptRef, bench::scriptRefOf, callbacks};
    manager.registerScriptType(type);
    return true;
}

int g_ticks = 9;

// Two untimed ticks of each, then the medians of the rest, a tick of one and of the other in turn.
template <typename First, typename Second>
std::pair<double, double> medianMicroseconds(First first, Second second)
{
    std::vector<double> firsts, seconds;
    for (int i = 0; i < 2 + g_ticks; ++i) {
        auto start = bench::Clock::now();
        first();
        const double a = bench::millisecondsSince(start);
        start = bench::Clock::now();
        second();
        const double b = bench::millisecondsSince(start);
        if (i >= 2) {
            firsts.push_back(1000.0 * a);
            seconds.push_back(1000.0 * b);
        }
    }
    return {bench::median(firsts), bench::median(seconds)};
}

// The one-minute load average, or -1 where it cannot be read.
double loadAverage()
{
    double load[1] = {-1.0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Takes the state's hooks off for its lifetime.
class HooksOff {
public:
    explicit HooksOff(lua_State* L)
        : m_state(L), m_hook(lua_gethook(L)), m_mask(lua_gethookmask(L)), m_count(lua_gethookcount(L))
    {
        lua_sethook(L, nullptr, 0, 0);
    }
    ~HooksOff() { lua_sethook(m_state, m_hook, m_mask, m_count); }

private:
    lua_State* m_state;
    lua_Hook m_hook;
    int m_mask;
    int m_count;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {1000, 10000};
    if (argc > 1)
        sizes = {std::max(1, std::atoi(argv[1]))};
    if (argc > 2)
        g_ticks = std::max(1, std::atoi(argv[2]));

    char pattern[] = "/tmp/vorlix-bench-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "Scripts");
    std::ofstream(root / "Scripts" / "tick.lua") << "Ticker = class()\n"
                                                    "function Ticker.client_onTick(self) self.n = (self.n or 0) + 1 end\n";
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", root.string());

    std::printf("%-10s %12s %12s %12s %12s %9s %8s %8s %8s %11s %6s %8s\n", "callbacks", "dispatch_us", "raw_us",
                "bare_disp_us", "bare_raw_us", "x hooked", "x bare", "x raw", "hook x", "raw hook %", "load",
                "B/inst");
    for (const int count : sizes) {
        bench::scriptRefs().clear();
        LuaManager manager;
        static const ScriptTypeRegistration types[] = {{"Bench", registerBenchType}, {nullptr, nullptr}};
        manager.initialize(false, types, nullptr);
        for (int i = 1; i <= count; ++i)
            manager.queueCreateScript(kBenchType, std::uint32_t(i), "$GAME_DATA/Scripts/tick.lua", "Ticker");
        manager.update(0.0f);
        lua_gc(manager.getCurrentVM()->state(), LUA_GCCOLLECT, 0);
        const double bytesPerInstance = double(manager.getCurrentVM()->limits().usedBytes()) / count;
        std::vector<std::int32_t> refs;
        for (const auto& [id, ref] : bench::scriptRefs())
            refs.push_back(ref);

        const auto dispatchTick = [&] {
            for (const std::int32_t ref : refs)
                manager.queueCallback(kCallbacks[0], ref);
            manager.update(0.0f);
        };
        lua_State* L = manager.getCurrentVM()->state();
        const auto pcallTick = [&] {
            for (const std::int32_t ref : refs) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                lua_getfield(L, -1, "client_onTick");
                lua_insert(L, -2);
                if (lua_pcall(L, 1, 0, 0) != 0)
                    lua_pop(L, 1);
            }
        };
        const auto [dispatch, raw] = medianMicroseconds(dispatchTick, pcallTick);
        double bareDispatch = 0, bareRaw = 0;
        {
            HooksOff off(L);
            std::tie(bareDispatch, bareRaw) = medianMicroseconds(dispatchTick, pcallTick);
        }
        std::printf("%-10d %12.1f %12.1f %12.1f %12.1f %9.2f %8.2f %8.2f %8.2f %11.0f %6.1f %8.0f\n", count, dispatch,
                    raw, bareDispatch, bareRaw, dispatch / raw, bareDispatch / bareRaw, dispatch / bareRaw,
                    (dispatch - bareDispatch) / bareRaw, 100.0 * (raw - bareRaw) / bareRaw, loadAverage(),
                    bytesPerInstance);
    }
    std::printf("us: microseconds per tick; x hooked: dispatch over the plain call, both under the budget's hooks;\n"
                "x bare: both without them; x raw: dispatch under the hooks over the plain call without them, of which\n"
                "hook x is what the hooks add (x raw = x bare + hook x); raw hook %%: what the hooks add to the plain\n"
                "call; load: the machine's one-minute load average after the row; B/inst: what the state holds per\n"
                "instance, which is what a tick's calls walk through\n");
    std::filesystem::remove_all(root);
    return 0;
}
