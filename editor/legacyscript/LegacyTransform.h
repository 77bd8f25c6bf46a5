#pragma once
// A point carried by a world transform: turned by its rotation, then moved by its translation.
#include <array>

#include "editor/legacyscript/LegacySession.h"

inline std::array<float, 3> transformPoint(const LegacyTransform& transform, const std::array<float, 3>& point)
{
    const auto& q = transform.rotation;  // x, y, z, w
    // v + 2w (q x v) + 2 q x (q x v)
    const float tx = 2.0f * (q[1] * point[2] - q[2] * point[1]);
    const float ty = 2.0f * (q[2] * point[0] - q[0] * point[2]);
    const float tz = 2.0f * (q[0] * point[1] - q[1] * point[0]);
    return {point[0] + q[3] * tx + (q[1] * tz - q[2] * ty) + transform.translation[0],
            point[1] + q[3] * ty + (q[2] * tx - q[0] * tz) + transform.translation[1],
            point[2] + q[3] * tz + (q[0] * ty - q[1] * tx) + transform.translation[2]};
}
