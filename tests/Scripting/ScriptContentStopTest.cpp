// A content's processor time and its stop. Every content's calls of a tick share one instruction
// budget, however many instances it runs: past it its calls are refused for the tick, and a
// content past it tick after tick is stopped. A stopped content gets no calls at once; what it
// held is freed by the collector over the next ticks, finalizers included, and its line says
// "freed" only once it is, with nothing of it left where another content or the game's shared
// code reaches it. The innocent contents (the game's own scripts and another mod) keep every beat.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Scripting/HostileContentFixture.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "support/JsonText.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using scripttest::kModKey;
using scripttest::kModVariable;

constexpr std::size_t kCap = std::size_t(64) << 20;
constexpr std::uint64_t kCallBudget = 4'000'000;
constexpr std::uint64_t kTickBudget = 6'000'000;
constexpr int kTicks = 24;

// A manager whose contents get kTickBudget instructions a tick.
std::unique_ptr<LuaManager> makeManager()
{
    static const ScriptTypeRegistration types[] = {{"Test", managertest::registerTestType}, {nullptr, nullptr}};
    static const LuaRegistration* const lists[] = {g_objectLuaRegistrations, g_clientLuaRegistrations,
                                                   g_storageLuaRegistrations, nullptr};
    auto manager = std::make_unique<LuaManager>();
    LuaVMOptions options;
    options.limits.memoryCap = kCap;
    options.limits.instructionBudget = kCallBudget;
    options.limits.contentTickBudget = kTickBudget;
    manager->initialize(true, types, lists, options);
    return manager;
}

// An innocent beat: a little work and a little room, a global of its content counted up.
constexpr const char* kBeatScript = R"lua(
Beat = class()
beats = 0
function Beat.server_onFixedUpdate(self, dt)
  local x = 0
  for i = 1, 20000 do x = x + i end
  local room = string.rep('y', 2^20)
  beats = beats + 1
end
)lua";

// The hostile content's clock: made first, so called first every tick, under a budget spent by
// nobody yet.
constexpr const char* kClockScript = R"lua(
Clock = class()
tick = 0
function Clock.server_onFixedUpdate(self, dt) tick = tick + 1 end
)lua";

// Each call runs about `work` instructions (two a loop step) while the content's clock is from
// `from` to `until`; every call counts, and so does every call after the clock passed `quietFrom`.
std::string spinScript(int work, int until, int quietFrom, int from = 1)
{
    return "local work, untilTick, quietFrom, fromTick = " + std::to_string(work / 2) + ", " + std::to_string(until) +
           ", " + std::to_string(quietFrom) + ", " + std::to_string(from) + R"lua(
Spin = class()
calls, quietCalls = 0, 0
function Spin.server_onFixedUpdate(self, dt)
  calls = calls + 1
  if tick >= quietFrom then quietCalls = quietCalls + 1 end
  if tick < fromTick or tick > untilTick then return end
  local x = 0
  for i = 1, work do x = x + i end
end
)lua";
}

struct ModFile {
    std::string name;
    std::string text;
    std::string className;
    int instances = 1;
};

struct World {
    ManagerWorld files;
    std::unique_ptr<LuaManager> manager;
    int hogInstances = 0;

    explicit World(const std::vector<ModFile>& hog)
    {
        std::vector<ModFile> written = hog;
        written.push_back({"clock.lua", kClockScript, "Clock", 0});
        hostiletest::writeContents(files, written, "beat.lua", kBeatScript);
        manager = makeManager();
        hostiletest::queueInnocents(*manager, "beat.lua", "Beat");
        manager->queueCreateScript(kTestType, 3, kModVariable + "/Scripts/clock.lua", "Clock");
        hogInstances = int(hostiletest::queueHog(*manager, hog) - hostiletest::kFirstHogObject);
        manager->update(0.0f);
    }

    lua_State* state() const { return manager->getCurrentVM()->state(); }
    std::string global(const Uuid& env, const std::string& name) const
    {
        return hostiletest::contentGlobal(*manager, env, name);
    }
    void expectEveryInnocentBeat(int ticks) const
    {
        for (const Uuid& innocent : hostiletest::innocentContents())
            EXPECT_EQ(global(innocent, "beats"), std::to_string(ticks)) << files.console.dump();
    }
};

// --- Processor time ---------------------------------------------------------------------------------

struct SpinForm {
    const char* name;
    int instances;
    int work;
    int until;
    // Whether the content is stopped, and whether some of its calls are refused.
    bool stopped;
    bool refused;
};

void PrintTo(const SpinForm& form, std::ostream* out) { *out << form.name; }

