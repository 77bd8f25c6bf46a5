/*
 * Composes and inverts placements and converts rotations between quaternions and Euler degrees.
 * Both transform operations build their result through makeTransform, so a pivot is used in the
 * arithmetic but not carried into the result.
 */
#include "TileEditorCommon/Placement.h"

#include <algorithm>
#include <cmath>

namespace tilebuilder {

Transform makeTransform(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale)
{
    Transform t;
    t.setPosition(position);
    t.setRotation(rotation);
    t.setScale(scale);
    return t;
}

Transform placementTransform(const Transform& a, const Transform& b)
{
    const glm::vec3 pivot = pivotOf(a);
    // With a's pivot at x = 1, scale 2, no rotation and position 0, b at x = 3 lands at 1 + 2 * (3
    // - 1) = 5.
    return makeTransform(a.m_position + pivot + a.m_rotation * (a.m_scale * (b.m_position - pivot)),
                         a.m_rotation * b.m_rotation, a.m_scale * b.m_scale);
}

Transform inverseTransform(const Transform& t)
{
    const float lengthSquared = glm::dot(t.m_rotation, t.m_rotation);
    // Dividing by the squared length inverts quaternions that are not of unit length as well; a
    // zero one gives the identity instead of a division by zero.
    const glm::quat rotation = lengthSquared > 0.0f ? glm::conjugate(t.m_rotation) / lengthSquared : glm::quat(1, 0, 0, 0);
    const auto invert = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    const glm::vec3 scale(invert(t.m_scale.x), invert(t.m_scale.y), invert(t.m_scale.z));
    return makeTransform(scale * (rotation * -t.m_position), rotation, scale);
}

glm::vec3 eulerDegreesFromQuat(const glm::quat& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float roll = std::atan2(2.0f * (y * z + x * w), w * w - x * x - y * y + z * z);
    // Rounding can push the sine just past 1 near a pitch of 90 degrees, where asin would return
    // NaN.
    const float pitch = std::asin(std::clamp(-2.0f * (x * z - y * w), -1.0f, 1.0f));
    const float yaw = std::atan2(2.0f * (x * y + z * w), x * x + w * w - y * y - z * z);
    return glm::vec3(roll, pitch, yaw) * 57.29578f;
}

glm::quat quatFromEulerDegrees(const glm::vec3& degrees)
{
    // Quaternions take half angles: a yaw of 90 alone gives w and z of about 0.7071 and x and y of
    // 0.
    const glm::vec3 half = degrees * 0.0174532924f * 0.5f;
    const float sr = std::sin(half.x), cr = std::cos(half.x);
    const float sp = std::sin(half.y), cp = std::cos(half.y);
    const float sy = std::sin(half.z), cy = std::cos(half.z);
    return glm::quat(cr * cp * cy + sr * sp * sy,  // w
                     sr * cp * cy - cr * sp * sy,  // x
                     cr * sp * cy + sr * cp * sy,  // y
                     cr * cp * sy - sr * sp * cy);  // z
}

}  // namespace tilebuilder
