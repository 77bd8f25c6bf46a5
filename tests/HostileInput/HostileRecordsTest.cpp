// Records a hostile peer or a doctored save could send: sizes, positions, axes and transforms no
// world can hold are refused where they are read, with an error line, and the object keeps what
// it had; the reader goes on with the next record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ObjectModel/BodyTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "VorlixCommon/World/World.h"

using namespace testsupport;

namespace {

constexpr std::int32_t kLimit = recordlimits::kMaxGridExtent;
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RecordLimits, GridLimitsSpanTheWorldBetweenItsBordersAndBodiesTheWholeOverworld)
{
    // A creation reaches from one border to the other at most, in cells of 0.25.
    EXPECT_EQ(recordlimits::kMaxGridExtent, static_cast<std::int32_t>(2 * World::kBorderInnerDistance * 4));
    // A body stands anywhere on the overworld's terrain, its far cells included.
    EXPECT_GE(recordlimits::kMaxWorldCoordinate, recordlimits::kOverworldCellReach * terrain::kCellSize);
    EXPECT_GE(recordlimits::kMaxWorldCoordinate, 2 * World::kBorderInnerDistance);
}

// One child-shape update record: body id, position, colour, then the block size or the axes.
BitStream updateRecord(const Vec3i& position, const Vec3i* blockSize, std::uint8_t axes)
{
    BitStream out;
    out.write(std::int32_t(0));
    writeVec3i(out, position);
    out.write(std::uint32_t(0xFF112233u));
    if (blockSize)
        writeVec3i(out, *blockSize);
    else
        out.write(axes);
    return out;
}

TEST(HostileRecords, ChildShapeUpdatesOutOfRangeAreRefusedAndTheNextOneIsRead)
{
    struct Case {
        const char* name;
        bool block;
        Vec3i position;
        Vec3i size;         // blocks
        std::uint8_t axes;  // parts
        const char* logged;
    };
    const Case cases[] = {
        {"block size past the world", true, {0, 0, 0}, {kLimit + 1, 1, 1}, 0, "block size out of range"},
        {"block size that overflows a volume", true, {0, 0, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 2}, 0, "block size out of range"},
        {"empty block", true, {0, 0, 0}, {4, 0, 4}, 0, "block size out of range"},
        {"negative block size", true, {0, 0, 0}, {-3, 1, 1}, 0, "block size out of range"},
        {"block position past the world", true, {0, -kLimit - 1, 0}, {1, 1, 1}, 0, "position out of range"},
        {"part position at the integer limit", false, {std::numeric_limits<std::int32_t>::min(), 0, 0}, {}, 0x16,
         "position out of range"},
        {"part axes along one line", false, {0, 0, 0}, {}, 0x53, "invalid axes"},
        {"part axis code outside the table", false, {0, 0, 0}, {}, 0x18, "invalid axes"},
        {"part axes left out", false, {0, 0, 0}, {}, 0x00, "invalid axes"},
    };
    for (const Case& c : cases) {
        ChildShapeWorld world;
        auto shape = c.block ? world.makeBlock({1, 2, 3}, {2, 2, 2}) : world.makePart({1, 2, 3}, {0, 0, -1}, {0, 1, 0});
        BitStream in = updateRecord(c.position, c.block ? &c.size : nullptr, c.axes);
        BitStream bad(in.getData(), in.getNumberOfBytesUsed());
        shape->readUpdateState(bad, false);
        EXPECT_TRUE(world.log.contains("Update state for child shape " + std::to_string(shape->getId()) + " refused: " +
                                       c.logged))
            << c.name << "\n" << world.log.dump();
        EXPECT_EQ(shape->getPosition(), Vec3i(1, 2, 3)) << c.name;
        EXPECT_EQ(shape->getShape()->getColor(), c.block ? 0xFF336699u : 0xFF0000FFu) << c.name;
        EXPECT_EQ(shape->getShape()->getCellBox().size, c.block ? Vec3i(2, 2, 2) : Vec3i(2, 1, 3)) << c.name;
        EXPECT_EQ(shape->getRevision(), 0) << c.name;

        // The reader goes on: a good record right after is taken.
        const Vec3i size{3, 1, 1};
        BitStream good = updateRecord({-kLimit, 0, kLimit}, c.block ? &size : nullptr, 0x16);
        BitStream goodIn(good.getData(), good.getNumberOfBytesUsed());
        shape->readUpdateState(goodIn, false);
        EXPECT_EQ(shape->getPosition(), Vec3i(-kLimit, 0, kLimit)) << c.name;
        EXPECT_EQ(shape->getRevision(), 1) << c.name;
        if (c.block) EXPECT_EQ(shape->getShape()->getCellBox().size, size) << c.name;
    }
}

// A static body's creation record: world id, rotation (reversed), origin.
BitStream staticCreation(const float (&rotation)[4], const float (&origin)[3])
{
    BitStream out;
    out.write(std::uint16_t(3));
    out.writeCompound(rotation, 4);
    for (float value : origin) out.write(value);
    return out;
}

