#pragma once
// The pose arithmetic both editors' free cameras share: an orientation that looks along a
// direction (local -Z forward, local +Y up), the view matrix of a pose, and one frame of flight
// with the six movement keys.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tilebuilder {

// Which movement keys are held, in this order.
struct FlyKeys {
    bool forward = false, backward = false, left = false, right = false, up = false, down = false;
};

// False, with `orientation` untouched, when the direction has no length.
bool orientationAlong(const glm::vec3& direction, const glm::vec3& up, glm::quat& orientation);
glm::mat4 poseViewMatrix(const glm::quat& orientation, const glm::vec3& position);
// How far the held keys move the camera in one frame of `step` world units.
glm::vec3 flyDisplacement(const glm::quat& orientation, const FlyKeys& keys, float step);

}  // namespace tilebuilder
