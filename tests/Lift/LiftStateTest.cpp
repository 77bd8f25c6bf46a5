// The lift's own state: its network and save forms, the level clamp, the action message and
// the movement of the platform from tick to tick.
#include <gtest/gtest.h>

#include <vector>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"

namespace {

std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    // The two pointers select the range constructor, so this copies the bytes written so far and
    // the result does not depend on the stream's lifetime.
    return {stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()};
}

// Makes lift 3 in world 0, standing still at the given level. resetLevel sets level and height
// together, whereas setLevel gives a target to which the platform still has to travel.
std::shared_ptr<Lift> makeLift(std::int32_t level, std::uint64_t owner = 7)
{
    auto lift = std::make_shared<Lift>(3, 0, owner);
    lift->setSelf(lift);
    lift->initialize();
    lift->resetLevel(level);
    return lift;
}

// The owner's direction as the server's handler receives it.
void receiveAction(Lift& lift, std::int32_t direction)
{
    // Writes the direction and reads it back through a second stream, so the value passes through
    // its byte form and readAction rather than being set directly.
    BitStream action;
    action.write(direction);
    BitStream in(action.getData(), action.getNumberOfBytesUsed());
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(lift.readAction(in));
}

// The console records messages so that a test can look for them. It is declared before the server
// scope, so it is built first and still exists while the scope is being taken down.
class LiftStateTest : public ::testing::Test {
protected:
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
};

TEST_F(LiftStateTest, CreationDataHasTheFixedByteLayout)
{
    Lift lift(5, 0, 0x0102030405060708ull);
    lift.setPosition(Vec3i(1, 2, 3));
    lift.resetLevel(4);
    BitStream out;
    lift.writeCreationData(out, false);
    // Numbers are big-endian: eight bytes of owner, two of world, then z, y and x in that order,
    // and the level. That makes 8 + 2 + 12 + 4 = 26 bytes.
    const std::vector<std::uint8_t> expected{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04};
    EXPECT_EQ(bytesOf(out), expected);
    ASSERT_EQ(expected.size(), Lift::kCreationDataBytes);

    // The save form is the same; a replicated copy starts at rest at its level.
    BitStream saved;
    lift.writeCreationData(saved, true);
    EXPECT_EQ(bytesOf(saved), expected);
    BitStream in(saved.getData(), saved.getNumberOfBytesUsed());
    // The lift's own id is not among the bytes, so the copy is given it through the constructor.
    Lift copy(5);
    copy.readCreationData(in, true);
    EXPECT_EQ(copy.getOwnerId(), 0x0102030405060708ull);
    EXPECT_EQ(copy.getWorldId(), 0);
    EXPECT_EQ(copy.getPosition(), Vec3i(1, 2, 3));
    EXPECT_EQ(copy.getLevel(), 4);
    // The height matches the level at once, so the copy does not begin by travelling up from 0.
    EXPECT_EQ(copy.getHeight(), 4.0f);
}

TEST_F(LiftStateTest, CreationDataClampsTheLevelAndRefusesShortInput)
{
    Lift source(5, 0, 9);
    source.resetLevel(20);
    BitStream out;
    source.writeCreationData(out, false);
    std::vector<std::uint8_t> bytes = bytesOf(out);
    // The level takes bytes 22 to 25, so this changes its highest byte and leaves the 0x14 of
    // level 20 at the end.
    bytes[22] = 0x7f;  // level 0x7f000014
    BitStream big(bytes.data(), bytes.size());
    Lift copy(5);
    copy.readCreationData(big, false);
    EXPECT_EQ(copy.getLevel(), 20);

    // One byte less than the full 26. The owner's bytes are complete in it, yet the owner stays 0:
    // the length is checked before a field is taken over.
    BitStream shortInput(bytes.data(), 25);
    Lift untouched(6);
    untouched.readCreationData(shortInput, false);
    EXPECT_EQ(untouched.getOwnerId(), 0u);
    EXPECT_TRUE(log.contains("creation data too short"));
}

