#pragma once
// How the tile editor composes placements and turns rotations into the Euler degrees its windows
// show: yaw about Z, then pitch about Y, then roll about X (q = qz(yaw) qy(pitch) qx(roll)).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/renderer/Transform.h"

namespace tilebuilder {

// The shared Transform keeps its pivot in m_extra and its direction in m_skewDirection.
inline const glm::vec3& pivotOf(const Transform& t) { return t.m_extra; }
inline void setPivot(Transform& t, const glm::vec3& pivot) { t.m_extra = pivot; }

// Places what b places and then moves it by a, a's rotation and scale acting about a's pivot.
Transform placementTransform(const Transform& a, const Transform& b);
// Undoes t's position, rotation and uniform scale (pivot and direction at their defaults); a zero
// scale component inverts to zero.
Transform inverseTransform(const Transform& t);
Transform makeTransform(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);

// (roll, pitch, yaw) in degrees.
glm::vec3 eulerDegreesFromQuat(const glm::quat& q);
glm::quat quatFromEulerDegrees(const glm::vec3& degrees);

}  // namespace tilebuilder