// A dynamic body's motion: rotation, origin, linear and angular velocity.
BitStream dynamicMotion(bool withWorldId, const float (&rotation)[4], const float (&origin)[3], float velocity)
{
    BitStream out;
    if (withWorldId) out.write(std::uint16_t(3));
    for (float value : rotation) out.write(value);
    for (float value : origin) out.write(value);
    for (int i = 0; i < 6; ++i) out.write(velocity);
    if (!withWorldId) out.write(std::uint8_t(0x81));
    return out;
}

TEST(HostileRecords, BodyTransformsOutsideTheWorldAreRefused)
{
    struct Case {
        const char* name;
        float rotation[4];
        float origin[3];
        float velocity;
    };
    const float big = recordlimits::kMaxWorldCoordinate * 2;
    const Case cases[] = {
        {"origin past the world", {0, 0, 0, 1}, {0, big, 0}, 0},
        {"infinite origin", {0, 0, 0, 1}, {0, 0, -kInf}, 0},
        {"not-a-number height", {0, 0, 0, 1}, {0, 0, std::nanf("")}, 0},
        {"infinite rotation", {kInf, 0, 0, 1}, {0, 0, 0}, 0},
        {"rotation whose length overflows", {3e38f, 3e38f, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        RecordingConsole log(AssertMode::Record);
        StaticBody fixed(7);
        BitStream creation = staticCreation(c.rotation, c.origin);
        BitStream in(creation.getData(), creation.getNumberOfBytesUsed());
        fixed.readCreationData(in, false);
        EXPECT_TRUE(log.contains("Creation data for body 7 refused")) << c.name << "\n" << log.dump();
        EXPECT_EQ(fixed.getWorldId(), RigidBody::kNoWorld) << c.name;
        EXPECT_EQ(fixed.getStoredTransform().getOrigin(), btVector3(0, 0, 0)) << c.name;

        DynamicBody moving(8);
        BitStream dynamicCreation = dynamicMotion(true, c.rotation, c.origin, c.velocity);
        BitStream dynamicIn(dynamicCreation.getData(), dynamicCreation.getNumberOfBytesUsed());
        moving.readCreationData(dynamicIn, true);
        EXPECT_TRUE(log.contains("Creation data for body 8 refused")) << c.name;
        EXPECT_EQ(moving.getWorldId(), RigidBody::kNoWorld) << c.name;
        EXPECT_EQ(moving.getStoredTransform().getOrigin(), btVector3(0, 0, 0)) << c.name;

        BitStream tick = dynamicMotion(false, c.rotation, c.origin, c.velocity);
        BitStream tickIn(tick.getData(), tick.getNumberOfBytesUsed());
        moving.readTickState(12, tickIn);
        EXPECT_TRUE(log.contains("Tick state for body 8 refused")) << c.name;
        EXPECT_EQ(tickIn.getNumberOfUnreadBits(), 0u) << c.name << ": the refused state is consumed whole";
    }

    // Velocities that are not finite make no motion either.
    RecordingConsole log(AssertMode::Record);
    DynamicBody moving(9);
    BitStream tick = dynamicMotion(false, {0, 0, 0, 1}, {1, 2, 3}, kInf);
    BitStream tickIn(tick.getData(), tick.getNumberOfBytesUsed());
    moving.readTickState(12, tickIn);
    EXPECT_TRUE(log.contains("Tick state for body 9 refused"));

    // The edge of the range is still a place in the world.
    StaticBody fixed(10);
    const float edge = recordlimits::kMaxWorldCoordinate;
    BitStream creation = staticCreation({0, 0, 0, 1}, {-edge, edge, 0});
    BitStream in(creation.getData(), creation.getNumberOfBytesUsed());
    fixed.readCreationData(in, false);
    EXPECT_EQ(fixed.getWorldId(), 3);
    EXPECT_EQ(fixed.getStoredTransform().getOrigin(), btVector3(-edge, edge, 0));
    EXPECT_FALSE(log.contains("Creation data for body 10 refused"));

    // Nor is the overworld's spawn point, more than 4000 units out, refused: a survival save
    // keeps what is built and what moves beside it.
    const float spawn[3] = {-4048.0f, 16.0f, 16.86f};
    StaticBody chest(11);
    BitStream chestCreation = staticCreation({0, 0, 0, 1}, spawn);
    BitStream chestIn(chestCreation.getData(), chestCreation.getNumberOfBytesUsed());
    chest.readCreationData(chestIn, false);
    EXPECT_EQ(chest.getStoredTransform().getOrigin(), btVector3(spawn[0], spawn[1], spawn[2]));
    DynamicBody cart(12);
    BitStream cartCreation = dynamicMotion(true, {0, 0, 0, 1}, spawn, 0.5f);
    BitStream cartIn(cartCreation.getData(), cartCreation.getNumberOfBytesUsed());
    cart.readCreationData(cartIn, true);
    EXPECT_EQ(cart.getStoredTransform().getOrigin(), btVector3(spawn[0], spawn[1], spawn[2]));
    EXPECT_FALSE(log.contains("body 11 refused")) << log.dump();
    EXPECT_FALSE(log.contains("body 12 refused")) << log.dump();
}

}  // namespace
