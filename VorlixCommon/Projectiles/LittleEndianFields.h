#pragma once
// Packed little-endian fields of the fixed records projectiles exchange and queue. Each field is
// written at its byte offset, so the record's bytes never depend on how the compiler lays out a
// struct.
#include <cstdint>
#include <cstring>
#include <span>

#include <LinearMath/btVector3.h>

namespace packedfields {

inline void putU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t getU32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

inline void putU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t getU16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline void putF32(std::span<std::uint8_t> bytes, std::size_t offset, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(bytes, offset, bits);
}

inline float getF32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    const std::uint32_t bits = getU32(bytes, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void putVec3(std::span<std::uint8_t> bytes, std::size_t offset, const btVector3& value)
{
    putF32(bytes, offset, value.x());
    putF32(bytes, offset + 4, value.y());
    putF32(bytes, offset + 8, value.z());
}

inline btVector3 getVec3(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return {getF32(bytes, offset), getF32(bytes, offset + 4), getF32(bytes, offset + 8)};
}

}  // namespace packedfields
