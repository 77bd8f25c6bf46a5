/*
 * Keeps a camera pose and derives the view matrix, projection matrix and screen rays from it on
 * demand. update() advances a flight begun by focusOn(), then applies mouse look and movement keys
 * if the cursor can be read. The mouse anchor is shared by all cameras, so resetAnchor() affects
 * every one of them.
 */
#include "editor/EditorCamera.h"

#include "TileEditorCommon/CameraPose.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace ordwright {

namespace {

constexpr float kPi = 3.14159265358979f;

// One anchor for every camera, kept across updates.
struct Anchor {
    bool set = false;
    int x = 0;
    int y = 0;
};
Anchor g_anchor;

}  // namespace

void EditorCamera::resetAnchor() { g_anchor = Anchor{}; }

EditorCamera::EditorCamera() { lookAt({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}); }

EditorCamera::EditorCamera(float fov, float width, float height, const glm::vec3& position)
    : m_fFov(fov), m_fWidth(width), m_fHeight(height), m_position(position)
{
    lookAt({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
}

void EditorCamera::lookAt(const glm::vec3& direction, const glm::vec3& up)
{
    tilebuilder::orientationAlong(direction, up, m_orientation);
}

void EditorCamera::focusOn(const glm::vec3& target, float radius)
{
    m_target = target;
    m_bFlying = true;
    const float s = std::sin(m_fFov * (m_fWidth / m_fHeight) * kPi / 180.0f);
    // With a field of view of 45 degrees, a square viewport and radius 10, the stop distance is 10
    // / 0.707, about 14.1. A sine near zero falls back to the radius.
    m_fStopDistance = std::fabs(s) > 1e-6f ? radius / s : radius;
    if (glm::length(target - m_position) > 1e-6f)
        lookAt(target - m_position, {0.0f, 0.0f, 1.0f});
}

glm::mat4 EditorCamera::viewMatrix() const { return tilebuilder::poseViewMatrix(m_orientation, m_position); }

glm::mat4 EditorCamera::projectionMatrix() const
{
    const float c = 1.0f / std::tan(m_fFov * kPi / 180.0f / 2.0f);
    glm::mat4 p(0.0f);
    p[0][0] = c / (m_fWidth / m_fHeight);
    p[1][1] = c;
    // Depth runs from 0 at the near plane to 1 at the far plane, looking along -z; screenRay()
    // relies on this range.
    p[2][2] = m_fFar / (m_fNear - m_fFar);
    p[2][3] = -1.0f;
    p[3][2] = m_fNear * m_fFar / (m_fNear - m_fFar);
    return p;
}

void EditorCamera::update(float dt, bool look)
{
    if (m_bFlying) {
        const glm::vec3 v = m_target - m_position;
        const float d = glm::length(v);
        // At the target (or a step past it) the flight is over instead of dividing by zero.
        const float step = 7.5f * d * dt;
        // The step is a share of the remaining distance, so the flight slows as it nears: 12% at
        // dt = 0.016, and the whole way from about dt = 0.133.
        if (d < 1e-6f || step >= d) {
            if (d >= 1e-6f && step >= d)
                m_position = m_target;
            m_bFlying = false;
        } else {
            m_position += (v / d) * step;
            if (glm::length(m_target - m_position) < m_fStopDistance)
                m_bFlying = false;
        }
    }
    int x = 0, y = 0;
    if (!m_cursor.read || !m_cursor.read(x, y))
        return;
    if (!g_anchor.set)
        g_anchor = {true, x, y};
    if (!look) {
        // The anchor follows the pointer while look is off, so the view does not jump when look
        // begins.
        g_anchor = {true, x, y};
        return;
    }
    const float dx = float(g_anchor.x - x) * 0.002f;
    const float dy = float(g_anchor.y - y) * 0.002f;
    // Without a way to put the pointer back, the anchor follows it: each update turns by the
    // motion since the last one.
    if (m_cursor.warp)
        m_cursor.warp(g_anchor.x, g_anchor.y);
    else
        g_anchor = {true, x, y};
    // Yaw turns about the world's z axis (left factor) and pitch about the camera's own x axis
    // (right factor), which keeps roll from building up. 100 pixels turn by 0.2 radians.
    m_orientation = glm::angleAxis(dx, glm::vec3(0.0f, 0.0f, 1.0f)) * m_orientation;
    m_orientation = glm::normalize(m_orientation * glm::angleAxis(dy, glm::vec3(1.0f, 0.0f, 0.0f)));

    auto held = [this](int action) { return m_cursor.isDown && m_cursor.isDown(action); };
    const float speed = held(0) ? 80.0f : 20.0f;
    const tilebuilder::FlyKeys keys{held(1), held(2), held(3), held(4), held(5), held(6)};
    m_position += tilebuilder::flyDisplacement(m_orientation, keys, dt * speed);
}

glm::vec3 EditorCamera::screenRay(float sx, float sy) const
{
    // Window y counts from the bottom, so sy is flipped; depth 0 picks the point on the near
    // plane.
    const glm::vec3 window(m_fWidth * sx, (1.0f - sy) * m_fHeight, 0.0f);
    const glm::vec3 point = glm::unProjectZO(window, viewMatrix(), projectionMatrix(),
                                             glm::vec4(0.0f, 0.0f, m_fWidth, m_fHeight));
    return glm::normalize(point - m_position);
}

}  // namespace ordwright
