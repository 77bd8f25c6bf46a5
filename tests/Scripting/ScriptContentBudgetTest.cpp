// A hostile content beside two innocent ones (the game's own scripts and another mod), each form
// of hoard it may try: whatever it makes the host hold is charged to it, it is stopped as a whole
// (or its stores refused) and what it held comes back, while every beat of the innocent scripts
// succeeds and the log grows by a few lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "../../bench/HostileForms.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "Scripting/ScriptTestSupport.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "platform/memory/HeapPolicy.h"
#include "support/JsonText.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using scripttest::kModKey;
using scripttest::kModVariable;
using scripttest::kOtherModKey;
using scripttest::kOtherModVariable;

constexpr std::size_t kCap = std::size_t(64) << 20;
constexpr std::size_t kStoreShare = std::size_t(2) << 20;
constexpr int kTicks = 160;

// An innocent beat: 2 MiB allocated and let go, one entry of its content's store written again,
// a global of its content counted up.
constexpr const char* kBeatScript = R"lua(
Beat = class()
beats = 0
function Beat.server_onFixedUpdate(self, dt)
  local room = string.rep('y', 2^21)
  vd.storage.save(1, 'beat ' .. self.id)
  beats = beats + 1
  print("beat", self.id, #room)
end
)lua";

using hostile::Outcome;

const std::vector<hostile::Form>& hogForms()
{
    static const std::vector<hostile::Form> forms = hostile::forms(hostile::Cap::Test, "Hum");
    return forms;
}

long residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

// The log's bytes but for the innocent scripts' own beats.
std::size_t logBytes(const testsupport::RecordingConsole& console)
{
    std::size_t bytes = 0;
    for (const std::string& text : console.texts())
        bytes += text.rfind("beat ", 0) == 0 ? 0 : text.size() + 1;
    return bytes;
}

class HostileContent : public ::testing::TestWithParam<hostile::Form> {};

TEST_P(HostileContent, IsStoppedAsAWholeWhatItHeldComesBackAndTheOthersNeverMissABeat)
{
    const hostile::Form& form = GetParam();
    ManagerWorld world;
    EffectManager effects;
    effects.addEffectSets(testsupport::parseJsonText(R"({"Hum": {"effectList": [{"type": "cameraShake"}]}})"));
    MemoryScriptBlobStore store(true);
    world.addMod(kModVariable, "Mods/Hog");
    world.addMod(kOtherModVariable, "Mods/Other");
    for (const hostile::File& file : form.files)
        world.writeAt(world.root() / "Mods" / "Hog" / "Scripts" / file.name, file.text);
    world.write("Scripts/beat.lua", kBeatScript);
    world.writeAt(world.root() / "Mods" / "Other" / "Scripts" / "beat.lua", kBeatScript);

    auto manager = world.make(true, false, &store, kCap);
    manager->setScriptStorageLimits(ScriptStorageLimits{kStoreShare});
    manager->queueCreateScript(kTestType, 1, "$GAME_DATA/Scripts/beat.lua", "Beat");
    manager->queueCreateScript(kTestType, 2, kOtherModVariable + "/Scripts/beat.lua", "Beat");
    std::uint32_t id = 10;
    std::size_t hogInstances = 0;
    for (const hostile::File& file : form.files) {
        for (int i = 0; i < file.instances; ++i, ++hogInstances)
            manager->queueCreateScript(kTestType, id++, kModVariable + "/Scripts/" + file.name, file.className);
    }
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 2 + hogInstances) << world.console.dump();
    const LuaLimits& limits = manager->getCurrentVM()->limits();
    lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
    const std::size_t before = limits.usedBytes();
    const std::size_t storedBefore = store.storedBytes();
    const std::size_t logBefore = logBytes(world.console);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    const long residentBefore = residentMiB();