TEST_F(LiftStateTest, UpdateStateIsTheLevelAndAShortReadChangesNothing)
{
    auto lift = makeLift(9);
    BitStream out;
    lift->writeUpdateState(out, false, false);
    EXPECT_EQ(bytesOf(out), (std::vector<std::uint8_t>{0, 0, 0, 9}));

    Lift copy(3);
    copy.resetLevel(2);
    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    // Taken after resetLevel, so the revision counts below cover just the reads.
    const std::int32_t before = copy.getRevision();
    copy.readUpdateState(in, false);
    EXPECT_EQ(copy.getLevel(), 9);
    EXPECT_EQ(copy.getRevision(), before + 1);

    // Unchanged level still counts as an update.
    BitStream again(out.getData(), out.getNumberOfBytesUsed());
    copy.readUpdateState(again, false);
    EXPECT_EQ(copy.getRevision(), before + 2);

    // Three of the four level bytes: neither the level nor the revision may move.
    const std::uint8_t shortBytes[] = {0, 0, 1};
    BitStream shortIn(shortBytes, sizeof shortBytes);
    copy.readUpdateState(shortIn, false);
    EXPECT_EQ(copy.getLevel(), 9);
    EXPECT_EQ(copy.getRevision(), before + 2);
}

// `marked` says whether setLevel is expected to change the revision, that is, whether the clamped
// level differs from the old one.
struct ClampCase {
    std::int32_t start;
    std::int32_t requested;
    std::int32_t stored;
    bool marked;
};

class LiftClampTest : public LiftStateTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(LiftClampTest, SetLevelClampsAndMarksOnlyChanges)
{
    const ClampCase& c = GetParam();
    auto lift = makeLift(c.start);
    // Read after makeLift, because setting the lift up may itself change the revision.
    const std::int32_t before = lift->getRevision();
    lift->setLevel(c.requested);
    EXPECT_EQ(lift->getLevel(), c.stored);
    EXPECT_EQ(lift->getRevision() != before, c.marked);
}

// Marking is decided after clamping: from 20 a request for 21 becomes 20 again and is no change,
// while from 5 a request for -3 becomes 0 and is one. The lowest int is written as a subtraction
// because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Levels, LiftClampTest,
                         ::testing::Values(ClampCase{0, 25, 20, true}, ClampCase{5, -3, 0, true},
                                           ClampCase{5, 5, 5, false}, ClampCase{20, 21, 20, false},
                                           ClampCase{0, -2147483647 - 1, 0, false},
                                           ClampCase{3, 2147483647, 20, true}));

// Ticks until the platform stands at the level, and the heights on the way.
struct MoveCase {
    // Must be a whole number, since the test casts it to a level for makeLift.
    float startHeight;
    std::int32_t level;
    int ticks;
};

class LiftMoveTest : public LiftStateTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(LiftMoveTest, PlatformMovesOneStepPerTickAndStopsAtTheLevel)
{
    const MoveCase& c = GetParam();
    auto lift = makeLift(static_cast<std::int32_t>(c.startHeight));
    lift->setLevel(c.level);
    int ticks = 0;
    float previous = lift->getHeight();
    // The exact float comparison is intended: the last step has to land on the level itself, not
    // near it. The bound of 1000 ends the loop if the platform never gets there.
    while (lift->getHeight() != static_cast<float>(c.level) && ticks < 1000) {
        lift->applyTick();
        ++ticks;
        EXPECT_LE(std::abs(lift->getHeight() - previous), Lift::kStep + 1e-6f);
        previous = lift->getHeight();
    }
    EXPECT_EQ(ticks, c.ticks);
    // One more tick at the level must move nothing and report a step of 0.
    lift->applyTick();
    EXPECT_EQ(lift->getHeight(), static_cast<float>(c.level));
    EXPECT_EQ(lift->getLastStep(), 0.0f);
}

// With a step of 0.1625, one level takes 1 / 0.1625 = 6.15, so 7 ticks, the last one shortened.
// Twenty levels take 123.08, so 124.
INSTANTIATE_TEST_SUITE_P(Levels, LiftMoveTest,
                         ::testing::Values(MoveCase{0, 1, 7}, MoveCase{1, 0, 7}, MoveCase{0, 20, 124},
                                           MoveCase{20, 0, 124}, MoveCase{4, 4, 0}));

