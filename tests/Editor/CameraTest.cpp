// The editor camera: mouse look, movement keys, the projection's entries, screen rays and flights.
#include <cmath>

#include <gtest/gtest.h>

#include "editor/EditorCamera.h"
#include "editor/KeyBindingTable.h"

using namespace ordwright;

namespace {

// Stands in for the real pointer and keyboard. The three callbacks from access() keep a pointer to
// this object, so a test can change x, y or held between updates and the camera reads the new
// values, and a pointer move made by the camera shows up in x and y.
struct Mouse {
    int x = 600, y = 300;
    std::set<int> held;
    EditorCamera::CursorAccess access()
    {
        return {[this](int& cx, int& cy) {
                    cx = x;
                    cy = y;
                    return true;
                },
                [this](int ax, int ay) {
                    x = ax;
                    y = ay;
                },
                [this](int action) { return held.count(action) != 0; }};
    }
};

// The camera looks down its local negative Z, so the view direction is the third column of the
// rotation with its sign turned.
glm::vec3 forward(const EditorCamera& camera) { return -glm::mat3_cast(camera.orientation())[2]; }

}  // namespace

TEST(EditorCamera, FiveHundredPixelsOfLookTurnOneRadianAboutUp)
{
    // The anchor is shared by all cameras, so one left by an earlier test would count as pointer
    // travel here.
    EditorCamera::resetAnchor();
    EditorCamera camera(45.0f, 1280.0f, 720.0f, glm::vec3(0.0f));
    Mouse mouse;
    camera.setCursorAccess(mouse.access());
    camera.update(0.0f, false);
    mouse.x -= 500;
    // Without look nothing turns and the keys do not move.
    mouse.held = {MoveForward};
    camera.update(0.1f, false);
    EXPECT_NEAR(glm::length(forward(camera) - glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(camera.position(), glm::vec3(0.0f));
    // Back to 600 with look off, so that the next 500 pixels are measured from there. Moving left
    // turns the view counter-clockwise: from (0, 1) to (-sin 1, cos 1), about (-0.84, 0.54).
    mouse.x += 500;
    camera.update(0.0f, false);
    mouse.x -= 500;
    mouse.held.clear();
    camera.update(0.0f, true);
    EXPECT_NEAR(forward(camera).x, -std::sin(1.0f), 1e-5f);
    EXPECT_NEAR(forward(camera).y, std::cos(1.0f), 1e-5f);
    EXPECT_EQ(mouse.x, 600) << "the pointer goes back to the anchor";
}

TEST(EditorCamera, MovementKeysWhileLookingAtTwentyOrEightyUnitsASecond)
{
    EditorCamera::resetAnchor();
    EditorCamera camera(45.0f, 1280.0f, 720.0f, glm::vec3(0.0f));
    Mouse mouse;
    camera.setCursorAccess(mouse.access());
    mouse.held = {MoveForward};
    camera.update(0.5f, true);
    // Half a second at 20 units is 10 along the starting view direction, +Y. The full 10 also
    // shows that the first looking update after the reset did not turn the view.
    EXPECT_NEAR(camera.position().y, 10.0f, 1e-4f);
    mouse.held = {MoveUp, FastMove};
    camera.update(0.5f, true);
    EXPECT_NEAR(camera.position().z, 40.0f, 1e-4f);
}

TEST(EditorCamera, ProjectionEntriesAndTheCentreRay)
{
    EditorCamera camera(45.0f, 1280.0f, 720.0f, glm::vec3(3.0f, 4.0f, 5.0f));
    const glm::mat4 p = camera.projectionMatrix();
    const float* e = &p[0][0];
    // Half of 45 degrees in radians is 45 * pi / 360, which gives c = 2.414.
    const float c = 1.0f / std::tan(45.0f * 3.14159265f / 360.0f);
    EXPECT_NEAR(e[0], c / (1280.0f / 720.0f), 1e-5f);
    EXPECT_NEAR(e[5], c, 1e-5f);
    // With entry 14 this maps depth to zero at the near plane, 0.1, and to one at the far plane,
    // 1500.
    EXPECT_NEAR(e[10], 1500.0f / (0.1f - 1500.0f), 1e-5f);
    EXPECT_EQ(e[11], -1.0f);
    EXPECT_NEAR(e[14], 0.1f * 1500.0f / (0.1f - 1500.0f), 1e-5f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(e[i], 0.0f) << i;
    // The first argument is a direction and not a point: from (3, 4, 5) a point would give a ray
    // along (-2, -2, -6).
    camera.lookAt({1.0f, 2.0f, -1.0f}, {0.0f, 0.0f, 1.0f});
    const glm::vec3 ray = camera.screenRay(0.5f, 0.5f);
    EXPECT_NEAR(glm::length(ray - glm::normalize(glm::vec3(1.0f, 2.0f, -1.0f))), 0.0f, 1e-4f);
}

TEST(EditorCamera, AFlightEndsNearItsTargetAndAtTheTargetItself)
{
    EditorCamera camera(45.0f, 1280.0f, 720.0f, glm::vec3(0.0f));
    camera.focusOn({100.0f, 0.0f, 0.0f}, 1.0f);
    // The limit of 200 steps, 3.2 seconds, makes a flight that never ends fail the test rather
    // than hang it.
    for (int i = 0; i < 200 && camera.isFlying(); ++i)
        camera.update(0.016f, false);
    EXPECT_FALSE(camera.isFlying());
    EXPECT_GT(camera.position().x, 90.0f);
    EditorCamera there(45.0f, 1280.0f, 720.0f, glm::vec3(5.0f));
    // Start and target coincide, so there is no direction to fly in. The exact comparison below
    // would also catch a NaN position.
    there.focusOn(glm::vec3(5.0f), 0.0f);
    there.update(0.016f, false);
    EXPECT_FALSE(there.isFlying());
    EXPECT_EQ(there.position(), glm::vec3(5.0f));
}
