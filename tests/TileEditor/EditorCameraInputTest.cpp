// The editor's camera (look, fly, fly-to, framing, pick direction) and its input layer (actions,
// shortcuts on release, focus).
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "TileEditorCommon/EditorCamera.h"
#include "TileEditorCommon/EditorInput.h"

namespace {

using namespace tilebuilder;

// Drives the editor camera and input layer frame by frame, without a window or a real mouse. This
// cursor source stands in for the pointer: a test moves x and y, the camera reads them in update
// and, while looking, warps the pointer back to its anchor, which the next frame measures from.
// Key state goes through EditorInput, so the same object decides whether the camera turns or moves
// and which shortcut runs.
class ScriptedCursor : public CursorSource {
public:
    bool getCursor(int& cx, int& cy) override
    {
        cx = x;
        cy = y;
        return known;
    }
    void warpCursor(int wx, int wy) override
    {
        x = wx;
        y = wy;
        ++warps;
    }
    int x = 100, y = 100, warps = 0;
    bool known = true;
};

// The camera looks along its negative local Z axis, so forward is the third column of the rotation
// matrix, negated.
glm::vec3 forwardOf(const EditorCamera& camera) { return -(glm::mat3_cast(camera.orientation)[2]); }

TEST(EditorCamera, TheMouseTurnsOnlyWhileLookingAndThePitchStopsAtStraightDownAndUp)
{
    EditorCamera camera;
    camera.setup({0, 0, 10}, 60.0f, 1280, 720);
    EditorInput input;
    ScriptedCursor cursor;
    camera.update(0.016f, input, &cursor);  // sets the anchor
    cursor.x += 50;
    // Without the look button the anchor moves along with the pointer, so it now sits at x = 150
    // and the 50 pixels are not saved up for a later turn.
    camera.update(0.016f, input, &cursor);
    EXPECT_NEAR(forwardOf(camera).y, 1.0f, 1e-5f) << "no turn without the look button";

    input.setKey(vk::RightButton, true);
    cursor.x += 100;  // right: turns to the right (towards +x when looking along +y)
    camera.update(0.016f, input, &cursor);
    EXPECT_GT(forwardOf(camera).x, 0.1f);
    // The pointer went from 150 to 250 and was warped back, so the next movement is again measured
    // from 150.
    EXPECT_EQ(cursor.x, 150) << "the pointer goes back to its anchor";
    cursor.y += 100;  // down: looks down
    camera.update(0.016f, input, &cursor);
    EXPECT_LT(forwardOf(camera).z, -0.1f);
    // Far more than is needed to reach straight down, so the pitch limit has to cut it off instead
    // of letting the view tip over backwards.
    cursor.y += 5000;
    camera.update(0.016f, input, &cursor);
    EXPECT_NEAR(forwardOf(camera).z, -1.0f, 1e-3f);
    cursor.y += 100;
    camera.update(0.016f, input, &cursor);
    EXPECT_NEAR(forwardOf(camera).z, -1.0f, 1e-3f) << "pitch stays at straight down";
    cursor.y -= 10000;
    camera.update(0.016f, input, &cursor);
    EXPECT_NEAR(forwardOf(camera).z, 1.0f, 1e-3f) << "and at straight up";
}

TEST(EditorCamera, MovementNeedsTheLookButtonAndShiftIsFourTimesFaster)
{
    EditorInput input;
    ScriptedCursor cursor;
    // Each call uses a new camera at the origin, so the length of its position is the distance
    // flown. The input is shared, which is why W is released again at the end.
    const auto moved = [&](bool look, bool fast) {
        EditorCamera camera;
        camera.setup({0, 0, 0}, 60.0f, 1280, 720);
        input.setKey(vk::RightButton, look);
        input.setKey(vk::LeftShift, fast);
        input.setKey('W', true);
        camera.update(1.0f, input, &cursor);
        input.setKey('W', false);
        return glm::length(camera.position);
    };
    EXPECT_EQ(moved(false, false), 0.0f);
    // With a step of one second the distance equals the speed: 20 units per second, or 80 with
    // shift.
    EXPECT_NEAR(moved(true, false), 20.0f, 1e-4f);
    EXPECT_NEAR(moved(true, true), 80.0f, 1e-4f);
}

TEST(EditorCamera, FlyToStopsOnTheFirstStepInsideTheStopDistanceAndWideScreensStillFrame)
{
    EditorCamera camera;
    camera.setup({0, 0, 0}, 90.0f, 2560, 1080);  // 21:9 at the widest field of view
    EditorInput input;
    // The second argument is a radius, and the stop distance is that radius divided by the sine of
    // the framing angle; multiplying by the sine here makes the distance come out at 10.
    camera.flyTo({0, 100, 0}, 10.0f * std::sin(camera.framingAngle()));
    EXPECT_NEAR(camera.stopDistance, 10.0f, 1e-4f);
    int steps = 0;
    // The step cap ends the loop even if the camera never arrives.
    while (camera.flying && steps < 100) {
        camera.update(0.05f, input, nullptr);
        ++steps;
        // While still flying the camera must be at least 10 away; the first step that gets closer
        // ends the flight.
        if (camera.flying) EXPECT_GE(100.0f - camera.position.y, 10.0f);
    }
    EXPECT_FALSE(camera.flying);
    EXPECT_LT(100.0f - camera.position.y, 10.0f);
    EXPECT_GT(steps, 1);

    camera.frame({64, 64, 0});
    EXPECT_GT(camera.position.z, 0.0f) << "above the tile, not under it";
    EXPECT_LT(forwardOf(camera).z, 0.0f);
}

TEST(EditorCamera, ThePickDirectionRunsThroughTheCursor)
{
    EditorCamera camera;
    camera.setup({0, 0, 10}, 60.0f, 1280, 720);
    camera.lookAlong({0, 0, -1}, {0, 1, 0});
    const glm::vec3 centre = camera.getPickDirection(0.5f, 0.5f);
    EXPECT_NEAR(centre.z, -1.0f, 1e-4f);
    const glm::vec3 right = camera.getPickDirection(1.0f, 0.5f);
    EXPECT_GT(right.x, 0.3f);
    // Screen y runs downwards from 0 at the top, so 0.0 has to lean towards the camera's up
    // vector, +y.
    const glm::vec3 top = camera.getPickDirection(0.5f, 0.0f);
    EXPECT_GT(top.y, 0.3f);
}

TEST(EditorInput, ShortcutsFireOnReleaseWithModifierVariantsAndNeedTheFocus)
{
    EditorInput input;
    int plainW = 0, controlS = 0, plainS = 0;
    input.bindAction(Action_GizmoRotate, [&] { ++plainW; });
    input.bindAction(Action_GridSnap, [&] { ++plainS; });
    // The second value is the modifier, which lets this action share the S key with the plain grid
    // snap binding.
    input.actionKeys[99] = {'S', vk::LeftControl};
    input.bindAction(99, [&] { ++controlS; });

    input.setKey(vk::LeftControl, true);
    input.fireShortcut('W');
    EXPECT_EQ(plainW, 1) << "nothing is bound to control+W: the plain W runs";
    input.fireShortcut('S');
    EXPECT_EQ(controlS, 1);
    EXPECT_EQ(plainS, 0);
    input.setKey(vk::LeftControl, false);
    input.fireShortcut('S');
    EXPECT_EQ(plainS, 1);

    input.setKey('W', true);
    EXPECT_TRUE(input.isActionDown(Action_Forward));
    // W is still held at this point: losing the focus alone must make the action read as up.
    input.setFocus(false);
    EXPECT_FALSE(input.isActionDown(Action_Forward));
    input.fireShortcut('W');
    EXPECT_EQ(plainW, 1);
    EXPECT_FALSE(input.isActionDown(1234)) << "an unknown action gets key 0, never down";
}

}  // namespace
