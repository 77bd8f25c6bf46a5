/*
 * Turns, moves and flies the view, and derives the matrices and the pick ray from the one
 * orientation and position. The projection and the framing distances need the field of view and
 * window size, so setup comes first. Each update advances a running flight, then applies mouse
 * look, then the movement keys, which work only while the look action is down.
 */
#include "TileEditorCommon/EditorCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "TileEditorCommon/CameraPose.h"
#include "TileEditorCommon/EditorInput.h"
#include "VorlixCommon/renderer/Projection.h"

namespace tilebuilder {

namespace {
// Shared by all cameras: the anchor follows the pointer until a look starts, then stays fixed.
bool g_anchorSet = false;
int g_anchorX = 0, g_anchorY = 0;
}  // namespace

void EditorCamera::setup(const glm::vec3& p, float fieldOfView, float w, float h)
{
    position = p;
    fov = fieldOfView;
    width = w;
    height = h;
    nearPlane = 0.1f;
    farPlane = 1500.0f;
    stopDistance = 0.0f;
    flying = false;
    lookAlong({0, 1, 0}, {0, 0, 1});
}

void EditorCamera::lookAlong(const glm::vec3& direction, const glm::vec3& up)
{
    orientationAlong(direction, up, orientation);
}

float EditorCamera::framingAngle() const
{
    const float aspect = height > 0.0f ? width / height : 1.0f;
    // Widens the vertical half-angle by the aspect: a 90 degree fov at aspect 2 gives atan(2),
    // about 63 degrees.
    const float half = std::atan(std::tan(fov * 0.5f * 0.017453292f) * aspect);
    return std::min(half, 1.5533430f);  // 89 degrees
}

void EditorCamera::flyTo(const glm::vec3& t, float radius)
{
    target = t;
    flying = true;
    // At this distance a sphere of the radius just touches the view's sides: radius 10 at 45
    // degrees stops at about 14.1.
    stopDistance = radius / std::sin(framingAngle());
    lookAlong(t - position, {0, 0, 1});
}

void EditorCamera::frame(const glm::vec3& center)
{
    const float r = std::max(center.x, center.y) * 0.70710677f;
    const float d = (r / std::sin(framingAngle())) * 0.70710677f;
    // This is the centre minus the position set on the next line.
    lookAlong({center.x + 0.5f * d, center.y + 0.5f * d, center.z - 2.0f * d}, {0, 0, 1});
    position = {-0.5f * d, -0.5f * d, 2.0f * d};
}

void EditorCamera::update(float dt, const EditorInput& input, CursorSource* cursor)
{
    if (flying) {
        const glm::vec3 v = target - position;
        // Covers a share of the remaining way, 12 percent at dt 0.016, so the flight slows as it
        // nears.
        position += v * 7.5f * dt;
        if (glm::length(target - position) < stopDistance) flying = false;
    }
    int x = 0, y = 0;
    if (cursor == nullptr || !cursor->getCursor(x, y)) return;
    if (!g_anchorSet) {
        g_anchorSet = true;
        g_anchorX = x;
        g_anchorY = y;
    }
    if (!input.isActionDown(Action_Look)) {
        g_anchorX = x;
        g_anchorY = y;
        return;
    }
    const float dx = float(g_anchorX - x), dy = float(g_anchorY - y);
    // Without the warp, the same offset would turn the view again next frame.
    cursor->warpCursor(g_anchorX, g_anchorY);
    // Yaw multiplies on the left, about world Z, and pitch on the right, about local X, which
    // keeps the horizon level.
    orientation = glm::angleAxis(dx * 0.002f, glm::vec3(0, 0, 1)) * orientation;
    const glm::quat& q = orientation;
    // Pitch 0 looks straight down, half pi level and pi straight up; the clamp stops the view from
    // tipping over.
    const float pitch = std::atan2(2.0f * (q.x * q.w + q.y * q.z), q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z);
    const float wanted = std::clamp(pitch + dy * 0.002f, 0.0f, 3.1415925f);
    orientation = orientation * glm::angleAxis(wanted - pitch, glm::vec3(1, 0, 0));
    const float length = glm::length(orientation);
    orientation = length > 0.0f ? orientation / length : glm::quat(1, 0, 0, 0);

    const float speed = input.isActionDown(Action_Fast) ? 80.0f : 20.0f;
    const FlyKeys keys{input.isActionDown(Action_Forward), input.isActionDown(Action_Backward),
                       input.isActionDown(Action_Left),    input.isActionDown(Action_Right),
                       input.isActionDown(Action_Up),      input.isActionDown(Action_Down)};
    position += flyDisplacement(orientation, keys, speed * dt);
}

glm::mat4 EditorCamera::getViewMatrix() const { return poseViewMatrix(orientation, position); }

glm::mat4 EditorCamera::getProjectionMatrix() const
{
    return rend::makePerspectiveMatrix(farPlane, nearPlane, fov, width, height);
}

glm::vec3 EditorCamera::getPickDirection(float mouseX, float mouseY) const
{
    // The point under the cursor on the far plane, back in world space.
    const glm::mat4 inverse = glm::inverse(getProjectionMatrix() * getViewMatrix());
    // Takes window fractions from the top left: (0, 0) becomes (-1, 1).
    const float ndcX = mouseX * 2.0f - 1.0f, ndcY = 1.0f - mouseY * 2.0f;
    // The projection keeps depth reversed: the far plane is at depth 0.
    glm::vec4 world = inverse * glm::vec4(ndcX, ndcY, 0.0f, 1.0f);
    if (std::fabs(world.w) < 1e-12f) world = inverse * glm::vec4(ndcX, ndcY, 0.5f, 1.0f);
    const glm::vec3 point = glm::vec3(world) / world.w;
    return glm::normalize(point - position);
}

}  // namespace tilebuilder
