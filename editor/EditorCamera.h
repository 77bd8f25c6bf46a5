#pragma once
// The editor's free camera: position, orientation and a perspective projection, steered by
// mouse look and six movement keys while the look button is held, able to fly towards a target
// and to turn a screen point into a world ray. z is up.
#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace ordwright {

class EditorCamera {
public:
    // The cursor in client pixels; false when it cannot be read. `warp` puts it back.
    struct CursorAccess {
        std::function<bool(int& x, int& y)> read;
        std::function<void(int x, int y)> warp;
        // Whether a key-binding action is held (actions 0 to 6 move the camera).
        std::function<bool(int action)> isDown;
    };

    EditorCamera();
    EditorCamera(float fov, float width, float height, const glm::vec3& position);

    void setCursorAccess(CursorAccess access) { m_cursor = std::move(access); }
    void lookAt(const glm::vec3& direction, const glm::vec3& up);
    void focusOn(const glm::vec3& target, float radius);
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;
    void update(float dt, bool look);
    // The unit direction of the ray from the camera through (sx, sy), fractions of the viewport
    // from the top left.
    glm::vec3 screenRay(float sx, float sy) const;

    void setViewport(float width, float height)
    {
        m_fWidth = width;
        m_fHeight = height;
    }
    float width() const { return m_fWidth; }
    float height() const { return m_fHeight; }
    float fov() const { return m_fFov; }
    float nearPlane() const { return m_fNear; }
    float farPlane() const { return m_fFar; }
    const glm::vec3& position() const { return m_position; }
    void setPosition(const glm::vec3& position) { m_position = position; }
    const glm::quat& orientation() const { return m_orientation; }
    bool isFlying() const { return m_bFlying; }
    // Forgets the mouse-look anchor, as on the first update.
    static void resetAnchor();

private:
    float m_fFov = 45.0f;
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
    float m_fNear = 0.1f;
    float m_fFar = 1500.0f;
    glm::quat m_orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_position{0.0f};
    glm::vec3 m_target{0.0f};
    float m_fStopDistance = 0.0f;
    bool m_bFlying = false;
    CursorAccess m_cursor;
};

}  // namespace ordwright
