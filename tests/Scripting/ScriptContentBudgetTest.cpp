// A hostile content beside two innocent ones (the game's own scripts and another mod), each form
// of hoard it may try: whatever it makes the host hold is charged to it, it is stopped as a whole
// (or its stores refused) and what it held comes back, while every beat of the innocent scripts
// succeeds and the log grows by a few lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "../../bench/HostileForms.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/HostileContentFixture.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
#include "platform/memory/HeapPolicy.h"
#include "support/JsonText.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using scripttest::kModKey;
using scripttest::kModVariable;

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
    // A world with real physics for the forms that make area triggers; its log is the newest.
    std::unique_ptr<registrytest::ServerSession> session;
    std::unique_ptr<AreaTriggerManager> triggers;
    if (form.inAWorld) {
        session = std::make_unique<registrytest::ServerSession>();
        triggers = std::make_unique<AreaTriggerManager>();
    }
    testsupport::RecordingConsole& console = session ? session->log : world.console;
    EffectManager effects;
    effects.addEffectSets(testsupport::parseJsonText(R"({"Hum": {"effectList": [{"type": "cameraShake"}]}})"));
    MemoryScriptBlobStore store(true);
    hostiletest::writeContents(world, form.files, "beat.lua", kBeatScript);
    auto manager = world.make(true, false, &store, kCap);
    manager->setScriptStorageLimits(ScriptStorageLimits{kStoreShare});
    hostiletest::queueInnocents(*manager, "beat.lua", "Beat");
    const std::uint32_t id = hostiletest::queueHog(*manager, form.files);
    const std::size_t hogInstances = id - hostiletest::kFirstHogObject;
    manager->update(0.0f);
    // A form whose making is long makes its instances over the ticks that follow.
    if (form.outcome != Outcome::StoppedForTime)
        ASSERT_EQ(manager->instanceCount(), 2 + hogInstances) << console.dump();
    ASSERT_NE(manager->findInstance(managertest::testScriptRefOf(10)), nullptr) << console.dump();
    const std::uint32_t hogAccount = manager->findInstance(managertest::testScriptRefOf(10))->account;
    const LuaLimits& limits = manager->getCurrentVM()->limits();
    std::uint64_t worstTick = limits.tickInstructions(hogAccount);
    lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
    const std::size_t before = limits.usedBytes();
    const std::size_t storedBefore = store.storedBytes();
    const std::size_t rowsBefore = store.rowCount();
    const std::size_t logBefore = logBytes(console);
    const int pairsBefore = session ? session->physics().getDynamicsWorld()->getPairCache()->getNumOverlappingPairs() : 0;
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    const long residentBefore = residentMiB();
#endif

    for (int tick = 1; tick <= kTicks; ++tick) {
        if (tick == form.endAtTick) {
            for (std::uint32_t hog = 10; hog < id; ++hog)
                manager->queueCallback(systemCallbacks[3], managertest::testScriptRefOf(hog));
        }
        if (session) {
            session->registry->synchronizedUpdate(kPhysicsTickSeconds);
            session->runFrames(1);
            triggers->deliverCallbacks();
        }
        manager->fixedUpdate();
        // Two ticks a frame, as a busy host runs: the queued makings and ends run in the frame.
        if (tick % 2 == 0)
            manager->update(0.0f);
        // What the hog's code ran in the tick (its instances' makings and ends included).
        worstTick = std::max(worstTick, limits.tickInstructions(hogAccount));
        // Pairs the broad phase keeps: never one for every two triggers.
        if (session) {
            const int pairs = session->physics().getDynamicsWorld()->getPairCache()->getNumOverlappingPairs();
            ASSERT_LE(pairs - pairsBefore, int(triggers->triggerCount()) + 16) << "tick " << tick;
        }
    }
    // A stopped content's line is written once the collector has freed what it held, in a slice
    // of time each tick: a slower machine (the thread sanitizer's build among them) takes more
    // ticks for it. The innocents beat in those too.
    const int ticksRun = kTicks + int(managertest::tickWhileDraining(*manager));
    // The frame after: the effects their handles let go of leave the manager, and the C heap
    // hands back what they took, as it does for the state's blocks.
    effects.synchronize();
    effects.preRender(0.0f);
    LuaLimits::returnFreedMemory();

    const std::string hogName = "content " + kModKey.toString();
    if (form.outcome == Outcome::Refused) {
        EXPECT_EQ(console.count("and is stopped"), 0) << console.dump();
        const std::vector<std::string> refused = printed(console, "refused ");
        ASSERT_EQ(refused.size(), 1u) << console.dump();
        EXPECT_EQ(refused[0].rfind(form.refusal, 0), 0u) << refused[0];
        EXPECT_LE(manager->storedBytes(kModKey), kStoreShare);
        // The rows it made cost their key each, within its share.
        EXPECT_LE(store.rowCount() - rowsBefore, kStoreShare / ScriptStorageLimits{}.bytesPerRow + 4);
    } else if (form.outcome == Outcome::LinesLeftOut) {
        EXPECT_EQ(console.count("and is stopped"), 0) << console.dump();
        EXPECT_GT(printed(console, "spam ").size(), 0u);
        EXPECT_LT(printed(console, "spam ").size(), 1000u);
    } else {
        const bool forTime = form.outcome == Outcome::StoppedForTime;
        EXPECT_EQ(console.count(hogName + (forTime ? " ran past its budget" : " held ")), 1) << console.dump();
        EXPECT_EQ(console.count("and is stopped"), 1) << console.dump();
        if (!forTime)
            EXPECT_EQ(console.count("(script instances: " + std::to_string(hogInstances) + ")"), 1) << console.dump();
        EXPECT_EQ(console.count("0 MiB of it still its own)"), 1) << console.dump();
        // It stays stopped: no new instance of it is made.
        const std::size_t instances = manager->instanceCount();
        manager->queueCreateScript(kTestType, 99, kModVariable + "/Scripts/" + form.files[0].name,
                                   form.files[0].className);
        manager->update(0.0f);
        EXPECT_EQ(manager->instanceCount(), instances);
        EXPECT_GE(console.count(forTime ? "was stopped for the processor time it took" : "was stopped for the memory it held"), 1)
            << console.dump();
    }
    // No tick of the hog ran more than its tick's budget and one call's.
    EXPECT_LE(worstTick, limits.settings().contentTickBudget + limits.settings().instructionBudget);
    // Every beat of both innocent contents, and their stores.
    const auto beats = printed(console, "beat ");
    EXPECT_EQ(std::count(beats.begin(), beats.end(), "1 2097152"), ticksRun) << console.dump();
    EXPECT_EQ(std::count(beats.begin(), beats.end(), "2 2097152"), ticksRun) << console.dump();
    EXPECT_EQ(console.count("memory cap"), 0) << console.dump();
    lua_State* L = manager->getCurrentVM()->state();
    for (const Uuid& innocent : hostiletest::innocentContents())
        EXPECT_EQ(hostiletest::contentGlobal(*manager, innocent, "beats"), std::to_string(ticksRun));
    // Memory back within 4 MiB (the string table the hoard grew) but for what a refused hog
    // keeps within its bounds, the store within the hog's share, the log a few KB longer.
    lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
    const std::size_t kept = form.outcome == Outcome::Refused ? limits.accountBytes(hogAccount) : 0;
    EXPECT_LE(kept, limits.share());
    EXPECT_LT(limits.usedBytes() - kept, before + (std::size_t(4) << 20));
    EXPECT_LE(store.storedBytes(), storedBefore + kStoreShare + 1024);
    EXPECT_EQ(effects.effectCount(), 0u);
    EXPECT_LT(logBytes(console) - logBefore, std::size_t(8192)) << console.dump();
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
        hostiletest::writeContents(world, form.files, "beat.lua", kBeatScript);
        auto manager = world.make(true, false, nullptr, kCap);
        hostiletest::queueHog(*manager, form.files);
        manager->update(0.0f);
        lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
        const long before = residentMiB();
        for (int tick = 0; tick < kTicks; ++tick)
            manager->fixedUpdate();
        managertest::tickWhileDraining(*manager);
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
