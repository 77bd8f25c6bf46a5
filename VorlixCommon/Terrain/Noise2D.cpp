/*
 * Turns lattice points and a seed into repeatable numbers. The hash feeds y, x and the seed
 * through mixHash32 in turn, while sample numbers the four corners around a position, takes a
 * latticeValue for each and blends them. The integer mixing is unsigned because signed overflow
 * would be undefined.
 */
#include "VorlixCommon/Terrain/Noise2D.h"

#include <cmath>

namespace terrain {

namespace {

// Arithmetic shift of the value's bits read as signed, back as unsigned bits.
std::uint32_t shiftRightSigned(std::uint32_t value, int bits)
{
    return std::uint32_t(std::int32_t(value) >> bits);
}

float smoothMix(float a, float b, float t)
{
    // At t = 0.25 this weight is 0.15625. Its slope is zero at 0 and 1, so neighbouring cells meet
    // without a crease.
    const float s = 3.0f * t * t - 2.0f * t * t * t;
    return a * (1.0f - s) + b * s;
}

}  // namespace

std::int32_t mixHash32(std::int32_t a)
{
    std::uint32_t u = std::uint32_t(a);
    u = (u << 15) + ~u;
    u ^= shiftRightSigned(u, 12);
    u *= 5u;
    u ^= shiftRightSigned(u, 4);
    u *= 2057u;
    u ^= shiftRightSigned(u, 16);
    return std::int32_t(u);
}

float latticeValue(std::int32_t value)
{
    std::uint32_t n = std::uint32_t(value);
    n = (n << 13) ^ n;
    // The mask leaves 0 to 2^31 - 1. For n = 0, m is 1376312589 and the result about -0.2818.
    const std::uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return float(1.0 - double(m) / 1073741824.0);
}

std::int32_t Noise2D::hash(std::int32_t x, std::int32_t y) const
{
    const std::uint32_t inner = std::uint32_t(mixHash32(y)) + std::uint32_t(x);
    const std::uint32_t outer = std::uint32_t(mixHash32(std::int32_t(inner))) + std::uint32_t(seed);
    return mixHash32(std::int32_t(outer));
}

float Noise2D::sample(float x, float y) const
{
    // Floor, not truncation: -0.25 belongs to cell -1 with fraction 0.75.
    const float floorX = std::floor(x), floorY = std::floor(y);
    const std::int32_t ix = std::int32_t(floorX), iy = std::int32_t(floorY);
    const float fx = x - floorX, fy = y - floorY;
    // Offsetting by 2^30 keeps the lattice index of small negative positions positive.
    const std::uint32_t offset = (1u << 30) + std::uint32_t(seed);
    // One step in y adds 57 to the index, hence the corners at 1, 57 and 58.
    const std::uint32_t base = (std::uint32_t(ix) + offset) + 57u * (std::uint32_t(iy) + offset);
    const float v00 = latticeValue(std::int32_t(base));
    const float v10 = latticeValue(std::int32_t(base + 1u));
    const float v01 = latticeValue(std::int32_t(base + 57u));
    const float v11 = latticeValue(std::int32_t(base + 58u));
    return smoothMix(smoothMix(v00, v10, fx), smoothMix(v01, v11, fx), fy);
}

}  // namespace terrain
