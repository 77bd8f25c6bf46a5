/*
 * Builds camera orientations and view matrices, and turns held keys into movement along the
 * camera's own axes.
 */
#include "TileEditorCommon/CameraPose.h"

#include <glm/geometric.hpp>

namespace tilebuilder {

bool orientationAlong(const glm::vec3& direction, const glm::vec3& up, glm::quat& orientation)
{
    const float length = glm::length(direction);
    // Written as a negation so that a NaN length is refused too.
    if (!(length > 0.0f)) return false;
    const glm::vec3 forward = direction / length;
    glm::vec3 right = glm::cross(forward, up);
    // Looking straight along `up` leaves no right-hand side: any horizontal one serves.
    if (glm::length(right) < 1e-6f) right = glm::vec3(1, 0, 0);
    // The cross product shrinks as the direction nears up, so it needs normalising before use as
    // an axis.
    right = glm::normalize(right);
    const glm::vec3 cameraUp = glm::normalize(glm::cross(right, forward));
    // Columns: local X = right, local Y = up, local Z = back.
    orientation = glm::normalize(glm::quat_cast(glm::mat3(right, cameraUp, -forward)));
    return true;
}

// The pose maps camera to world, and a view needs the inverse: unrotated at (0, 0, 5), the world
// origin lands at z = -5.
glm::mat4 poseViewMatrix(const glm::quat& orientation, const glm::vec3& position)
{
    glm::mat4 world = glm::mat4_cast(orientation);
    world[3] = glm::vec4(position, 1.0f);
    return glm::inverse(world);
}

glm::vec3 flyDisplacement(const glm::quat& orientation, const FlyKeys& keys, float step)
{
    const glm::mat3 axes = glm::mat3_cast(orientation);
    const glm::vec3 right = axes[0], up = axes[1], back = axes[2];
    // Opposite keys cancel; forward and right together move about 1.41 steps.
    glm::vec3 move(0.0f);
    if (keys.forward) move -= back;
    if (keys.backward) move += back;
    if (keys.left) move -= right;
    if (keys.right) move += right;
    if (keys.up) move += up;
    if (keys.down) move -= up;
    return move * step;
}

}  // namespace tilebuilder