#endif

    for (int tick = 0; tick < kTicks; ++tick)
        manager->fixedUpdate();
    // The frame after: the effects their handles let go of leave the manager, and the C heap
    // hands back what they took, as it does for the state's blocks.
    effects.synchronize();
    effects.preRender(0.0f);
    LuaLimits::returnFreedMemory();

    if (form.outcome == Outcome::StoresRefused) {
        EXPECT_EQ(world.console.count("and is stopped"), 0) << world.console.dump();
        EXPECT_EQ(printed(world.console, "refused ").size(), 1u) << world.console.dump();
        EXPECT_TRUE(world.console.contains("Failed to set data.")) << world.console.dump();
        EXPECT_LE(manager->storedBytes(kModKey), kStoreShare);
    } else if (form.outcome == Outcome::LinesLeftOut) {
        EXPECT_EQ(world.console.count("and is stopped"), 0) << world.console.dump();
        EXPECT_GT(printed(world.console, "spam ").size(), 0u);
        EXPECT_LT(printed(world.console, "spam ").size(), 1000u);
    } else {
        EXPECT_EQ(world.console.count("content " + kModKey.toString() + " held "), 1) << world.console.dump();
        EXPECT_EQ(world.console.count("and is stopped"), 1) << world.console.dump();
        EXPECT_EQ(world.console.count("(script instances: " + std::to_string(hogInstances) + ")"), 1)
            << world.console.dump();
        EXPECT_EQ(world.console.count("0 MiB of it still its own)"), 1) << world.console.dump();
        // It stays stopped: no new instance of it is made.
        manager->queueCreateScript(kTestType, 99, kModVariable + "/Scripts/" + form.files[0].name,
                                   form.files[0].className);
        manager->update(0.0f);
        EXPECT_EQ(manager->instanceCount(), 2 + hogInstances);
        EXPECT_EQ(world.console.count("was stopped for the memory it held"), 1) << world.console.dump();
    }
    // Every beat of both innocent contents, and their stores.
    const auto beats = printed(world.console, "beat ");
    EXPECT_EQ(std::count(beats.begin(), beats.end(), "1 2097152"), kTicks) << world.console.dump();
    EXPECT_EQ(std::count(beats.begin(), beats.end(), "2 2097152"), kTicks) << world.console.dump();
    EXPECT_EQ(world.console.count("memory cap"), 0) << world.console.dump();
    lua_State* L = manager->getCurrentVM()->state();
    for (const Uuid& innocent : {LuaManager::gameScriptsEnvironment(), kOtherModKey})
        EXPECT_EQ(managertest::evalLuaText(L, "beats", manager->getCurrentVM()->getEnvironment(innocent)),
                  std::to_string(kTicks));
    // Memory back within 4 MiB (the string table the hoard grew), the store within the hog's
    // share, the log a few KB longer.
    lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
    EXPECT_LT(limits.usedBytes(), before + (std::size_t(4) << 20));
    EXPECT_LE(store.storedBytes(), storedBefore + kStoreShare + 1024);
    EXPECT_EQ(effects.effectCount(), 0u);
    EXPECT_LT(logBytes(world.console) - logBefore, std::size_t(8192)) << world.console.dump();
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(residentMiB(), residentBefore + 16 + long(kStoreShare >> 20)) << "resident before: " << residentBefore;
#endif
}

