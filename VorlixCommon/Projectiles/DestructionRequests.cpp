/*
 * Writes the two destruction requests field by field at fixed offsets. A reader must use the same
 * offsets, so moving or resizing a field shifts all that follow it and changes kSize.
 */
#include "VorlixCommon/Projectiles/DestructionRequests.h"

#include <algorithm>

#include "VorlixCommon/Projectiles/LittleEndianFields.h"

using namespace packedfields;

namespace {
void putVec3i(std::span<std::uint8_t> bytes, std::size_t offset, const Vec3i& value)
{
    // The cast keeps the two's complement bits: -1 becomes four bytes of 0xFF.
    putU32(bytes, offset, static_cast<std::uint32_t>(value.x));
    putU32(bytes, offset + 4, static_cast<std::uint32_t>(value.y));
    putU32(bytes, offset + 8, static_cast<std::uint32_t>(value.z));
}
}  // namespace

std::array<std::uint8_t, BlockDestructionRequest::kSize> BlockDestructionRequest::toBytes() const
{
    std::array<std::uint8_t, kSize> bytes{};
    putU32(bytes, 0, static_cast<std::uint32_t>(bodyId));
    putU32(bytes, 4, static_cast<std::uint32_t>(childShapeId));
    putVec3i(bytes, 8, regionMin);
    putVec3i(bytes, 20, regionMax);
    // Each offset is the previous one plus its size: regionMax at 20 takes 12 bytes, so level is
    // at 32; source at 74 ends the 75 bytes.
    bytes[32] = level;
    bytes[33] = force;
    std::copy(shapeUuid.bytes().begin(), shapeUuid.bytes().end(), bytes.begin() + 34);
    putVec3(bytes, 50, position);
    putVec3(bytes, 62, direction);
    bytes[74] = source;
    return bytes;
}

std::array<std::uint8_t, ShapeDestructionRequest::kSize> ShapeDestructionRequest::toBytes() const
{
    std::array<std::uint8_t, kSize> bytes{};
    putU32(bytes, 0, static_cast<std::uint32_t>(bodyId));
    putU32(bytes, 4, static_cast<std::uint32_t>(childShapeId));
    bytes[8] = level;
    bytes[9] = force;
    // The uuid takes 16 bytes, 10 to 25, so position starts at 26.
    std::copy(shapeUuid.bytes().begin(), shapeUuid.bytes().end(), bytes.begin() + 10);
    putVec3(bytes, 26, position);
    putVec3(bytes, 38, direction);
    bytes[50] = source;
    return bytes;
}