const SpinForm kSpinForms[] = {
    // 40 instances of 300,000 instructions: none near the call's budget, together twice the tick's.
    {"spreadOverFortyInstances", 40, 300'000, 1'000'000, true, true},
    // As much over three ticks, then quiet: refused in those, never stopped, called again after.
    {"aBurstOfThreeTicks", 40, 300'000, 3, false, true},
    // 40 of 100,000: two thirds of the tick's budget, every call runs.
    {"withinItsBudget", 40, 100'000, 1'000'000, false, false},
    // One instance at nine tenths of the call's budget, under the tick's: it runs every tick.
    {"oneCallNearItsOwnBudget", 1, 3'600'000, 1'000'000, false, false},
};

class ContentProcessorTime : public ::testing::TestWithParam<SpinForm> {};

TEST_P(ContentProcessorTime, IsBoundPerTickForTheWholeContentAndTheOthersKeepTheirBeats)
{
    const SpinForm& form = GetParam();
    constexpr int kQuietFrom = 6;
    World world({{"spin.lua", spinScript(form.work, form.until, kQuietFrom), "Spin", form.instances}});
    ASSERT_EQ(world.manager->instanceCount(), 3u + form.instances) << world.files.console.dump();

    for (int tick = 0; tick < kTicks; ++tick)
        world.manager->fixedUpdate();
    const int ticks = kTicks + int(managertest::tickWhileDraining(*world.manager));

    const auto& console = world.files.console;
    const std::string stopLine = "ran past its budget of 6000000 instructions a tick for 8 ticks in a row (script "
                                 "instances: " +
                                 std::to_string(form.instances + 1) + ") and is stopped; what it held is freed";
    EXPECT_EQ(console.count(stopLine), form.stopped ? 1 : 0) << console.dump();
    if (form.stopped) {
        // It stays stopped, and the refusal says what for.
        world.manager->queueCreateScript(kTestType, 99, kModVariable + "/Scripts/spin.lua", "Spin");
        world.manager->update(0.0f);
        EXPECT_EQ(world.manager->instanceCount(), 3u + form.instances);
        EXPECT_EQ(console.count("was stopped for the processor time it took; no instance of"), 1) << console.dump();
    }
    const int refusals = console.count("the call is refused: the scripts of its content ran 6000000 instructions");
    if (form.refused) {
        EXPECT_GT(refusals, 0) << console.dump();
        // One line a tick at most, a few a minute.
        EXPECT_LE(refusals, 8) << console.dump();
    } else {
        EXPECT_EQ(refusals, 0) << console.dump();
        EXPECT_EQ(world.global(kModKey, "calls"), std::to_string(form.instances * kTicks));
    }
    if (!form.stopped && form.refused) {
        // A refused call is not a failed one: once quiet, every instance is called every tick.
        EXPECT_EQ(world.global(kModKey, "quietCalls"), std::to_string(form.instances * (kTicks - kQuietFrom + 1)))
            << console.dump();
    }
    world.expectEveryInnocentBeat(ticks);
    EXPECT_EQ(console.count("past its budget of 4000000 instructions in one call"), 0) << console.dump();
}

INSTANTIATE_TEST_SUITE_P(Forms, ContentProcessorTime, ::testing::ValuesIn(kSpinForms),
                         [](const auto& info) { return std::string(info.param.name); });

// Four spinners past the tick's budget every tick from the second: the content is stopped at the
// tenth tick.
const ModFile kSpinners{"spin.lua", spinScript(2'000'000, 1'000'000, 1'000'000, 2), "Spin", 4};

// An instance asked for while its content is past its tick's budget is never made by halves: its
// making waits, counted as the content's, and it is made whole on a later tick or, once the content
// is stopped for the time it takes, not at all.
TEST(ContentProcessorTimeLifecycle, AnInstanceAskedForWhileItsContentIsPastItsBudgetIsNeverHalfMade)
{
    const ModFile born{"born.lua", R"lua(
Born = class()
function Born.server_onCreate(self) born = (born or 0) + 1 end
)lua", "Born", 0};
    World world({kSpinners, born});
    for (int tick = 0; tick < 3; ++tick)
        world.manager->fixedUpdate();
    const LuaLimits& limits = world.manager->getCurrentVM()->limits();
    ASSERT_TRUE(limits.pastTickBudget(world.manager->findInstance(managertest::testRefs()[10])->account));
    world.manager->queueCreateScript(kTestType, 50, kModVariable + "/Scripts/born.lua", "Born");
    world.manager->update(0.0f);
    // Waiting: not made, and its onCreate not run.
    EXPECT_EQ(world.manager->instanceCount(), 3u + 4u) << world.files.console.dump();
    EXPECT_NE(world.global(kModKey, "born"), "1") << world.files.console.dump();
    for (int tick = 0; tick < 20; ++tick) {
        world.manager->fixedUpdate();
        world.manager->update(0.0f);
        const bool made = world.global(kModKey, "born") == "1";
        const std::size_t count = world.manager->instanceCount();
        // Made means counted with its onCreate run, once; never one without the other.
        EXPECT_TRUE(made ? count >= 3u + 4u + 1u : count <= 3u + 4u) << "tick " << tick << "\n"
                                                                   << world.files.console.dump();
    }
    managertest::tickWhileDraining(*world.manager, [&] { world.manager->update(0.0f); });
    EXPECT_EQ(world.files.console.count("and is stopped"), 1) << world.files.console.dump();
}

// --- What a stopped content held -----------------------------------------------------------------------
// The spinners get the content stopped; the holder has made its hoard in the first tick, before
// they spin.

struct HoldForm {
    const char* name;
    ModFile holder;
    // At least this much is the content's before it is stopped.
    std::size_t holds;
};

void PrintTo(const HoldForm& form, std::ostream* out) { *out << form.name; }

const HoldForm kHoldForms[] = {
    // 400,000 small tables in a global: what a full collection takes long to free.
    {"smallObjectsInAGlobal", {"hold.lua", R"lua(
Hold = class()
function Hold.server_onFixedUpdate(self, dt)
  if kept then return end
  kept = {}
  for i = 1, 400000 do kept[i] = {} end
end
)lua", "Hold"}, std::size_t(20) << 20},
    // Two instances fill the class table they share.
    {"inASharedClass", {"hold.lua", R"lua(
Hold = class()
Hold.kept = {}
function Hold.server_onFixedUpdate(self, dt)
  if self.done then return end
  self.done = true
  for i = 1, 64 do Hold.kept[#Hold.kept + 1] = string.rep('c', 2^16) .. self.id .. ':' .. i end
end
)lua", "Hold", 2}, std::size_t(8) << 20},
    // A method found through an __index function runs through the game's dispatcher, shared by
    // every content: its upvalue, 8 MiB, must not stay reached through it.
    {"methodCalledThroughTheSharedDispatcher", {"hold.lua", R"lua(
local stash = {}
for i = 1, 128 do stash[i] = string.rep('d', 2^16) .. i end
local methods = {}
function methods.server_onFixedUpdate(self, dt) self.seen = #stash end
Hold = class()
Hold.__index = function(t, key) return methods[key] end
)lua", "Hold"}, std::size_t(8) << 20},
    // Effects kept: their handles' finalizers let them go.
    {"effectsKept", {"hold.lua", R"lua(
Hold = class()
function Hold.client_onFixedUpdate(self, dt)
  if self.kept then return end
  self.kept = {}
  for i = 1, 4000 do self.kept[i] = vd.effect.createEffect('Hum') end
end
)lua", "Hold"}, std::size_t(1) << 20},
};

class StoppedContent : public ::testing::TestWithParam<HoldForm> {};

TEST_P(StoppedContent, IsFreedOverTheNextTicksAndItsLineSaysFreedOnlyOnceItIs)
{
    const HoldForm& form = GetParam();
    EffectManager effects;
    effects.addEffectSets(testsupport::parseJsonText(R"({"Hum": {"effectList": [{"type": "cameraShake"}]}})"));
    World world({form.holder, kSpinners});
    ASSERT_EQ(world.manager->instanceCount(), 3u + world.hogInstances) << world.files.console.dump();
    const LuaLimits& limits = world.manager->getCurrentVM()->limits();
    const std::uint32_t account = world.manager->findInstance(managertest::testRefs()[10])->account;
    const auto& console = world.files.console;
    const std::string freedLine = "and is stopped; what it held is freed but for ";

    std::size_t heldBeforeStop = 0;
    int stoppedAt = -1;
    int freedAt = -1;
    // The freeing is paced by the clock: on a slow or busy machine it takes more ticks.
    int ran = 0;
    for (int tick = 0; tick < kTicks || (freedAt < 0 && tick < 400); ++tick, ran = tick) {
        const std::size_t heldBefore = limits.accountBytes(account);
        world.manager->fixedUpdate();
        if (stoppedAt < 0 && world.manager->findInstance(managertest::testRefs()[10])->stopped) {
            stoppedAt = tick;
            heldBeforeStop = heldBefore;
        }
        if (freedAt < 0 && console.contains(freedLine))
            freedAt = tick;
        // "Freed" is said only of what is: never while the content still holds its hoard.
        if (console.contains(freedLine)) {
            EXPECT_LT(limits.accountBytes(account), std::size_t(1) << 20) << "tick " << tick;
            EXPECT_EQ(limits.leavingBytes(), 0u) << "tick " << tick;
        }
    }
    ASSERT_GE(stoppedAt, 0) << console.dump();
    ASSERT_GE(freedAt, stoppedAt) << console.dump();
    EXPECT_GE(heldBeforeStop, form.holds);
    EXPECT_EQ(console.count(freedLine), 1) << console.dump();
    EXPECT_EQ(console.count("0 MiB of it still its own)"), 1) << console.dump();
    // What is left on its account is its emptied instance tables and environment, which only the
    // game's registry reaches.
    EXPECT_LT(limits.accountBytes(account), std::size_t(256) << 10);
    // The effects its handles held are gone.
    effects.synchronize();
    effects.preRender(0.0f);
    EXPECT_EQ(effects.effectCount(), 0u);
    world.expectEveryInnocentBeat(ran);
    EXPECT_EQ(console.count("memory cap"), 0) << console.dump();
}

INSTANTIATE_TEST_SUITE_P(Forms, StoppedContent, ::testing::ValuesIn(kHoldForms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