INSTANTIATE_TEST_SUITE_P(Forms, HostileContent, ::testing::ValuesIn(hogForms()),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// The game keeps freed memory for reuse and drives the state from its own threads, each with a
// heap of its own whose top a trim does not reach: the stopped content's memory goes back to the
// system all the same. In a child process, which alone takes the game's heap policy.
class HostileContentOnAThread : public ::testing::TestWithParam<hostile::Form> {};

int stopOnAThreadUnderTheGamesHeapPolicy(const hostile::Form& form)
{
    platform::memory::keepFreedMemory();
    int failed = 0;
    std::thread([&] {
        ManagerWorld world;
        EffectManager effects;
        effects.addEffectSets(testsupport::parseJsonText(R"({"Hum": {"effectList": [{"type": "cameraShake"}]}})"));
        world.addMod(kModVariable, "Mods/Hog");
        for (const hostile::File& file : form.files)
            world.writeAt(world.root() / "Mods" / "Hog" / "Scripts" / file.name, file.text);
        auto manager = world.make(true, false, nullptr, kCap);
        std::uint32_t id = 10;
        for (const hostile::File& file : form.files) {
            for (int i = 0; i < file.instances; ++i)
                manager->queueCreateScript(kTestType, id++, kModVariable + "/Scripts/" + file.name, file.className);
        }
        manager->update(0.0f);
        lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
        const long before = residentMiB();
        for (int tick = 0; tick < kTicks; ++tick)
            manager->fixedUpdate();
        effects.synchronize();
        effects.preRender(0.0f);
        LuaLimits::returnFreedMemory();
        const long after = residentMiB();
        if (world.console.count("0 MiB of it still its own)") != 1 || after >= before + 8) {
            std::fprintf(stderr, "resident %ld MiB before, %ld after\n%s\n", before, after, world.console.dump().c_str());
            failed = 1;
        }
    }).join();
    return failed;
}

TEST_P(HostileContentOnAThread, GivesTheSystemBackWhatItHeld)
{
    EXPECT_EXIT(std::exit(stopOnAThreadUnderTheGamesHeapPolicy(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Forms, HostileContentOnAThread,
                         ::testing::ValuesIn([] {
                             std::vector<hostile::Form> stopped;
                             for (const hostile::Form& form : hogForms())
                                 if (form.outcome == Outcome::Stopped)
                                     stopped.push_back(form);
                             return stopped;
                         }()),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// A state the game's own code has filled, which no content can be stopped for: every call that
// wants room is refused, and the log and the collector take a few of those, not every one.
TEST(ScriptMemoryRefusals, AreLoggedWithinARateAndDoNotCollectTheStateEveryTime)
{
    ManagerWorld world;
    world.addMod(kModVariable, "Mods/Hog");
    world.writeAt(world.root() / "Mods" / "Hog" / "Scripts" / "want.lua", R"lua(
Want = class()
function Want.server_onFixedUpdate(self, dt) local room = string.rep('w', 2^23) end
)lua");
    auto manager = world.make(true, false, nullptr, kCap);
    manager->queueCreateScript(kTestType, 1, kModVariable + "/Scripts/want.lua", "Want");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 1u) << world.console.dump();
    lua_State* L = manager->getCurrentVM()->state();
    ASSERT_EQ(managertest::evalLuaText(L, "(function() full = {} for i = 1, 56 do full[i] = string.rep('g', 2^20 - 64) .. i end end)()"),
              "nil");
    ASSERT_EQ(managertest::evalLuaText(L, "(function() probe = setmetatable({}, {__mode = 'k'}) end)()"), "nil");
    // The collector's own cycles wait for the state to grow tenfold: a cycle in the loop is one
    // the manager asked for.
    lua_gc(L, LUA_GCSETPAUSE, 1000);

    constexpr int kRefusedTicks = 200;
    int collected = 0;
    for (int tick = 0; tick < kRefusedTicks; ++tick) {
        // Garbage only a full collection finds: the probe's key is gone after one.
        managertest::evalLuaText(L, "(function() probe[{}] = true end)()");
        manager->fixedUpdate();
        collected += managertest::evalLuaText(L, "next(probe) == nil") == "true" ? 1 : 0;
        managertest::evalLuaText(L, "(function() for k in pairs(probe) do probe[k] = nil end end)()");
    }
    EXPECT_EQ(world.console.count("and is stopped"), 0) << world.console.dump();
    EXPECT_LE(world.console.count("went past the memory cap"), 10) << world.console.dump();
    EXPECT_LE(collected, 10) << world.console.dump();
}

// What the state counts is what the C heap gives it: a state of small objects costs its headers
// and the heap's own overhead too. The count follows the C library's own chunks, as the game runs;
// a sanitizer's allocator keeps books of its own (mallinfo2 reads 0 under it), so there the
// comparison has nothing to hold to and the test is skipped (scripts/tsan.sh lists it).
TEST(ScriptMemoryCount, AStateOfSmallObjectsCountsWhatTheHeapHolds)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's: mallinfo2 does not see its blocks";
#endif
    ManagerWorld world;
    auto manager = world.make(true, false, nullptr, kCap);
    lua_State* L = manager->getCurrentVM()->state();
    const LuaLimits& limits = manager->getCurrentVM()->limits();
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCSTOP, 0);
    const std::size_t counted = limits.usedBytes();
    const std::size_t heap = mallinfo2().uordblks + mallinfo2().hblkhd;
    ASSERT_EQ(managertest::evalLuaText(L, "(function() kept = {} for i = 1, 200000 do kept[i] = {} end end)()"), "nil");
    const double countedGrowth = double(limits.usedBytes() - counted);
    const double heapGrowth = double(mallinfo2().uordblks + mallinfo2().hblkhd - heap);
    lua_gc(L, LUA_GCRESTART, 0);
    EXPECT_GT(countedGrowth, heapGrowth * 0.97) << "counted " << countedGrowth << ", heap " << heapGrowth;
    EXPECT_LT(countedGrowth, heapGrowth * 1.03) << "counted " << countedGrowth << ", heap " << heapGrowth;
}

}  // namespace
