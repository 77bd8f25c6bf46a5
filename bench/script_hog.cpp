// A hostile content beside two innocent ones (the game's own scripts and another mod), at the
// game's memory cap, in each form of hoard: kept in its instance a little every few ticks, spread
// over 30 instances, in a class two instances share, through another script's method it wraps,
// in effects it keeps, in stores under new keys, in small strings, and in lines it prints. Each
// innocent content's heartbeat makes and drops 8 MiB a tick.
//
//   bench_script_hog [ticks]   (default: 1,200)
//   bench_script_hog --write <form> <folder> <effect set>
//
// The second form writes one form's script files, at the game's rates, into <folder>/Scripts for
// a mod to run (scripts/measure-script-hog.sh), and prints a line for each: its name, its class
// and how many instances the form makes of it.
//
// Per row: the tick the hostile content was stopped at, the most the state held and what it holds
// after a full collection at the end (and at the start), the process's resident memory at the
// start, at its highest and at the end, what the stores hold (compressed, as a save file keeps
// it), the heartbeats' failed beats, the ticks a second the session ran at, the longest tick, and
// the bytes the log grew by.
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/MemoryScriptBlobStore.h"
#include "BenchScripts.h"
#include "HostileForms.h"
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

// Counts what is written to the log.
class CountingConsole : public UTILS::Console {
public:
    CountingConsole() : UTILS::Console(0, 0, 0) {}
    void write(const std::string& text, int, std::uint32_t) override { bytes += text.size() + 1; }
    std::size_t bytes = 0;
};

