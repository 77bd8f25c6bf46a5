/*
 * Grows and converts axis-aligned boxes, and extracts a quaternion from a rotation matrix.
 */
#include "VorlixCommon/renderer/RenderableDefinition.h"

#include <algorithm>
#include <cmath>

void MinMaxBox::merge(const Vec3f& point)
{
    min = {std::min(min.x, point.x), std::min(min.y, point.y), std::min(min.z, point.z)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y), std::max(max.z, point.z)};
}

void MinMaxBox::merge(const MinMaxBox& other)
{
    // An empty box has no meaningful corners, so merging them would distort this one.
    if (other.isEmpty())
        return;
    merge(other.min);
    merge(other.max);
}

MinMaxBox MinMaxBox::fromBounds(const float bounds[6])
{
    MinMaxBox box;
    box.min = {bounds[0], bounds[1], bounds[2]};
    box.max = {bounds[3], bounds[4], bounds[5]};
    return box;
}

void MinMaxBox::toBounds(float bounds[6]) const
{
    bounds[0] = min.x;
    bounds[1] = min.y;
    bounds[2] = min.z;
    bounds[3] = max.x;
    bounds[4] = max.y;
    bounds[5] = max.z;
}

// Reads only the upper 3x3 part, which must be a pure rotation; scale would distort the result.
glm::quat& quatFromMat4Out(glm::quat& out, const glm::mat4& m)
{
    // element(r, c) is row r, column c; glm stores columns.
    const auto element = [&m](int r, int c) { return m[c][r]; };
    float q[4];
    const float trace = element(0, 0) + element(1, 1) + element(2, 2);
    // A positive trace means w is large enough to divide by: identity has trace 3, s = 2 and w =
    // 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        s = 0.5f / s;
        q[0] = (element(2, 1) - element(1, 2)) * s;
        q[1] = (element(0, 2) - element(2, 0)) * s;
        q[2] = (element(1, 0) - element(0, 1)) * s;
    } else {
        // Otherwise the largest diagonal element picks the axis, which keeps the square root away
        // from zero. A half turn about x has diagonal 1, -1, -1, so i = 0, s = 2 and x = 1, with
        // the rest 0.
        const int i = element(0, 0) < element(1, 1) ? (element(1, 1) < element(2, 2) ? 2 : 1)
                                                    : (element(0, 0) < element(2, 2) ? 2 : 0);
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        float s = std::sqrt(element(i, i) - element(j, j) - element(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q[3] = (element(k, j) - element(j, k)) * s;
        q[j] = (element(j, i) + element(i, j)) * s;
        q[k] = (element(k, i) + element(i, k)) * s;
    }
    out.x = q[0];
    out.y = q[1];
    out.z = q[2];
    out.w = q[3];
    return out;
}
