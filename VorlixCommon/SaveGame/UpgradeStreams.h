#pragma once
// Small helpers of the upgrade steps: each step reads a payload in its old layout from one
// stream and writes the new layout into another.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "VorlixCommon/Network/BitStream.h"

namespace upgrade {

template <typename T>
T take(BitStream& in)
{
    T value{};
    (void)in.read(value);
    return value;
}

inline void copyBits(BitStream& in, BitStream& out, std::size_t bits)
{
    if (!out.writeFrom(in, bits)) out.writeFrom(in, in.getNumberOfUnreadBits());
}
inline void copyBytes(BitStream& in, BitStream& out, std::size_t bytes) { copyBits(in, out, bytes * 8); }
inline void copyRest(BitStream& in, BitStream& out) { out.writeFrom(in, in.getNumberOfUnreadBits()); }

// A 12-byte unit of three 32-bit integers, in memory order.
struct Vec3Unit {
    std::int32_t v[3] = {0, 0, 0};
};
inline Vec3Unit takeVec3(BitStream& in)
{
    Vec3Unit unit;
    (void)in.readCompound(unit.v, 3);
    return unit;
}
inline void put(BitStream& out, const Vec3Unit& unit) { out.writeCompound(unit.v, 3); }

// 1, 2, 3 for +X, +Y, +Z, negative for the opposite directions, 0 for anything else.
inline std::int32_t axisCode(const Vec3Unit& axis)
{
    const std::int32_t x = axis.v[0], y = axis.v[1], z = axis.v[2];
    if (y == 0 && z == 0 && (x == 1 || x == -1)) return x;
    if (x == 0 && z == 0 && (y == 1 || y == -1)) return 2 * y;
    if (x == 0 && y == 0 && (z == 1 || z == -1)) return 3 * z;
    return 0;
}
inline std::uint8_t rotationByte(std::int32_t first, std::int32_t second)
{
    return static_cast<std::uint8_t>(((second + 4) << 4) | (first + 4));
}

// The payload becomes what was written.
inline void replace(BitStream& payload, BitStream& written)
{
    written.resetReadPointer();
    payload = std::move(written);
}

}  // namespace upgrade