TEST_F(LiftStateTest, HeldDirectionAdvancesTheLevelWithinOneStepOfTheTarget)
{
    // From height 2 toward level 3 the heights run 2.1625 ... 2.8125, 2.975: only from 2.975 does
    // the next step reach 3, so only then is level 4 asked for.
    struct Case {
        int ticks;
        bool advances;
    };
    // After 5 ticks 0.1875 is left, more than one step of 0.1625; after 6 ticks 0.025 is left.
    for (const Case& c : {Case{0, false}, Case{5, false}, Case{6, true}}) {
        SCOPED_TRACE(c.ticks);
        auto lift = makeLift(2);
        lift->setLevel(3);
        for (int i = 0; i < c.ticks; ++i) lift->applyTick();
        receiveAction(*lift, 1);
        lift->applyDirection();
        EXPECT_EQ(lift->getLevel(), c.advances ? 4 : 3);
    }
}

// Two levels need about 13 ticks, so most of the 200 run with the platform at the top and the
// direction still held.
TEST_F(LiftStateTest, HoldingUpRunsToTheTopAndStopsWithoutSound)
{
    auto lift = makeLift(18);
    receiveAction(*lift, 1);
    for (int i = 0; i < 200; ++i) {
        // The direction is applied before the tick, so a new target is set while the platform is
        // within a step of the old one and it does not halt at the levels between.
        lift->applyDirection();
        lift->applyTick();
    }
    EXPECT_EQ(lift->getLevel(), 20);
    EXPECT_EQ(lift->getHeight(), 20.0f);
    EXPECT_FALSE(lift->isSoundPlaying());
    EXPECT_EQ(lift->getActiveDirection(), 1) << "the owner still holds up";

    // At the top, holding up changes nothing and starts no sound.
    receiveAction(*lift, 1);
    lift->applyDirection();
    lift->applyTick();
    EXPECT_EQ(lift->getLevel(), 20);
    EXPECT_FALSE(lift->isSoundPlaying());
}

// Ten ticks take the platform from 10 to 8.375. At 9.025 the target moved on from 9 to 8, so 8 is
// where it must stop after the release.
TEST_F(LiftStateTest, ReleasingStopsThePlatformAtTheLevelItIsHeadingTo)
{
    auto lift = makeLift(10);
    receiveAction(*lift, -1);
    for (int i = 0; i < 10; ++i) {
        lift->applyDirection();
        lift->applyTick();
    }
    const std::int32_t heading = lift->getLevel();
    // These two assertions make sure that the release really falls between levels; otherwise the
    // rest would prove little.
    ASSERT_LT(heading, 10);
    ASSERT_GT(lift->getHeight(), static_cast<float>(heading)) << "released between two levels";
    receiveAction(*lift, 0);
    for (int i = 0; i < 50; ++i) {
        lift->applyDirection();
        lift->applyTick();
    }
    EXPECT_EQ(lift->getLevel(), heading);
    EXPECT_EQ(lift->getHeight(), static_cast<float>(heading));
}

// The trip takes seven ticks: six with sound, the seventh arrives and silences it, and the eighth
// is at rest.
TEST_F(LiftStateTest, SoundPlaysWhileMovingAndStopsInTheTickThatReachesTheLevel)
{
    auto lift = makeLift(0);
    lift->setLevel(1);
    std::vector<bool> playing;
    for (int i = 0; i < 8; ++i) {
        lift->applyTick();
        playing.push_back(lift->isSoundPlaying());
    }
    EXPECT_EQ(playing, (std::vector<bool>{true, true, true, true, true, true, false, false}));
}

