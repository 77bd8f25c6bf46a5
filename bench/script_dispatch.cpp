// Cost of delivering queued script callbacks: one tick's worth of typed callbacks (N instances,
// one call each) queued in the call buffer and dispatched by the script manager, against plain
// protected calls of the same methods on the same state. Medians of nine ticks after a warm-up.
//
//   bench_script_dispatch [callbacks per tick]   (default: 1,000 and 10,000)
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

// Two untimed ticks, then the median of nine.
template <typename Tick>
double medianMicroseconds(Tick tick)
{
    return 1000.0 * bench::medianMilliseconds(2, 9, tick);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {1000, 10000};
    if (argc > 1)
        sizes = {std::max(1, std::atoi(argv[1]))};

    char pattern[] = "/tmp/vorlix-bench-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "Scripts");
    std::ofstream(root / "Scripts" / "tick.lua") << "Ticker = class()\n"
                                                    "function Ticker.client_onTick(self) self.n = (self.n or 0) + 1 end\n";
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", root.string());

    std::printf("%-10s %14s %14s %8s\n", "callbacks", "dispatch_us", "raw_pcall_us", "ratio");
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

        const double dispatch = medianMicroseconds([&] {
            for (const std::int32_t ref : refs)
                manager.queueCallback(kCallbacks[0], ref);
            manager.update(0.0f);
        });

        lua_State* L = manager.getCurrentVM()->state();
        const double raw = medianMicroseconds([&] {
            for (const std::int32_t ref : refs) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                lua_getfield(L, -1, "client_onTick");
                lua_insert(L, -2);
                if (lua_pcall(L, 1, 0, 0) != 0)
                    lua_pop(L, 1);
            }
        });
        std::printf("%-10d %14.1f %14.1f %8.2f\n", count, dispatch, raw, dispatch / raw);
    }
    std::filesystem::remove_all(root);
    return 0;
}
