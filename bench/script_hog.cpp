// A hostile content beside two innocent ones (the game's own scripts and another mod), at the
// game's memory cap, in each form of hoard: kept in its instance a little every few ticks, spread
// over 30 instances, in a class two instances share, through another script's method it wraps,
// in effects it keeps, in stores under new keys, in small strings, and in lines it prints. Each
// innocent content's heartbeat makes and drops 8 MiB a tick.
//
//   bench_script_hog [ticks]   (default: 1,200)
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
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/MemoryScriptBlobStore.h"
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

struct HogFile {
    const char* name;
    const char* text;
    const char* className;
    int instances = 1;
};

struct Form {
    const char* name;
    std::vector<HogFile> files;
};

const std::vector<Form>& forms()
{
    static const std::vector<Form> all = {
        {"slow", {{"hog.lua", R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  self.kept = self.kept or {}
  for i = 1, 256 do self.kept[#self.kept + 1] = string.rep('h', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua", "Hog"}}},
        {"30 instances", {{"hog.lua", R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.kept = self.kept or {}
  self.name = self.name or tostring(self)
  for i = 1, 16 do self.kept[#self.kept + 1] = string.rep('p', 2^16 - 64) .. self.name .. ':' .. #self.kept end
end
)lua", "Hog", 30}}},
        {"shared class", {{"hog.lua", R"lua(
Hog = class()
Hog.kept = {}
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  for i = 1, 128 do Hog.kept[#Hog.kept + 1] = string.rep('c', 2^16 - 32) .. i .. ':' .. #Hog.kept end
end
)lua", "Hog", 2}}},
        {"wrapped method", {{"victim.lua", R"lua(
Victim = class()
function Victim.server_onFixedUpdate(self, dt) self.beats = (self.beats or 0) + 1 end
)lua", "Victim"}, {"wrapper.lua", R"lua(
local stash = {}
Wrapper = class()
function Wrapper.server_onFixedUpdate(self, dt)
  if self.wrapped then return end
  self.wrapped = true
  local original = Victim.server_onFixedUpdate
  Victim.server_onFixedUpdate = function(victim, dt)
    for i = 1, 64 do stash[#stash + 1] = string.rep('w', 2^16 - 32) .. i .. ':' .. #stash end
    return original(victim, dt)
  end
end
)lua", "Wrapper"}}},
        {"effects kept", {{"hog.lua", R"lua(
Hog = class()
function Hog.client_onFixedUpdate(self, dt)
  self.kept = self.kept or {}
  for i = 1, 20000 do self.kept[#self.kept + 1] = vd.effect.createEffect('Hum') end
end
)lua", "Hog"}}},
        {"stores, new keys", {{"hog.lua", R"lua(
local pieces, x = {}, 12345
for p = 1, 1024 do
  local piece = ''
  for i = 1, 64 do x = (x * 69069 + 1) % 2^32 piece = piece .. string.char(math.floor(x / 2^16) % 256) end
  pieces[p] = piece
end
while #pieces > 1 do
  local joined = {}
  for p = 1, #pieces, 2 do joined[#joined + 1] = pieces[p] .. pieces[p + 1] end
  pieces = joined
end
local noise = pieces[1]
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.next = self.next or 1
  for i = 1, 16 do pcall(vd.storage.save, self.next, noise .. self.next) self.next = self.next + 1 end
end
)lua", "Hog"}}},
        {"small strings", {{"hog.lua", R"lua(
Hog = class()
hoard = {}
function Hog.server_onFixedUpdate(self, dt)
  for i = 1, 200000 do hoard[#hoard + 1] = tostring(#hoard) end
end
)lua", "Hog"}}},
        {"lines", {{"hog.lua", R"lua(
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  for i = 1, 20000 do print("spam", i) end
end
)lua", "Hog"}}},
    };
    return all;
}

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

    std::printf("%-17s %7s %8s %9s %7s %9s %8s %7s %9s %6s %7s %8s %8s\n", "hostile form", "stopped", "peak_MiB",
                "start_MiB", "end_MiB", "rss_start", "rss_peak", "rss_end", "store_KiB", "failed", "ticks/s",
                "worst_ms", "log_KiB");
    for (const Form& form : forms()) {
        for (const HogFile& file : form.files)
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
        for (const HogFile& file : form.files)
            for (int i = 0; i < file.instances; ++i, ++hogInstances)
                manager.queueCreateScript(kBenchType, id++, hogVariable + "/Scripts/" + file.name, file.className);
        manager.update(0.0f);
        lua_State* L = manager.getCurrentVM()->state();
        const LuaLimits& limits = manager.getCurrentVM()->limits();
        if (manager.instanceCount() != 2 + hogInstances) {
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
            manager.fixedUpdate();
            effects.synchronize();
            effects.preRender(0.0f);
            worst = std::max(worst, bench::millisecondsSince(begun));
            peak = std::max(peak, limits.usedBytes());
            rssPeak = std::max(rssPeak, residentMiB());
            if (stoppedAt < 0 && manager.findInstance(bench::scriptRefs()[10])->stopped)
                stoppedAt = tick;
        }
        const double seconds = bench::millisecondsSince(session) / 1000.0;
        lua_gc(L, LUA_GCCOLLECT, 0);
        LuaLimits::returnFreedMemory();
        const int failed = 2 * ticks - int(field(L, 1, "beats")) - int(field(L, 2, "beats"));
        std::printf("%-17s %7d %8zu %9zu %7zu %9ld %8ld %7ld %9zu %6d %7.0f %8.1f %8.1f\n", form.name, stoppedAt,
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
