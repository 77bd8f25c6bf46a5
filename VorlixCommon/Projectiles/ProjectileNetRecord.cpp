/*
 * Packs a fire record into its wire bytes and reads it back. Both directions repeat the same fixed
 * offsets, so a changed field must move in both at once.
 */
#include "VorlixCommon/Projectiles/ProjectileNetRecord.h"

#include "VorlixCommon/Projectiles/LittleEndianFields.h"

using namespace packedfields;

std::array<std::uint8_t, ProjectileNetRecord::kSize> ProjectileNetRecord::toBytes() const
{
    std::array<std::uint8_t, kSize> bytes{};
    // The fields follow each other without padding: 2 + 1 + 4 + three vectors of 12 + 4 = 47.
    putU16(bytes, 0, definitionIndex);
    bytes[2] = ownerKind;
    putU32(bytes, 3, ownerId);
    putVec3(bytes, 7, position);
    putVec3(bytes, 19, velocity);
    putVec3(bytes, 31, visualStart);
    putU32(bytes, 43, tick);
    return bytes;
}

std::optional<ProjectileNetRecord> ProjectileNetRecord::fromBytes(std::span<const std::uint8_t> bytes)
{
    // Checked first, because the reads below use fixed offsets up to byte 46.
    if (bytes.size() != kSize) return std::nullopt;
    ProjectileNetRecord record;
    record.definitionIndex = getU16(bytes, 0);
    record.ownerKind = bytes[2];
    record.ownerId = getU32(bytes, 3);
    record.position = getVec3(bytes, 7);
    record.velocity = getVec3(bytes, 19);
    record.visualStart = getVec3(bytes, 31);
    record.tick = getU32(bytes, 43);
    return record;
}
