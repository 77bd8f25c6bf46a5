// The frame order of the controller operations, the one tick of delay per connection and the
// client's tick-state history.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Interactables/ControllerCycle.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/ControllerTickStateHistory.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// None of the overridden steps calls its base, so the log shows purely which steps the cycle
// calls, in which order and with which tick count.
class CallRecorder : public ControllerBase {
public:
    explicit CallRecorder(std::uint32_t id) : ControllerBase(id) {}
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    void onGameTick(std::uint32_t n) override { calls.push_back("tick " + std::to_string(n)); }
    void evaluate() override { calls.push_back("evaluate"); }
    void onPhysicsTick() override { calls.push_back("physics"); }
    void commit() override { calls.push_back("commit"); }
    void postSynchronize(std::uint32_t n) override { calls.push_back("post " + std::to_string(n)); }
    std::vector<std::string> calls;
};

struct ChainCase {
    // Number of gates behind the lever, which is also the delay in ticks that the test expects.
    std::uint32_t gates;
    std::uint32_t ticksPerFrame;
};

class ControllerChainTest : public ::testing::TestWithParam<ChainCase> {
protected:
    // The console and the server scope come before the links, so they are still in place when the
    // controllers owned by the links are destroyed.
    RecordingConsole log{AssertMode::Record};
    ServerScope server;
    FakeLinks links;
};

}  // namespace

TEST(ControllerCycleTest, FrameOrderWithTwoTicksOneTickAndNone)
{
    ServerScope server;
    auto recorder = make<CallRecorder>(1);
    std::vector<std::shared_ptr<ControllerBase>> all{recorder};
    // runFrame leaves the physics step to its caller. This one passes it on to the controllers,
    // which is where the "physics" entries come from.
    const auto step = [&](std::uint32_t) { ControllerCycle::physicsTick(all); };

    ControllerCycle::runFrame(all, 2, step);
    // The game tick and the post step come once per frame and carry the tick count, while
    // evaluate, physics and commit repeat for the two ticks. The commit between them is what lets
    // the second evaluation see the first one's results.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"tick 2", "evaluate", "physics", "commit", "evaluate", "physics",
                                                         "commit", "post 2"}));
    recorder->calls.clear();
    ControllerCycle::runFrame(all, 1, step);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"tick 1", "evaluate", "physics", "commit", "post 1"}));
    recorder->calls.clear();
    ControllerCycle::runFrame(all, 0, step);
    // With no ticks the game tick is left out too, but one commit and the post step still run.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"commit", "post 0"}));
}

// A lever toggled on the server feeds a chain of OR gates; the last gate follows it exactly one
// tick per gate later, however many ticks a frame runs.
TEST_P(ControllerChainTest, EachConnectionAddsOneTick)
{
    const ChainCase& c = GetParam();
    auto lever = links.add<LeverController>(1);
    std::vector<std::shared_ptr<ControllerBase>> all{lever};
    std::shared_ptr<ControllerBase> previous = lever;
    for (std::uint32_t i = 0; i < c.gates; ++i) {
        auto gate = links.add<LogicController>(10 + i);
        BitStream mode;
        // An OR gate with a single parent simply repeats it, so any delay measured comes from the
        // connections and not from the logic.
        mode.write(std::uint8_t(LogicMode_Or));
        gate->readClientState(mode);
        ASSERT_TRUE(previous->connectController(gate));
        all.push_back(gate);
        previous = gate;
    }
    // Listed last to first: the visiting order must not matter.
    std::reverse(all.begin(), all.end());
    const std::shared_ptr<ControllerBase> last = previous;

    // The published outputs as each tick's evaluation sees them.
    std::vector<bool> leverByTick, lastByTick;
    // This runs in the physics step, after evaluate and before commit, so isActive still gives the
    // output published before this tick's evaluation.
    const auto record = [&](std::uint32_t) {
        leverByTick.push_back(lever->isActive());
        lastByTick.push_back(last->isActive());
    };
    BitStream use;
    // The loop counts recorded ticks, not frames: 40 frames at one tick, 20 at two.
    for (std::uint32_t frame = 0; leverByTick.size() < 40; ++frame) {
        // The empty request toggles the lever. Waiting three frames gives both records a stretch
        // of off values first, three ticks or six.
        if (frame == 3) lever->readClientState(use);
        ControllerCycle::runFrame(all, c.ticksPerFrame, record);
    }
    const auto firstOn = [](const std::vector<bool>& v) {
        // When nothing is on, this returns the length of the record, 40, which the assertion below
        // turns into a failure.
        return static_cast<std::int64_t>(std::find(v.begin(), v.end(), true) - v.begin());
    };
    ASSERT_LT(firstOn(leverByTick), 40);
    // If the lever is first seen on at tick 4, a chain of three gates must follow at tick 7,
    // whether or not that falls inside the same frame.
    EXPECT_EQ(firstOn(lastByTick) - firstOn(leverByTick), static_cast<std::int64_t>(c.gates));
}

