#pragma once
// Projection matrices of the reversed depth range: the near plane maps to depth 1, the far plane
// to depth 0 (clip depth runs 0..1, GREATER is nearer). Right-handed view space, looking down -z.
#include <glm/mat4x4.hpp>

namespace rend {

// Vertical field of view in degrees; the aspect is width / height.
glm::mat4 makePerspectiveMatrix(float farPlane, float nearPlane, float fieldOfViewDegrees, float width, float height);
glm::mat4 makeOrthographicMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane);

}  // namespace rend
