/*
 * Drives the preview's camera and turning by hand, with a null pointer given to initialize, and
 * reads the resulting numbers back. Bounds in cells set the distance limits; mouse calls change
 * the yaw, pitch and distance; preRender advances the idle turn, while update applies the fling
 * and the zoom limits. Most tests start from the same fitted preview, and one checks the transform
 * slot the preview uses.
 */
#include "game/Gui/Creations/ModelPreviewGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/renderer/TransformManager.h"

namespace {

constexpr float kPi = ModelPreviewGenerator::kPi;

// A blueprint preview fitted to cell bounds (0, 0, 0) to (3, 4, 0): diagonal 5 cells.
ModelPreviewGenerator fitted(bool blueprint = true)
{
    ModelPreviewGenerator preview;
    preview.initialize(nullptr);
    // The two setters take the same bounds but differ in the idle turn: setPreviewBodies switches
    // it on, setBodies leaves it off.
    if (blueprint)
        preview.setPreviewBodies({}, Vec3i(0, 0, 0), Vec3i(3, 4, 0));
    else
        preview.setBodies({}, Vec3i(0, 0, 0), Vec3i(3, 4, 0));
    return preview;
}

TEST(ModelPreviewFit, DistanceFillsTheFieldOfViewAndCentresTheCreation)
{
    ModelPreviewGenerator preview = fitted();
    // A cell is 0.25 m, so the diagonal of 5 cells is 1.25 m and the enclosing radius 0.625 m.
    // Dividing by the sine of half the view angle, pi / 8, gives 1.633. The minimum is the radius
    // plus 0.1, or 0.725.
    EXPECT_NEAR(preview.maximumDistance(), 0.625f / std::sin(kPi / 8.0f), 1e-4f);
    EXPECT_NEAR(preview.maximumDistance(), 1.633f, 1e-3f);
    EXPECT_NEAR(preview.minimumDistance(), 0.725f, 1e-5f);
    EXPECT_FLOAT_EQ(preview.distance(), preview.maximumDistance());
    EXPECT_TRUE(preview.idleSpin());
    EXPECT_FALSE(fitted(false).idleSpin());
    // The creation's centre (0.375, 0.5, 0) m lands on the origin whatever the turn.
    preview.preRender(1.3f);
    const glm::vec4 centre = preview.modelMatrix() * glm::vec4(0.375f, 0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(centre)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(preview.viewMatrix()[3].z, -preview.distance());

    ModelPreviewGenerator point;
    point.initialize(nullptr);
    point.setBodies({}, Vec3i(2, 2, 2), Vec3i(2, 2, 2));
    // Equal bounds have no diagonal, so the maximum is 0 while the minimum is still 0.1. The
    // distance starts at the maximum, and the first update lifts it to the minimum.
    EXPECT_FLOAT_EQ(point.maximumDistance(), 0.0f);
    point.update(0.016f);
    EXPECT_FLOAT_EQ(point.distance(), 0.1f) << "settles at the minimum";
}

TEST(ModelPreviewTurning, DragAcrossTheCanvasTurnsByTheRotationSpeed)
{
    ModelPreviewGenerator preview = fitted();
    preview.onMousePressed(100, 100);
    preview.onMouseDrag(500, 100, 400, 300);
    // The drag covers 400 pixels of a 400-wide canvas, so the yaw changes by exactly one rotation
    // speed, 1.25 * pi / 2 = 1.9635. It shows in the drawn yaw during the drag and is stored on
    // release.
    EXPECT_NEAR(preview.drawnYaw(), 1.25f * kPi / 2.0f, 1e-5f);
    preview.onMouseReleased(500, 100, 400, 300);
    EXPECT_NEAR(preview.yaw(), 1.9635f, 1e-4f);
    EXPECT_TRUE(preview.tooltipDismissed());

    // Pitch: the stored pitch stops at the rotation speed, the drawn one at a quarter turn.
    preview.onMousePressed(0, 0);
    // 900 pixels on a 300-high canvas ask for three times the rotation speed, which is past both
    // limits.
    preview.onMouseDrag(0, 900, 400, 300);
    EXPECT_FLOAT_EQ(preview.drawnPitch(), kPi / 2.0f);
    preview.onMouseReleased(0, 900, 400, 300);
    EXPECT_FLOAT_EQ(preview.pitch(), ModelPreviewGenerator::kRotationSpeed);
}

TEST(ModelPreviewTurning, AHardFlingRightResumesTheIdleTurnAndLeftDoesNot)
{
    for (const int direction : {1, -1}) {
        ModelPreviewGenerator preview = fitted();
        preview.onMousePressed(200, 100);
        EXPECT_TRUE(preview.interacted());
        // The oldest pointer sample stays at (0, 0): a release 400 px away within 0.2 s.
        preview.onMouseReleased(200 + direction * 400, 100, 100, 300);
        // The distance is measured from that sample at x 0, not from the press: the release at 600
        // is 6 canvas widths and the one at -200 is -2. Times 1.9635 and divided by 0.2 s, this
        // gives about 58.9 and -19.6.
        const float expected = float(direction * 400 + 200) / 100.0f * ModelPreviewGenerator::kRotationSpeed / 0.2f;
        if (direction > 0) {
            // When the idle turn resumes, pi / 2 is taken off the fling's speed and the preview
            // counts as untouched again.
            EXPECT_NEAR(preview.yawVelocity(), expected - kPi / 2.0f, 1e-3f);
            EXPECT_FALSE(preview.interacted());
        } else {
            EXPECT_NEAR(preview.yawVelocity(), expected, 1e-3f);
            EXPECT_TRUE(preview.interacted());
        }
        // The fling coasts and slows down: 29/30 per sixtieth of a second.
        const float before = preview.yawVelocity();
        preview.update(1.0f / 60.0f);
        // The tolerance scales with the speed, as the two directions differ about threefold.
        EXPECT_NEAR(preview.yawVelocity(), before * 29.0f / 30.0f, std::abs(before) * 1e-4f);
    }
}

TEST(ModelPreviewTurning, IdleTurnMakesOneTurnInEightSecondsUntilPressed)
{
    ModelPreviewGenerator preview = fitted();
    // 80 steps of 0.1 s make the 8 seconds of one full turn.
    for (int i = 0; i < 80; ++i) preview.preRender(0.1f);
    EXPECT_NEAR(preview.drawnYaw(), 2.0f * kPi, 1e-3f);
    ModelPreviewGenerator exported = fitted(false);
    exported.preRender(4.0f);
    EXPECT_FLOAT_EQ(exported.drawnYaw(), 0.0f);
    preview.onMousePressed(1, 1);
    // The press ends the idle turn, so a further second of preRender must leave the drawn yaw
    // where it was.
    const float held = preview.drawnYaw();
    preview.preRender(1.0f);
    EXPECT_FLOAT_EQ(preview.drawnYaw(), held);
}

TEST(ModelPreviewZoom, TheWheelNeverLeavesTheLimitsPastOneUpdate)
{
    ModelPreviewGenerator preview = fitted();
    for (int i = 0; i < 50; ++i) {
        preview.onMouseWheel(120);
        // The limits are checked after update, not straight after the wheel call, because update
        // is what brings the distance back within them. A positive wheel value moves closer, a
        // negative one away.
        preview.update(0.016f);
        EXPECT_GE(preview.distance(), preview.minimumDistance());
    }
    EXPECT_FLOAT_EQ(preview.distance(), preview.minimumDistance());
    for (int i = 0; i < 50; ++i) {
        preview.onMouseWheel(-120);
        preview.update(0.016f);
        EXPECT_LE(preview.distance(), preview.maximumDistance());
    }
    EXPECT_FLOAT_EQ(preview.distance(), preview.maximumDistance());
}

TEST(ModelPreviewTransform, TheSlotKeepsTheRotationAndDropsScale)
{
    TransformManager transforms;
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.0f, 0.0f, 1.0f));
    glm::mat4 scaled = glm::scale(turned, glm::vec3(3.0f));
    // The position is written after scaling, so it is not multiplied by 3 and must come back
    // unchanged. The rotation columns have length 3 here and must come back with length 1.
    scaled[3] = glm::vec4(1.0f, 2.0f, 3.0f, 1.0f);
    transforms.setTransform(ModelPreviewGenerator::kTransformSlot, scaled);
    const glm::mat4& stored = transforms.slotMatrix(ModelPreviewGenerator::kTransformSlot);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(stored[c][r], turned[c][r], 1e-5f) << c << r;
    EXPECT_EQ(stored[3], glm::vec4(1.0f, 2.0f, 3.0f, 1.0f));
}

TEST(ModelPreviewToolTip, NoneForAnEmptyPreviewAndNeverAfterThePress)
{
    ModelPreviewGenerator preview = fitted();
    // This preview has bounds but no bodies, so there is nothing to rotate and no hint.
    EXPECT_STREQ(preview.toolTipText(), "");
    BodyPreview body;
    // One body with a single default part is enough for the hint to appear.
    body.parts.resize(1);
    preview.setPreviewBodies({body}, Vec3i(0, 0, 0), Vec3i(1, 1, 1));
    EXPECT_STREQ(preview.toolTipText(), "  #{TOOL_TIP_IE_DRAG_TO_ROTATE}  ");
    preview.onMousePressed(0, 0);
    // Clearing does not bring the hint back: the press is remembered across new bodies.
    preview.clear();
    preview.setPreviewBodies({body}, Vec3i(0, 0, 0), Vec3i(1, 1, 1));
    EXPECT_STREQ(preview.toolTipText(), "");
}

}  // namespace