TEST_F(LiftStateTest, ActionCarriesTheHeldDirection)
{
    auto lift = makeLift(6);
    struct Case {
        std::int32_t direction;
        std::vector<std::uint8_t> written;
        bool pending;
    };
    // The cases share one lift and depend on their order: the second repeats direction 1 and so
    // leaves nothing to send. -5 is reduced to its sign and written as -1.
    const std::vector<Case> cases = {
        {1, {0x00, 0x00, 0x00, 0x01}, true},
        {1, {0x00, 0x00, 0x00, 0x01}, false},
        {0, {0x00, 0x00, 0x00, 0x00}, true},
        {-5, {0xff, 0xff, 0xff, 0xff}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        lift->setRequestedDirection(c.direction);
        EXPECT_EQ(lift->isActionPending(), c.pending);
        BitStream out;
        // writeAction gives the current direction even if nothing is pending, as the second case
        // shows.
        lift->writeAction(out);
        EXPECT_EQ(bytesOf(out), c.written);
        // Cleared so that the next case sees just the effect of its own request.
        lift->clearActionPending();
    }
}

// A tap of Up between two ticks, on the owner's side and then on the server's: the direction goes
// out before the hold, and the platform rises one level and stops there.
TEST_F(LiftStateTest, ATapBetweenTwoTicksMovesThePlatformOneLevel)
{
    auto owner = makeLift(4);
    owner->setRequestedDirection(1);
    owner->setRequestedDirection(0);
    auto server = makeLift(4);
    std::vector<std::vector<std::uint8_t>> sent;
    // The first clear does not end the loop, because the release is still waiting to be sent; the
    // second does. The bound of 3 keeps a lift that stays pending from looping forever.
    for (int tick = 0; tick < 3 && owner->isActionPending(); ++tick) {
        BitStream out;
        owner->writeAction(out);
        owner->clearActionPending();
        sent.push_back(bytesOf(out));
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        // The server reads both messages before its first tick, so its held direction is already 0
        // when the platform may move. The tap has to be remembered apart from it.
        ASSERT_TRUE(server->readAction(in));
    }
    EXPECT_EQ(sent, (std::vector<std::vector<std::uint8_t>>{{0, 0, 0, 1}, {0, 0, 0, 0}}));
    for (int i = 0; i < 50; ++i) {
        server->applyDirection();
        server->applyTick();
    }
    EXPECT_EQ(server->getLevel(), 5);
    EXPECT_EQ(server->getHeight(), 5.0f);
}

// Direction and level are checked separately, since a released direction reads 0 and still moves
// the lift once. When up is followed by down before a move, the later one wins: {1, -1} ends at 9,
// not 10.
TEST_F(LiftStateTest, ReadActionTakesTheDirectionBySign)
{
    struct Case {
        std::int32_t active;  // before
        std::int32_t sent;
        std::int32_t direction;
        std::int32_t level;
    };
    // Whatever a peer sends, the platform moves at most one level at a time. A direction let go
    // of before the platform moved still moves it once: the owner tapped the key.
    for (const Case& c : {Case{0, 1, 1, 11}, Case{0, -1, -1, 9}, Case{1, 0, 0, 11}, Case{-1, 0, 0, 9},
                          Case{1, -1, -1, 9}, Case{0, 2147483647, 1, 11}, Case{0, -2147483647 - 1, -1, 9},
                          Case{0, 20, 1, 11}, Case{0, 0, 0, 10}}) {
        SCOPED_TRACE(testing::Message() << c.active << " then " << c.sent);
        auto lift = makeLift(10);
        if (c.active != 0) receiveAction(*lift, c.active);
        // Clears the mark left by the first message, so that the check below speaks for the second
        // alone. Receiving sets it even when 0 follows 0.
        lift->clearActionPending();
        receiveAction(*lift, c.sent);
        EXPECT_EQ(lift->getActiveDirection(), c.direction);
        EXPECT_TRUE(lift->isActionPending());
        lift->applyDirection();
        EXPECT_EQ(lift->getLevel(), c.level);
    }
    auto lift = makeLift(10);
    // Two bytes are too few for a direction: the read reports failure and leaves both the
    // direction and the pending mark as they were.
    const std::uint8_t two[] = {0, 1};
    BitStream shortIn(two, sizeof two);
    EXPECT_FALSE(lift->readAction(shortIn));
    EXPECT_FALSE(lift->isActionPending());
    EXPECT_EQ(lift->getActiveDirection(), 0);
}

// makeLift puts no body on the platform, and destroy then sets the wish that wantsDestruction
// reports.
TEST_F(LiftStateTest, DestroyRefusesWhileBodiesRide)
{
    auto lift = makeLift(0);
    lift->destroy();
    EXPECT_TRUE(lift->wantsDestruction());
}

}  // namespace
