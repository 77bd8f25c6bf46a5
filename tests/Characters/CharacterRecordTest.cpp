// The character's wire forms and input arithmetic: packed movement states, the per-tick rings,
// creation data, tick state, walk speeds and directions.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"

namespace {

// Copies the used bytes into a vector, so one comparison checks a record's content, order and
// length together.
std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return std::vector<std::uint8_t>(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
}

}  // namespace

TEST(CharacterMovement, PackingTable)
{
    struct Case {
        float heading, pitch;
        std::uint8_t headingByte, pitchByte;
    };
    // A full turn spreads over 256 steps, rounded to the nearest and wrapped: -pi/2 is -64 steps,
    // which becomes 192, and 0.0123 is about 0.501 steps, which rounds to 1. Pitch is held to
    // -pi/2..pi/2 and spread over 0..128, so level is 64 and 2.0 packs like straight up.
    const std::vector<Case> cases = {
        {1.5707964f, -1.5707964f, 64, 0},
        {-1.5707964f, 0.0f, 192, 64},
        {3.1415927f, 1.5707964f, 128, 128},
        {6.2831855f, 2.0f, 0, 128},
        {0.0123f, -2.0f, 1, 0},
        {-0.01f, 0.0f, 0, 64},
    };
    for (const Case& c : cases) {
        MovementState state;
        state.heading = c.heading;
        // Heading and yaw share one scale, so the same angle must give the same byte in both
        // places.
        state.yaw = c.heading;
        state.pitch = c.pitch;
        state.flags = 0x1D;
        const PackedMovementState packed = packMovementState(state);
        EXPECT_EQ(packed.bytes[0], 0x1D);
        EXPECT_EQ(packed.bytes[1], c.headingByte) << c.heading;
        EXPECT_EQ(packed.bytes[2], c.headingByte) << c.heading;
        EXPECT_EQ(packed.bytes[3], c.pitchByte) << c.pitch;
    }
    // A default state looks straight up, not level: its pitch byte is 128, where a pitch of 0
    // would give 64.
    EXPECT_EQ(packMovementState(MovementState{}).bytes, (std::array<std::uint8_t, 4>{0, 0, 0, 128}));
    EXPECT_FLOAT_EQ(unpackMovementState({{0, 64, 0, 0}}).heading, 1.5707964f);
    EXPECT_FLOAT_EQ(unpackMovementState({{0, 0, 0, 0}}).pitch, -1.5707964f);
    EXPECT_FLOAT_EQ(unpackMovementState({{0, 0, 0, 128}}).pitch, 1.5707964f);
    // A pitch byte past straight up from a hostile sender stays straight up.
    EXPECT_FLOAT_EQ(unpackMovementState({{0, 0, 0, 255}}).pitch, 1.5707964f);
}

TEST(CharacterMovement, TickBufferLookups)
{
    TickBuffer<btVector3> positions;
    // The 9s are a marker: a lookup in an empty buffer must leave the caller's value as it was.
    btVector3 value(9, 9, 9);
    EXPECT_EQ(positions.lookup(5, value, blendPositions), TickLookup::Empty);
    EXPECT_EQ(value, btVector3(9, 9, 9));
    positions.push(10, btVector3(0, 0, 0));
    EXPECT_EQ(positions.lookup(12, value, blendPositions), TickLookup::Newer);
    positions.push(20, btVector3(10, 0, 0));
    struct Case {
        std::uint32_t tick;
        TickLookup code;
        float x;
    };
    // Tick 15 lies halfway between 10 and 20, so x blends to 5. Outside the stored range nothing
    // is extrapolated: the nearest entry's value comes back and the code tells on which side the
    // tick fell.
    for (const Case& c : {Case{15, TickLookup::Between, 5}, Case{20, TickLookup::Exact, 10},
                          Case{25, TickLookup::Newer, 10}, Case{5, TickLookup::Older, 0},
                          Case{10, TickLookup::Exact, 0}}) {
        EXPECT_EQ(positions.lookup(c.tick, value, blendPositions), c.code) << c.tick;
        EXPECT_FLOAT_EQ(value.x(), c.x) << c.tick;
    }

    TickBuffer<MovementState> states;
    MovementState a, b;
    a.flags = 1;
    b.flags = 2;
    states.push(10, a);
    states.push(20, b);
    MovementState got;
    // Flags cannot be blended, so holdOlder answers a tick between two entries with the earlier
    // one, here the state of tick 10.
    EXPECT_EQ(states.lookup(15, got, holdOlder), TickLookup::Between);
    EXPECT_EQ(got.flags, 1);

    TickBuffer<btVector3> ring;
    // The ring holds ten entries, so the eleventh push drops tick 10. The oldest left is tick 20
    // with x = 2, which is what a lookup of tick 5 then gives.
    for (std::uint32_t i = 1; i <= 11; ++i) ring.push(i * 10, btVector3(float(i), 0, 0));
    EXPECT_EQ(ring.count(), 10u);
    EXPECT_EQ(ring.lookup(5, value, blendPositions), TickLookup::Older);
    EXPECT_FLOAT_EQ(value.x(), 2.0f);
}

