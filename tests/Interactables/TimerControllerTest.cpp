// The delay timer: its bit line, display, clamping of requested delays and its state channels.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/TimerController.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// Sends the delay the way a client does: two bytes, seconds before ticks, go through
// readClientState, so the tests meet the same clamping as a real request. Swapping the two writes
// would swap the fields.
void requestDelay(TimerController& timer, std::uint8_t seconds, std::uint8_t ticks)
{
    BitStream request;
    request.write(seconds);
    request.write(ticks);
    BitStream in = readerOf(request);
    timer.readClientState(in);
}

class TimerTest : public ::testing::Test {
protected:
    // One tick on the server: the lever publishes `input` before the tick.
    bool tick(bool input)
    {
        // An empty request flips the lever, so it is sent only when the output differs from the
        // wanted input. Sending it each tick would turn a held input into an alternating one.
        if (lever->isActive() != input) {
            BitStream use;
            lever->readClientState(use);
        }
        timer->evaluate();
        timer->commit();
        timer->postSynchronize(1);
        // Read after all three steps, so element i of a run is the timer's output at the end of
        // tick i.
        return timer->isActive();
    }
    // Outputs for a sequence of inputs followed by enough idle ticks.
    std::vector<bool> run(const std::vector<bool>& inputs, std::size_t total)
    {
        std::vector<bool> out;
        // Ticks past the end of `inputs` count as off. Lever and line carry over from one run to
        // the next within a test.
        for (std::size_t i = 0; i < total; ++i) out.push_back(tick(i < inputs.size() && inputs[i]));
        return out;
    }

    RecordingConsole log{AssertMode::Record};
    ServerScope server;
    FakeLinks links;
    HookRecorder hooks;
    std::shared_ptr<LeverController> lever = links.add<LeverController>(1);
    std::shared_ptr<TimerController> timer = links.add<TimerController>(2);
    // Members initialise in declaration order, so this must stay below the lever and the timer.
    bool connected = lever->connectController(timer);
};

struct DelayCase {
    std::uint8_t seconds;
    std::uint8_t ticks;
};

class TimerDelayTest : public TimerTest, public ::testing::WithParamInterface<DelayCase> {};

}  // namespace

// A pulse of one tick comes out one tick long, delay + 1 ticks later (the one tick every
// controller adds).
TEST_P(TimerDelayTest, PulseLeavesAfterTheSetTicks)
{
    ASSERT_TRUE(connected);
    const DelayCase& c = GetParam();
    requestDelay(*timer, c.seconds, c.ticks);
    // A second is 40 ticks: 2 s and 17 ticks make 97, and the longest setting, 59 s and 40 ticks,
    // makes 2400.
    const std::uint32_t delay = c.seconds * 40u + c.ticks;
    ASSERT_EQ(timer->getDelay(), delay);
    // The three ticks after the expected pulse would show one that lasts too long.
    const std::vector<bool> out = run({true}, delay + 4);
    std::vector<bool> expected(delay + 4, false);
    expected[delay] = true;  // the input was seen at tick 0
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Delays, TimerDelayTest,
                         ::testing::Values(DelayCase{0, 0}, DelayCase{0, 1}, DelayCase{0, 10}, DelayCase{1, 0},
                                           DelayCase{2, 17}, DelayCase{59, 40}));

TEST_F(TimerTest, PatternKeepsItsShape)
{
    requestDelay(*timer, 0, 10);
    const std::vector<bool> out = run({true, false, true}, 16);
    std::vector<bool> expected(16, false);
    // Inputs at ticks 0 and 2 leave at 10 and 12, with the gap at 11 kept.
    expected[10] = expected[12] = true;
    EXPECT_EQ(out, expected);
}

TEST_F(TimerTest, RequestedDelayIsClampedInsideTheLine)
{
    requestDelay(*timer, 250, 250);
    EXPECT_EQ(timer->getSeconds(), 59);
    EXPECT_EQ(timer->getTicks(), 40);
    // The delay itself is used as a bit index, so 2400 has to be below the line's size.
    EXPECT_LT(timer->getDelay(), TimerController::kLineBits);
    run({true}, 3);
    // A pulse moves one bit towards zero per tick: after three ticks it stands at 2397.
    EXPECT_TRUE(timer->getLineBit(2400 - 3));
}

TEST_F(TimerTest, ChangingTheDelayDropsPulsesInFlight)
{
    requestDelay(*timer, 0, 20);
    run({true, true}, 5);
    requestDelay(*timer, 0, 5);
    EXPECT_FALSE(timer->isActive());
    // The two pulses would still be at bits 15 and 16, so 30 idle ticks are enough to bring out
    // any that survived.
    EXPECT_EQ(run({}, 30), std::vector<bool>(30, false));
}

TEST_F(TimerTest, DeactivationEmptiesTheLine)
{
    requestDelay(*timer, 0, 3);
    // With a delay of 3 the first input comes out at tick 3, so the timer is on after five ticks
    // while later inputs are still in the line.
    run({true, true, true, true, true}, 5);
    ASSERT_TRUE(timer->isActive());
    timer->deactivate();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->getTickStatePriorityBonus(0), 20);
    // The first of these ticks switches the lever off before the timer evaluates, so any output
    // could only come from bits left in the line.
    EXPECT_EQ(run({}, 6), std::vector<bool>(6, false));
}

struct MaskCase {
    std::uint32_t delay;
    std::vector<std::uint32_t> bits;
    bool active;
    std::uint16_t mask;
};

class TimerDisplayTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(TimerDisplayTest, TenSegmentsOverTheLine)
{
    const MaskCase& c = GetParam();
    std::array<std::uint8_t, TimerController::kLineBytes> line{};
    // Bits are packed lowest first: bit 9 is the second bit of byte 1.
    for (std::uint32_t bit : c.bits) line[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_EQ(TimerController::displayMask(line, c.delay, c.active), c.mask);
}

// Bit 0, the next to leave, lights the top segment, 0x200. At delay 20 a segment covers two bits,
// so bit 1 still gives 0x200 and bit 2 gives 0x100. At delay 5 each bit covers two segments, hence
// 0x300. With no delay there is no line to show, and the output alone lights all ten or none.
INSTANTIATE_TEST_SUITE_P(Masks, TimerDisplayTest,
                         ::testing::Values(MaskCase{0, {}, true, 0x3FF}, MaskCase{0, {}, false, 0},
                                           MaskCase{5, {0}, false, 0x300}, MaskCase{10, {9}, false, 0x001},
                                           MaskCase{20, {1}, false, 0x200}, MaskCase{20, {2}, false, 0x100},
                                           MaskCase{2400, {2399}, false, 0x001}));

TEST_F(TimerTest, CreationDataCarriesTheLine)
{
    requestDelay(*timer, 1, 0);
    run({true, false, true, true}, 4);
    BitStream creation, update;
    timer->writeCreationData(creation, false);
    timer->writeUpdateState(update, false, true);

    auto client = make<TimerController>(2);
    BitStream creationIn = readerOf(creation);
    client->readCreationData(creationIn, false);
    // Leftover bits would mean that writer and reader disagree on the layout.
    EXPECT_EQ(creationIn.getNumberOfUnreadBits(), 0u);
    BitStream updateIn = readerOf(update);
    // This update repeats the delay the client already has, so it must leave the received line
    // alone.
    client->readUpdateState(updateIn, false);
    for (std::uint32_t bit = 0; bit < TimerController::kLineBits; ++bit)
        ASSERT_EQ(client->getLineBit(bit), timer->getLineBit(bit)) << bit;
    // The first input, four ticks into a delay of 40. Without this check two empty lines would
    // also compare equal.
    EXPECT_TRUE(client->getLineBit(40 - 4));

    // A later update with another delay empties the client's line.
    requestDelay(*timer, 0, 7);
    BitStream later;
    timer->writeUpdateState(later, false, false);
    BitStream laterIn = readerOf(later);
    client->readUpdateState(laterIn, false);
    EXPECT_EQ(client->getTicks(), 7);
    for (std::uint32_t bit = 0; bit < TimerController::kLineBits; ++bit) ASSERT_FALSE(client->getLineBit(bit)) << bit;
}

TEST_F(TimerTest, HostileCreationDataLeavesAnEmptyLine)
{
    // The length is two bytes, high byte first: 0x01 0x90 is 400, and 0, 20 announces 20 bytes
    // where three follow.
    const std::vector<std::vector<std::uint8_t>> records{
        // host id, host type, a length past LZ4's bound for the line
        {0, 0, 0, 0, 0, 0x01, 0x90},
        // a length with fewer bytes than it says
        {0, 0, 0, 0, 0, 0, 20, 1, 2, 3},
        // bytes that are no LZ4 block
        {0, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& record : records) {
        auto client = make<TimerController>(9);
        BitStream in(record.data(), record.size());
        client->readCreationData(in, false);
        for (std::uint32_t bit = 0; bit < TimerController::kLineBits; ++bit) ASSERT_FALSE(client->getLineBit(bit));
    }
    // One error for each record.
    EXPECT_EQ(log.errorCount(), 3);
}

TEST_F(TimerTest, UpdateStateFromTheWireIsClamped)
{
    auto client = make<TimerController>(9);
    BitStream in;
    // The last two bytes, 200 and 63, are both over their limits of 59 and 40.
    for (std::uint8_t b : {0, 0, 200, 0x3F}) in.write(b);
    client->readUpdateState(in, false);
    EXPECT_EQ(client->getSeconds(), 59);
    EXPECT_EQ(client->getTicks(), 40);
}

struct JsonCase {
    std::int32_t version;
    std::uint32_t seconds, ticks;
    std::uint8_t requestedSeconds, requestedTicks;
};

class TimerJsonTest : public TimerTest, public ::testing::WithParamInterface<JsonCase> {};

TEST_P(TimerJsonTest, OlderBlueprintsGetOneTickMore)
{
    const JsonCase& c = GetParam();
    Json::Value stored;
    stored["seconds"] = c.seconds;
    stored["ticks"] = c.ticks;
    timer->loadJson(stored, c.version, true);
    // Loading leaves the stored delay as a pending client request, so the test reads the result
    // from the bytes that request writes.
    ASSERT_TRUE(timer->isClientStateDirty());
    BitStream request;
    timer->writeClientState(request);
    EXPECT_EQ(bytesOf(request), (std::vector<std::uint8_t>{c.requestedSeconds, c.requestedTicks}));
}

// In version 2 the added tick carries: 40 becomes 41, which is 1 s and 1 tick, while 59 s and 40
// ticks stays at the limit. Version 3 values are kept, so 40 ticks does not turn into a second.
// The 300s must be clamped before they are narrowed to a byte, or the seconds would arrive as 44.
INSTANTIATE_TEST_SUITE_P(Versions, TimerJsonTest,
                         ::testing::Values(JsonCase{2, 0, 40, 1, 1}, JsonCase{2, 59, 40, 59, 40}, JsonCase{2, 0, 5, 0, 6},
                                           JsonCase{3, 0, 40, 0, 40}, JsonCase{3, 300, 300, 59, 40}));
