#pragma once
// The orientations in which a shape may be placed.
#include <vector>

#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

struct Rotation {
    // The shape's z axis.
    Vec3i up{0, 0, 1};
    // The shape's x axis.
    Vec3i east{1, 0, 0};

    friend constexpr bool operator==(const Rotation&, const Rotation&) = default;
};

struct RotationSet {
    // Rotations of a prop set are re-expressed relative to the placement direction.
    bool prop = false;
    std::vector<Rotation> rotations;
};

// Second reference direction of a prop set's frame: x when the axis is +-z, otherwise -z.
Vec3i referenceAxisFor(const Vec3i& axis);

// Picks rotation (number mod count) of the set; a prop set's axes are expressed in the frame
// (a, d x a, d) with a = referenceAxisFor(d). A set without rotations gives up z, east x.
Rotation selectRotation(const RotationSet& set, std::uint32_t number, const Vec3i& direction);
