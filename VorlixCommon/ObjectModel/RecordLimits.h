#pragma once
// Bounds on the sizes, positions and axes that records and content files may give. Every reader
// of a record or a shape definition checks them where it reads the value and refuses what lies
// outside, so nothing further on ever sees a value that no world could hold.
#include <cmath>
#include <cstdint>

#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

namespace recordlimits {

// A bordered world's borders stand 704 units from its centre on every side and its ceiling lower,
// so nothing built inside it spans more than 1408 units (5632 grid cells of 0.25) on any axis, and
// no cell of a creation lies farther than that from its body's origin.
constexpr std::int32_t kMaxGridExtent = 5632;
// The largest world, the overworld, has no borders: its terrain reaches 256 cells of 64 units from
// its centre along x (64 along y), and its spawn point lies 4048 units out. A body's origin never
// lies farther from the centre than that reach on any axis.
constexpr float kOverworldCellReach = 256.0f;
constexpr float kMaxWorldCoordinate = kOverworldCellReach * 64.0f;

// Every component from 1 to kMaxGridExtent.
constexpr bool isGridSizeInRange(const Vec3i& size)
{
    for (int i = 0; i < 3; ++i)
        if (size[i] < 1 || size[i] > kMaxGridExtent) return false;
    return true;
}

// Every component within kMaxGridExtent of the body's origin.
constexpr bool isGridPositionInRange(const Vec3i& position)
{
    for (int i = 0; i < 3; ++i)
        if (position[i] < -kMaxGridExtent || position[i] > kMaxGridExtent) return false;
    return true;
}

// Finite and within kMaxWorldCoordinate of the world's centre.
inline bool isWorldCoordinateInRange(float value)
{
    return std::isfinite(value) && value >= -kMaxWorldCoordinate && value <= kMaxWorldCoordinate;
}

// A rotation whose basis can be built: four finite values whose squares also sum to a finite
// value (the basis divides by that sum; a zero sum gives the identity).
inline bool isRotationUsable(const float (&q)[4])
{
    const float sum = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]) &&
           std::isfinite(sum);
}

// A removal or paint region spans at most this many cells on each axis: the tools' rectangles
// stop there, and a larger box from a client would have the server walk every cell of it.
constexpr std::int32_t kMaxRegionCells = 16;

// The corners in either order.
constexpr bool isRegionSizeInRange(const Vec3i& a, const Vec3i& b)
{
    for (int i = 0; i < 3; ++i) {
        const std::int64_t span = std::int64_t(a[i]) - std::int64_t(b[i]);
        if (span > kMaxRegionCells || span < -kMaxRegionCells) return false;
    }
    return true;
}

// Two unit axes along different grid axes, as a part's placement needs them.
constexpr bool arePlacementAxesValid(const Vec3i& zAxis, const Vec3i& xAxis)
{
    const std::int32_t z = Vec3i::toAxis(zAxis);
    const std::int32_t x = Vec3i::toAxis(xAxis);
    return z != 0 && x != 0 && z != x && z != -x;
}

}  // namespace recordlimits
