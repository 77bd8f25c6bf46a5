/*
 * Pins the byte layouts of the projectile record and the two destruction requests. Tests fill a
 * struct with values whose bytes are easy to tell apart, serialise it with toBytes and compare
 * slices of the result with bytes written out by hand or built by floatBytes. The projectile
 * record is also read back through fromBytes, which has to refuse blobs of the wrong length. Sizes
 * are asserted before slicing, because slice does no bounds check.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Projectiles/ProjectileNetRecord.h"

namespace {

// Shifts the bit pattern out lowest byte first, so the expected bytes don't depend on the host's
// byte order: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
std::vector<std::uint8_t> floatBytes(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> out;
    for (float v : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

// The range offset to offset + size must lie within bytes; going past the end is undefined
// behaviour.
std::vector<std::uint8_t> slice(const auto& bytes, std::size_t offset, std::size_t size)
{
    return {bytes.begin() + offset, bytes.begin() + offset + size};
}

TEST(ProjectileNetRecord, FieldsSitAtTheirOffsetsLittleEndian)
{
    ProjectileNetRecord record;
    record.definitionIndex = 0x0201;
    record.ownerKind = 1;
    record.ownerId = 0x06050403;
    record.position = {1.0f, 2.0f, 3.0f};
    record.velocity = {-4.0f, 0.5f, 100.0f};
    record.visualStart = {7.0f, 8.0f, 9.0f};
    record.tick = 0xDDCCBBAA;
    const auto bytes = record.toBytes();
    ASSERT_EQ(bytes.size(), 47u);
    EXPECT_EQ(slice(bytes, 0, 7), (std::vector<std::uint8_t>{0x01, 0x02, 0x01, 0x03, 0x04, 0x05, 0x06}));
    EXPECT_EQ(slice(bytes, 7, 12), floatBytes({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(slice(bytes, 19, 12), floatBytes({-4.0f, 0.5f, 100.0f}));
    EXPECT_EQ(slice(bytes, 31, 12), floatBytes({7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(slice(bytes, 43, 4), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));

    const auto back = ProjectileNetRecord::fromBytes(bytes);
    ASSERT_TRUE(back);
    // Comparing the serialised bytes covers the whole record at once, so a field that fromBytes
    // drops or misplaces shows up here.
    EXPECT_EQ(back->toBytes(), bytes);
}

TEST(ProjectileNetRecord, OnlyExactlyFortySevenBytesAreARecord)
{
    // One byte too few, one too many, and the right length. The vectors are zero-filled, so a
    // record of zeros has to be accepted.
    const std::vector<std::uint8_t> shortBlob(46), longBlob(48), exact(47);
    EXPECT_FALSE(ProjectileNetRecord::fromBytes(shortBlob));
    EXPECT_FALSE(ProjectileNetRecord::fromBytes(longBlob));
    EXPECT_FALSE(ProjectileNetRecord::fromBytes({}));
    EXPECT_TRUE(ProjectileNetRecord::fromBytes(exact));
}

// Gives bytes 0xA0, 0xA1 and so on, so the first and last byte show where a uuid begins and ends
// in a blob.
Uuid countingUuid()
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    return Uuid(bytes);
}

TEST(DestructionRequests, BlockRequestIsSeventyFiveBytesInFieldOrder)
{
    BlockDestructionRequest request;
    request.bodyId = 7;
    request.childShapeId = -1;
    request.regionMin = {-1, 2, 3};
    request.regionMax = {0, 3, 4};
    request.level = 1;
    request.force = 0;
    request.shapeUuid = countingUuid();
    request.position = {0.125f, 0.25f, 0.5f};
    request.direction = {1.0f, 0.0f, 0.0f};
    request.source = 1;
    const auto bytes = request.toBytes();
    ASSERT_EQ(bytes.size(), 75u);
    EXPECT_EQ(slice(bytes, 0, 8), (std::vector<std::uint8_t>{7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The region's minimum starts at byte 8 and its maximum at byte 20, each three 32-bit
    // integers; -1 becomes four 0xFF bytes.
    EXPECT_EQ(slice(bytes, 8, 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(slice(bytes, 20, 12), (std::vector<std::uint8_t>{0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(bytes[32], 1);
    EXPECT_EQ(bytes[33], 0);
    EXPECT_EQ(bytes[34], 0xA0);
    EXPECT_EQ(bytes[49], 0xAF);
    EXPECT_EQ(slice(bytes, 50, 12), floatBytes({0.125f, 0.25f, 0.5f}));
    EXPECT_EQ(slice(bytes, 62, 12), floatBytes({1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(bytes[74], 1);
}

TEST(DestructionRequests, ShapeRequestIsFiftyOneBytesInFieldOrder)
{
    ShapeDestructionRequest request;
    request.bodyId = 3;
    request.childShapeId = 9;
    request.level = 1;
    request.shapeUuid = countingUuid();
    request.position = {1.0f, 2.0f, 3.0f};
    request.direction = {0.0f, 0.0f, 1.0f};
    request.source = 1;
    const auto bytes = request.toBytes();
    // 24 bytes less than the block request, the size of the two region corners it lacks; the uuid
    // therefore starts at byte 10 instead of 34.
    ASSERT_EQ(bytes.size(), 51u);
    EXPECT_EQ(slice(bytes, 0, 10), (std::vector<std::uint8_t>{3, 0, 0, 0, 9, 0, 0, 0, 1, 0}));
    EXPECT_EQ(bytes[10], 0xA0);
    EXPECT_EQ(bytes[25], 0xAF);
    EXPECT_EQ(slice(bytes, 26, 12), floatBytes({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(slice(bytes, 38, 12), floatBytes({0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(bytes[50], 1);
}

}  // namespace
