/*
 * Chooses one orientation from a set by number and, for a prop set, turns it into the frame of the
 * placement direction.
 */
#include "VorlixCommon/ObjectModel/Shapes/RotationSet.h"

Vec3i referenceAxisFor(const Vec3i& axis)
{
    if (axis == Vec3i(0, 0, 1) || axis == Vec3i(0, 0, -1))
        return Vec3i(1, 0, 0);
    return Vec3i(0, 0, -1);
}

Rotation selectRotation(const RotationSet& set, std::uint32_t number, const Vec3i& direction)
{
    if (set.rotations.empty())
        return Rotation{};
    const Rotation& r = set.rotations[number % static_cast<std::uint32_t>(set.rotations.size())];
    if (!set.prop)
        return r;
    const Vec3i xAxis = referenceAxisFor(direction);
    const Vec3i yAxis = direction.cross(xAxis);
    const Vec3i& zAxis = direction;
    // For direction (1, 0, 0) the frame is a = (0, 0, -1), d x a = (0, 1, 0), so up z becomes (1,
    // 0, 0) and east x becomes (0, 0, -1).
    auto express = [&](const Vec3i& v) { return xAxis * v.x + yAxis * v.y + zAxis * v.z; };
    return Rotation{express(r.up), express(r.east)};
}
