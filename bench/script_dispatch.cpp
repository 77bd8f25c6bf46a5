// Cost of delivering queued script callbacks: one tick's worth of typed callbacks (N instances,
// one call each) queued in the call buffer and dispatched by the script manager, against plain
// protected calls of the same methods on the same state. Medians of the ticks after a warm-up.
//
//   bench_script_dispatch [callbacks per tick] [ticks]   (default: 1,000 and 10,000; 9 ticks)
//
// Both are timed twice: as the VM runs them, under the hooks that keep a script within its
// instruction budget and C stack, and with those hooks taken off. The hooks cost the plain call as
// much as the dispatched one, and they are the budget's price, not the dispatch's: the ratios are
// given against the plain call without them, and "hook x" is the part of the dispatch ratio the
// hooks make (dispatch with hooks minus dispatch without, over the plain call).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <unistd.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "Timing.h"

namespace {

constexpr std::uint8_t kBenchType = 3;
std::map<std::uint32_t, std::int32_t> g_refs;

bool setup(LuaManager&, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t)
{
    g_refs[objectId] = scriptRef;
    return true;
}
std::int32_t refOf(std::uint32_t objectId)
{
    const auto found = g_refs.find(objectId);
    return found == g_refs.end() ? -1 : found->second;
}
const ScriptCallback kCallbacks[] = {makeScriptCallback(kBenchType, "client_onTick", false), ScriptCallback{}};

bool invokeTick(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    return manager.callLuaCallback(record, callback);
}

bool registerBenchType(LuaManager& manager)
{
    static ScriptCallback callbacks[2] = {kCallbacks[0], kCallbacks[1]};
    callbacks[0].invoke = invokeTick;
    static ScriptType type{"Bench", kBenchType, setup, refOf, callbacks};
    manager.registerScriptType(type);
    return true;
}

int g_ticks = 9;

// Two untimed ticks, then the median of the rest.
template <typename Tick>
double medianMicroseconds(Tick tick)
{
    return 1000.0 * bench::medianMilliseconds(2, g_ticks, tick);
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

    std::printf("%-10s %12s %12s %12s %12s %8s %8s %8s\n", "callbacks", "dispatch_us", "pcall_us", "bare_disp", "bare_pcall",
                "ratio", "bare x", "hook x");
    for (const int count : sizes) {
        g_refs.clear();
        LuaManager manager;
        static const ScriptTypeRegistration types[] = {{"Bench", registerBenchType}, {nullptr, nullptr}};
        manager.initialize(false, types, nullptr);
        for (int i = 1; i <= count; ++i)
            manager.queueCreateScript(kBenchType, std::uint32_t(i), "$GAME_DATA/Scripts/tick.lua", "Ticker");
        manager.update(0.0f);
        std::vector<std::int32_t> refs;
        for (const auto& [id, ref] : g_refs)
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
        const double dispatch = medianMicroseconds(dispatchTick);
        const double raw = medianMicroseconds(pcallTick);
        double bareDispatch = 0, bareRaw = 0;
        {
            HooksOff off(L);
            bareDispatch = medianMicroseconds(dispatchTick);
            bareRaw = medianMicroseconds(pcallTick);
        }
        std::printf("%-10d %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f %8.2f\n", count, dispatch, raw, bareDispatch, bareRaw,
                    dispatch / bareRaw, bareDispatch / bareRaw, (dispatch - bareDispatch) / bareRaw);
    }
    std::printf("ratio: dispatch (with hooks) over the plain call without hooks; bare x: both without hooks; hook x: what\n"
                "the hooks add to the dispatch, in plain calls (ratio = bare x + hook x)\n");
    std::filesystem::remove_all(root);
    return 0;
}