// At two ticks per frame an odd and an even chain are both tried, so the end of the delay falls on
// either tick of a frame.
INSTANTIATE_TEST_SUITE_P(Chains, ControllerChainTest,
                         ::testing::Values(ChainCase{1, 1}, ChainCase{2, 1}, ChainCase{3, 1}, ChainCase{5, 1},
                                           ChainCase{3, 2}, ChainCase{4, 2}));

struct LookupCase {
    std::uint32_t tick;
    std::uint8_t value;
};

class TickStateHistoryLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(TickStateHistoryLookupTest, NewestEntryAtOrBeforeTheTickElseTheOldest)
{
    ByteTickStateHistory history;
    history.append(100, 1);
    history.append(101, 2);
    history.append(103, 3);
    // Zero is not among the stored values, so a lookup that reports success without writing the
    // value fails the test.
    std::uint8_t value = 0;
    ASSERT_TRUE(history.lookup(GetParam().tick, value));
    EXPECT_EQ(value, GetParam().value);
}

// Tick 99 lies before the first entry and takes the oldest, the missing 102 falls back to 101, and
// 500 takes the newest.
INSTANTIATE_TEST_SUITE_P(Ticks, TickStateHistoryLookupTest,
                         ::testing::Values(LookupCase{99, 1}, LookupCase{100, 1}, LookupCase{101, 2},
                                           LookupCase{102, 2}, LookupCase{103, 3}, LookupCase{500, 3}));

TEST(TickStateHistoryTest, EmptyHasNoValueAndOneEntryAnswersAlways)
{
    ByteTickStateHistory history;
    std::uint8_t value = 7;
    EXPECT_FALSE(history.lookup(5, value));
    // A failed lookup leaves the caller's value as it was, so callers can keep their previous
    // state.
    EXPECT_EQ(value, 7);
    history.append(50, 9);
    ASSERT_TRUE(history.lookup(0, value));
    EXPECT_EQ(value, 9);
}

TEST(TickStateHistoryTest, KeepsTheTenNewest)
{
    ByteTickStateHistory history;
    // The values equal their ticks, so the answer tells which entry gave it. Twelve appends into
    // ten places leave ticks 3 to 12.
    for (std::uint32_t tick = 1; tick <= 12; ++tick) history.append(tick, static_cast<std::uint8_t>(tick));
    EXPECT_EQ(history.size(), 10u);
    std::uint8_t value = 0;
    ASSERT_TRUE(history.lookup(1, value));
    EXPECT_EQ(value, 3);  // ticks 1 and 2 were overwritten
    ASSERT_TRUE(history.lookup(12, value));
    EXPECT_EQ(value, 12);
}

// There is no ServerScope here, so the gate runs as a client and shows what it received instead of
// evaluating its inputs.
TEST(ControllerPlaybackTest, ClientShowsTheStreamAtThePlaybackTick)
{
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    auto gate = links.add<LogicController>(1);
    for (std::uint32_t tick = 100; tick < 104; ++tick) {
        BitStream state;
        // The state is on for odd ticks, so neighbouring entries differ and being off by one tick
        // would show.
        state.write(tick % 2 == 1);
        BitStream in = readerOf(state);
        gate->readTickState(static_cast<std::int32_t>(tick), in);
    }
    links.playbackTick = 101;
    gate->onGameTick(1);
    EXPECT_TRUE(gate->isActive());
    // Tick 103 has already arrived and is on, but the gate must show 102, which is off.
    links.playbackTick = 102;
    gate->onGameTick(1);
    EXPECT_FALSE(gate->isActive());
}