TEST(CharacterRecords, CreationDataLayoutAndHostileText)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    Character character(3, 7, 0x0102030405060708ull, btVector3(1.0f, 2.0f, 3.0f));
    // This takes "{}", although makeCharacter replaces that same text with the default because
    // CharacterCustomization::isAcceptable refuses it.
    ASSERT_TRUE(character.setCustomization("{}"));
    BitStream stream;
    character.writeCreationData(stream, false);
    std::vector<std::uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8};
    // Position as one block: z, y, x.
    expected.insert(expected.end(), {0x40, 0x40, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x80, 0, 0});
    expected.insert(expected.end(), {0x00, 0x07});
    // Crouch bit 0, then the length's 16 bits start one bit in, then alignment.
    expected.insert(expected.end(), {0x00, 0x01, 0x00, '{', '}'});
    // The length 2 is 0x0002; moved one bit along by the crouch bit it reads 00 01 00, the last
    // seven bits being padding before the text.
    EXPECT_EQ(bytesOf(stream), expected);

    // The id is not part of the record, so the reader's character must be constructed with it.
    Character copy(3);
    copy.readCreationData(stream, false);
    EXPECT_EQ(copy.getOwnerId(), 0x0102030405060708ull);
    EXPECT_EQ(copy.getWorldId(), 7);
    EXPECT_EQ(copy.getPosition(), btVector3(1, 2, 3));
    EXPECT_EQ(copy.getCustomization(), "{}");

    // A text longer than the peers' buffer is refused whole, on the way out and on the way in.
    EXPECT_FALSE(character.setCustomization(std::string(2048, 'x')));
    EXPECT_TRUE(character.setCustomization(std::string(2047, 'x')));
    // Written field by field, since setCustomization would refuse such a text. The order and
    // widths must match writeCreationData, down to the single crouch bit.
    BitStream hostile;
    hostile.write(std::uint64_t(1));
    const float position[3] = {0, 0, 0};
    hostile.writeCompound(position, 3);
    hostile.write(std::uint16_t(0));
    hostile.write(false);
    hostile.write(std::uint16_t(60000));
    hostile.alignWriteToByteBoundary();
    const std::string bulk(3000, 'y');
    hostile.writeBytes(bulk.data(), bulk.size());
    Character victim(4);
    victim.readCreationData(hostile, false);
    EXPECT_TRUE(victim.getCustomization().empty());

    // A length the record does not hold gives the empty text.
    BitStream cut;
    cut.write(std::uint64_t(1));
    cut.writeCompound(position, 3);
    cut.write(std::uint16_t(0));
    cut.write(false);
    // 100 is within the length limit, so only a check against the bytes left in the stream can
    // refuse it.
    cut.write(std::uint16_t(100));
    Character shortRecord(5);
    shortRecord.readCreationData(cut, false);
    EXPECT_TRUE(shortRecord.getCustomization().empty());
}

TEST(CharacterRecords, TickStateIsPackedInputThenXYZ)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    Character character(3, 0, 1, btVector3(1.0f, 2.0f, 3.0f));
    BitStream stream;
    character.writeTickState(stream);
    // Sixteen bytes: the default input with its pitch byte of 128, then the position as x, y, z,
    // the reverse of the creation record's order.
    EXPECT_EQ(bytesOf(stream), (std::vector<std::uint8_t>{0, 0, 0, 128, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0}));

    BitStream update;
    character.writeUpdateState(update, false, false);
    EXPECT_EQ(update.getNumberOfBytesUsed(), 20u);
}

TEST(CharacterRecords, WalkSpeedsAndDirections)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    Character character(3, 0, 1, btVector3(0, 0, 0));
    struct Case {
        std::uint8_t flags;
        float speed;
    };
    // Aim wins over sprint. Crouch alone still gives 4 because the speed follows the actual
    // posture, and no tick has run here to lower the character; once crouched it is 3.
    for (const Case& c : {Case{MovementFlag::Aim | MovementFlag::Sprint, 2.5f}, Case{MovementFlag::Sprint, 8.0f},
                          Case{0, 4.0f}, Case{MovementFlag::Crouch, 4.0f}}) {
        MovementState state;
        state.flags = c.flags;
        character.setMovementState(state);
        EXPECT_FLOAT_EQ(character.getWalkSpeed(), c.speed) << int(c.flags);
    }
    MovementState state;
    state.heading = 1.0f;
    character.setMovementState(state);
    // Without the Moving flag the heading counts for nothing and the direction is zero.
    EXPECT_EQ(character.getMoveDirection(), btVector3(0, 0, 0));
    state.flags = MovementFlag::Moving;
    character.setMovementState(state);
    EXPECT_NEAR(character.getMoveDirection().x(), std::cos(1.0f), 1e-6);
    EXPECT_NEAR(character.getMoveDirection().y(), std::sin(1.0f), 1e-6);

    state.yaw = 1.5707964f;
    // Pitch must be levelled first, as the default looks straight up and would leave almost
    // nothing in x and y. Yaw 0 looks along +Y and grows counter-clockwise, so a quarter turn
    // looks along -X.
    state.pitch = 0.0f;
    character.setMovementState(state);
    EXPECT_NEAR(character.getViewDirection().x(), -1.0f, 1e-6);
    EXPECT_NEAR(character.getViewDirection().y(), 0.0f, 1e-6);
}
