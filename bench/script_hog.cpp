// A script that hoards slowly beside one that does not: the hog keeps 16 MiB more every fourth
// tick (in strings of 64 KiB), the heartbeat makes and drops 8 MiB every tick. Run at the game's
// memory cap, for each place the hog keeps its hoard: a global of the game's scripts it shares
// with the heartbeat, and the upvalue of a global function of a content of its own.
//
//   bench_script_hog [ticks]   (default: 1,200)
//
// Per row: the tick the hog was stopped at, the most the state held before, what it holds after
// a full collection at the end (and at the start), the process's resident memory at the start,
// at its highest and at the end, the heartbeat's failed beats, and the longest tick.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "BenchScripts.h"
#include "Timing.h"

namespace {

using bench::kBenchType;

bool registerBenchType(LuaManager& manager)
{
    static const ScriptCallback callbacks[] = {ScriptCallback{}};
    static ScriptType type{"Bench", kBenchType, bench::keepScriptRef, bench::scriptRefOf, callbacks};
    manager.registerScriptType(type);
    return true;
}

constexpr const char* kBeat = R"lua(
Beat = class()
function Beat.server_onFixedUpdate(self, dt)
  local room = string.rep('y', 2^23)
  self.beats = (self.beats or 0) + 1
end
)lua";

constexpr const char* kGlobalHog = R"lua(
Hog = class()
hoard = {}
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  for i = 1, 256 do hoard[#hoard + 1] = string.rep('h', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua";

constexpr const char* kUpvalueHog = R"lua(
local hidden = {}
function hiddenStore() return hidden end
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  local store = hiddenStore()
  for i = 1, 256 do store[#store + 1] = string.rep('u', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua";

long residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

// A number field of the instance's table; -1 when it is not a number.
double field(lua_State* L, std::uint32_t objectId, const char* name)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, bench::scriptRefs()[objectId]);
    double value = -1;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        if (lua_isnumber(L, -1))
            value = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1200;
    char pattern[] = "/tmp/vorlix-bench-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root / "Data" / "Scripts");
    std::filesystem::create_directories(root / "Mod" / "Scripts");
    std::ofstream(root / "Data" / "Scripts" / "beat.lua") << kBeat;
    std::ofstream(root / "Data" / "Scripts" / "hog.lua") << kGlobalHog;
    std::ofstream(root / "Mod" / "Scripts" / "hog.lua") << kUpvalueHog;
    const std::string modVariable = "$MOD_5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91";
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", (root / "Data").string());
    directories.addPathVariable(modVariable, (root / "Mod").string());

    struct Row {
        const char* name;
        std::string path;
    };
    const Row rows[] = {{"global", "$GAME_DATA/Scripts/hog.lua"}, {"function upvalue", modVariable + "/Scripts/hog.lua"}};
    std::printf("%-17s %8s %9s %9s %9s %9s %9s %9s %7s %9s\n", "hog keeps it in", "stopped", "peak_MiB", "start_MiB",
                "end_MiB", "rss_start", "rss_peak", "rss_end", "failed", "worst_ms");
    for (const Row& row : rows) {
        bench::scriptRefs().clear();
        LuaManager manager;
        static const ScriptTypeRegistration types[] = {{"Bench", registerBenchType}, {nullptr, nullptr}};
        manager.initialize(true, types, nullptr);
        manager.queueCreateScript(kBenchType, 1, row.path, "Hog");
        manager.queueCreateScript(kBenchType, 2, "$GAME_DATA/Scripts/beat.lua", "Beat");
        manager.update(0.0f);
        lua_State* L = manager.getCurrentVM()->state();
        const LuaLimits& limits = manager.getCurrentVM()->limits();
        if (manager.instanceCount() != 2) {
            std::fprintf(stderr, "%s: the scripts did not start\n", row.name);
            return 1;
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        const std::size_t start = limits.usedBytes();
        const long rssStart = residentMiB();
        long rssPeak = rssStart;
        std::size_t peak = start;
        int stoppedAt = -1;
        double worst = 0;
        for (int tick = 1; tick <= ticks; ++tick) {
            const auto begun = bench::Clock::now();
            manager.fixedUpdate();
            worst = std::max(worst, bench::millisecondsSince(begun));
            peak = std::max(peak, limits.usedBytes());
            rssPeak = std::max(rssPeak, residentMiB());
            if (stoppedAt < 0 && field(L, 1, "ticks") < 0)
                stoppedAt = tick;
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        LuaLimits::returnFreedMemory();
        const double beats = field(L, 2, "beats");
        std::printf("%-17s %8d %9zu %9zu %9zu %9ld %9ld %9ld %7d %9.1f\n", row.name, stoppedAt, peak >> 20, start >> 20,
                    limits.usedBytes() >> 20, rssStart, rssPeak, residentMiB(), ticks - int(beats), worst);
    }
    std::printf("stopped: the tick the hog was stopped at (-1: never); *_MiB: what the state held (end: after a full\n"
                "collection); rss_*: the process's resident MiB; failed: heartbeat ticks that did not complete;\n"
                "worst_ms: the longest tick (the one that stops the hog)\n");
    std::filesystem::remove_all(root);
    return 0;
}