constexpr const char* kBeat = R"lua(
Beat = class()
function Beat.server_onFixedUpdate(self, dt)
  local room = string.rep('y', 2^23)
  vd.storage.save(1, self.beats or 0)
  self.beats = (self.beats or 0) + 1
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
    if (argc > 1 && std::string(argv[1]) == "--write") {
        if (argc != 5) {
            std::fprintf(stderr, "usage: bench_script_hog --write <form> <folder> <effect set>\n");
            return 2;
        }
        for (const hostile::Form& form : hostile::forms(hostile::Cap::Game, argv[4])) {
            if (form.name != std::string(argv[2])) continue;
            std::filesystem::create_directories(std::filesystem::path(argv[3]) / "Scripts");
            for (const hostile::File& file : form.files) {
                std::ofstream(std::filesystem::path(argv[3]) / "Scripts" / file.name) << file.text;
                std::printf("%s %s %d\n", file.name.c_str(), file.className.c_str(), file.instances);
            }
            return 0;
        }
        std::fprintf(stderr, "no form %s\n", argv[2]);
        return 2;
    }
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1200;
    char pattern[] = "/tmp/vorlix-bench-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    for (const char* folder : {"Data", "Hog", "Other"})
        std::filesystem::create_directories(root / folder / "Scripts");
    std::ofstream(root / "Data" / "Scripts" / "beat.lua") << kBeat;
    std::ofstream(root / "Other" / "Scripts" / "beat.lua") << kBeat;
    const std::string hogVariable = "$MOD_5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91";
    const std::string otherVariable = "$MOD_0b9f3c4e-1d2a-4e5f-8a6b-7c8d9e0f1a2b";
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", (root / "Data").string());
    directories.addPathVariable(hogVariable, (root / "Hog").string());
    directories.addPathVariable(otherVariable, (root / "Other").string());
    CountingConsole console;
    EffectManager effects;
    {
        Json::Value sets;
        std::istringstream text(R"({"Hum": {"effectList": [{"type": "cameraShake"}]}})");
        Json::CharReaderBuilder reader;
        std::string errors;
        Json::parseFromStream(reader, text, &sets, &errors);
        effects.addEffectSets(sets);
    }

    std::printf("%-25s %7s %8s %9s %7s %9s %8s %7s %9s %6s %7s %8s %8s\n", "hostile form", "stopped", "peak_MiB",
                "start_MiB", "end_MiB", "rss_start", "rss_peak", "rss_end", "store_KiB", "failed", "ticks/s",
                "worst_ms", "log_KiB");
    for (const hostile::Form& form : hostile::forms(hostile::Cap::Game, "Hum")) {
        // Area triggers need a world with physics: measured in the hosted game only.
        if (form.inAWorld) continue;
        for (const hostile::File& file : form.files)
            std::ofstream(root / "Hog" / "Scripts" / file.name) << file.text;
        bench::scriptRefs().clear();
        MemoryScriptBlobStore store(true);
        LuaManager manager;
        static const ScriptTypeRegistration types[] = {{"Bench", registerBenchType}, {nullptr, nullptr}};
        static const LuaRegistration* const lists[] = {g_objectLuaRegistrations, g_clientLuaRegistrations,
                                                       g_storageLuaRegistrations, nullptr};
        manager.initialize(true, types, lists);
        manager.setBlobStore(&store);
        manager.queueCreateScript(kBenchType, 1, "$GAME_DATA/Scripts/beat.lua", "Beat");
        manager.queueCreateScript(kBenchType, 2, otherVariable + "/Scripts/beat.lua", "Beat");
        std::uint32_t id = 10;
        std::size_t hogInstances = 0;
        for (const hostile::File& file : form.files)
            for (int i = 0; i < file.instances; ++i, ++hogInstances)
                manager.queueCreateScript(kBenchType, id++, hogVariable + "/Scripts/" + file.name, file.className);
        manager.update(0.0f);
        lua_State* L = manager.getCurrentVM()->state();
        const LuaLimits& limits = manager.getCurrentVM()->limits();
        // A form whose making is long makes its instances over the ticks that follow.
        if (form.outcome == hostile::Outcome::StoppedForTime ? manager.instanceCount() < 3
                                                              : manager.instanceCount() != 2 + hogInstances) {
            std::fprintf(stderr, "%s: the scripts did not start\n", form.name);
            return 1;
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        const std::size_t start = limits.usedBytes();
        const std::size_t logStart = console.bytes;
        const long rssStart = residentMiB();
        long rssPeak = rssStart;
        std::size_t peak = start;
        int stoppedAt = -1;
        double worst = 0;
        const auto session = bench::Clock::now();
        for (int tick = 1; tick <= ticks; ++tick) {
            const auto begun = bench::Clock::now();
            if (tick == form.endAtTick)
                for (std::uint32_t hog = 10; hog < id; ++hog)
                    manager.queueCallback(systemCallbacks[3], bench::scriptRefs()[hog]);
            manager.fixedUpdate();
            manager.update(0.0f);
            effects.synchronize();
            effects.preRender(0.0f);
            worst = std::max(worst, bench::millisecondsSince(begun));
            peak = std::max(peak, limits.usedBytes());
            rssPeak = std::max(rssPeak, residentMiB());
            const ScriptInstance* first = manager.findInstance(bench::scriptRefs()[10]);
            if (stoppedAt < 0 && first != nullptr && first->stopped)
                stoppedAt = tick;
        }
        const double seconds = bench::millisecondsSince(session) / 1000.0;
        lua_gc(L, LUA_GCCOLLECT, 0);
        LuaLimits::returnFreedMemory();
        const int failed = 2 * ticks - int(field(L, 1, "beats")) - int(field(L, 2, "beats"));
        std::printf("%-25s %7d %8zu %9zu %7zu %9ld %8ld %7ld %9zu %6d %7.0f %8.1f %8.1f\n", form.name, stoppedAt,
                    peak >> 20, start >> 20, limits.usedBytes() >> 20, rssStart, rssPeak, residentMiB(),
                    store.storedBytes() >> 10, failed, ticks / seconds, worst, (console.bytes - logStart) / 1024.0);
    }
    std::printf("stopped: the tick the hostile content was stopped at (-1: never); *_MiB: what the state held (end:\n"
                "after a full collection); rss_*: the process's resident MiB; store_KiB: what the stores hold,\n"
                "compressed; failed: heartbeat ticks that did not complete; ticks/s: the session's rate over all its\n"
                "ticks; worst_ms: the longest tick (the one that stops the hostile content); log_KiB: what the log grew by\n");
    std::filesystem::remove_all(root);
    return 0;
}
