#pragma once
// The tile editor's free-flying camera: flies with the movement actions while the look button is
// held, turns with the mouse, flies smoothly to a target and frames a whole tile. It looks along
// its local -Z with local +Y up.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tilebuilder {

class EditorInput;

// Where the pointer is, in window pixels; false when it cannot be told.
class CursorSource {
public:
    virtual ~CursorSource() = default;
    virtual bool getCursor(int& x, int& y) = 0;
    // Puts the pointer back where a look started, so it stays put while the view turns.
    virtual void warpCursor(int x, int y) = 0;
};

class EditorCamera {
public:
    void setup(const glm::vec3& position, float fov, float width, float height);
    void lookAlong(const glm::vec3& direction, const glm::vec3& up);
    void flyTo(const glm::vec3& target, float radius);
    // Stands off the tile's corner at the origin, high above it, looking at the centre.
    void frame(const glm::vec3& center);
    void update(float dt, const EditorInput& input, CursorSource* cursor);

    glm::mat4 getViewMatrix() const;
    glm::mat4 getProjectionMatrix() const;
    glm::vec3 getPickDirection(float mouseX, float mouseY) const;
    // The horizontal half-angle of the view, kept below a right angle: the fly-to and framing
    // distances divide by its sine, which must stay positive on wide screens.
    float framingAngle() const;

    float fov = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float nearPlane = 0.1f;
    float farPlane = 1500.0f;
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    float stopDistance = 0.0f;
    bool flying = false;
};

}  // namespace tilebuilder
