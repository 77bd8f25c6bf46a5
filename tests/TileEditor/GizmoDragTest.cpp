// The transform gizmo: picking its handles, and dragging the selection with them.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/EntityDrawing.h"
#include "TileEditorCommon/Placement.h"
#include "TileEditorCommon/ToolSettings.h"
#include "TileEditorCommon/TransformGizmo.h"
#include "VorlixCommon/renderer/DebugDrawer.h"

namespace {

using namespace tilebuilder;

const Uuid kRock = Uuid::generateRandom();
constexpr int kMove = 0, kRotate = 1, kScale = 2;

glm::mat4 viewFrom(const glm::vec3& eye) { return glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0, 0, 1)); }

TEST(TransformGizmo, TrianglesAreHitOnlyStrictlyInsideAndThePickFollowsTheMode)
{
    const glm::vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), down(0, 0, -1);
    struct Case {
        glm::vec3 origin;
        glm::vec3 direction;
        bool hit;
    };
    const Case cases[] = {
        {{0.25f, 0.25f, 1}, down, true},
        {{0.25f, 0.25f, -1}, down, true},  // no test on the sign of t
        {{0.5f, 0.0f, 1}, down, false},    // on an edge
        {{0.0f, 0.5f, 1}, down, false},    // on the other short edge, u = 0
        {{0.0f, 0.0f, 1}, down, false},    // on a corner
        {{0.5f, 0.5f, 1}, down, false},    // on the long edge, u + v = 1
        {{0.25f, 0.25f, 1}, {1, 0, 0}, false},  // parallel
    };
    for (const Case& k : cases) {
        float t = 0.0f;
        EXPECT_EQ(TransformGizmo::intersectTriangle(k.origin, k.direction, a, b, c, t), k.hit) << k.origin.x << " " << k.origin.z;
    }

    TransformGizmo gizmo;
    gizmo.initialize();
    const glm::vec3 eye(0, -10, 0);
    gizmo.place(makeTransform({0, 0, 0}, glm::angleAxis(0.5f, glm::vec3(0, 0, 1)), glm::vec3(7.0f)), false, eye);
    EXPECT_FLOAT_EQ(gizmo.transform().m_scale.x, 2.0f) << "0.2 of the distance, whatever the object's scale";
    EXPECT_FLOAT_EQ(gizmo.transform().m_rotation.w, 1.0f) << "world aligned unless local";
    glm::vec3 point(-1.0f);
    int handle = -7;
    // Along +y at x = 1, 0.1 above: the X arrow (world 0.3 to 2 along x, 0.12 thick) and, in the
    // scale mode, nothing (its stem is thinner).
    EXPECT_TRUE(gizmo.pick(kMove, viewFrom(eye), {1, -10, 0.1f}, {0, 1, 0}, point, handle));
    EXPECT_EQ(handle, 0);
    EXPECT_NEAR(point.y, -0.12f, 1e-4f);
    handle = -7;
    EXPECT_FALSE(gizmo.pick(kScale, viewFrom(eye), {1, -10, 0.1f}, {0, 1, 0}, point, handle));
    EXPECT_FALSE(gizmo.pick(3, viewFrom(eye), {1, -10, 0.01f}, {0, 1, 0}, point, handle));
    EXPECT_EQ(handle, -7) << "a miss leaves the outputs alone";
    // The scale handle's end at x = 1.8 is nearer than its stem would be.
    EXPECT_TRUE(gizmo.pick(kScale, viewFrom(eye), {1.8f, -10, 0.05f}, {0, 1, 0}, point, handle));
    EXPECT_EQ(handle, 6);
}

TEST(TransformGizmo, RingsArePickedOnlyOnTheHalfFacingTheCamera)
{
    TransformGizmo gizmo;
    gizmo.initialize();
    const glm::vec3 eye(0, -10, 10);
    gizmo.place(makeTransform({0, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)), false, eye);
    const float s = gizmo.transform().m_scale.x;
    // The Z ring at radius 0.95 (in gizmo units), in front of and behind the centre.
    const glm::vec3 front(0.5f * 0.95f * s, -0.866f * 0.95f * s, 0), back(0.5f * 0.95f * s, 0.866f * 0.95f * s, 0);
    glm::vec3 point;
    int handle = -1;
    EXPECT_TRUE(gizmo.pick(kRotate, viewFrom(eye), eye, front - eye, point, handle));
    EXPECT_EQ(handle, 5);
    handle = -1;
    EXPECT_FALSE(gizmo.pick(kRotate, viewFrom(eye), eye, back - eye, point, handle) && handle == 5);
}

class GizmoDrag : public ::testing::Test {
protected:
    // Grabs a handle of `mode` with the ray along `direction` through `through`.
    void grab(int mode, const glm::vec3& eye, const glm::vec3& through, bool duplicate = false)
    {
        m_eye = eye;
        entities.setCameraPosition(eye);
        entities.updateVisuals(false);
        ASSERT_TRUE(entities.beginDrag(mode, viewFrom(eye), duplicate, eye, eye + (through - eye) * 10.0f));
        ASSERT_NE(entities.dragPart(), -1);
    }
    void dragTo(const glm::vec3& through) { entities.updateDrag(m_eye, m_eye + (through - m_eye) * 10.0f, false); }

    Entities entities;
    glm::vec3 m_eye{0.0f};
};

TEST_F(GizmoDrag, MovesSnapToQuarterUnitsAndEachStepStartsFromTheSavedPlace)
{
    const int rock = entities.addAsset(kRock, {0, 0, 0}, {}, 0.25f, {});
    entities.select(rock, false);
    entities.gridMode = true;
    struct Case {
        float dx;
        float expected;
    };
    for (const Case k : {Case{0.3f, 0.25f}, Case{-0.3f, -0.25f}, Case{0.2f, 0.0f}, Case{1.1f, 1.0f}}) {
        grab(kMove, {1, -10, 0.01f}, {1, 0, 0.01f});
        EXPECT_EQ(entities.dragPart(), 0);
        const float startX = entities.getTransform(rock).m_position.x;
        for (int frame = 0; frame < 3; ++frame) dragTo({1 + k.dx, -0.12f, 0.01f});
        EXPECT_NEAR(entities.getTransform(rock).m_position.x - startX, k.expected, 1e-5f) << k.dx;
        EXPECT_FLOAT_EQ(entities.getTransform(rock).m_position.y, 0.0f);
        // Put it back: the next drag starts where this one ended, so undo the move first.
        entities.endDrag();
        entities.setTransform(rock, makeTransform({0, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(0.25f)));
        entities.select(rock, false);
    }

    // After a release the next drag starts from where the last one left the object.
    entities.gridMode = false;
    grab(kMove, {1, -10, 0.01f}, {1, 0, 0.01f});
    dragTo({1.5f, -0.12f, 0.01f});
    entities.endDrag();
    EXPECT_NEAR(entities.savedTransforms().back().m_position.x, 0.5f, 1e-4f);
    grab(kMove, {1.5f, -10, 0.01f}, {1.5f, 0, 0.01f});
    dragTo({2.0f, -0.12f, 0.01f});
    EXPECT_NEAR(entities.getTransform(rock).m_position.x, 1.0f, 1e-4f);
}

TEST_F(GizmoDrag, TurnsSnapToWholeQuarterTurnsTowardsZero)
{
    const glm::vec3 eye(0, 10, 10);
    const float r = 0.95f * 0.2f * glm::length(eye);
    const auto onRing = [r](float degrees) {
        const float a = glm::radians(degrees);
        return glm::vec3(std::cos(a) * r, std::sin(a) * r, 0.0f);
    };
    struct Case {
        float turn;
        float expectedYaw;
    };
    for (const Case k : {Case{100, 90}, Case{-100, -90}, Case{80, 0}}) {
        entities.clear();
        const int rock = entities.addAsset(kRock, {0, 0, 0}, {}, 0.25f, {});
        entities.select(rock, false);
        entities.gridMode = true;
        grab(kRotate, eye, onRing(150));
        EXPECT_EQ(entities.dragPart(), 5);
        dragTo(onRing(150 + k.turn));
        EXPECT_NEAR(eulerDegreesFromQuat(entities.getTransform(rock).m_rotation).z, k.expectedYaw, 1e-3f) << k.turn;
        entities.endDrag();
    }
}

TEST_F(GizmoDrag, ScalingLeavesBlueprintsUnscaledAndShiftCopiesTheSelection)
{
    const int bridge = entities.addBlueprint("bridge.blueprint", {{4, 0, 0}, {}, 1.0f});
    const int rock = entities.addAsset(kRock, {0, 0, 0}, {}, 0.25f, {});
    entities.select(bridge, false);
    entities.select(rock, true);  // the pivot: the last selected
    grab(kScale, {1.8f, -10, 0.05f}, {1.8f, 0, 0.05f});
    EXPECT_EQ(entities.dragPart(), 6);
    dragTo({3.6f, -0.16f, 0.05f});
    const float f = entities.getTransform(rock).m_scale.x / 0.25f;
    EXPECT_GT(f, 1.9f);
    // A blueprint takes the drag without its scale part, which leaves it where it was.
    EXPECT_FLOAT_EQ(entities.getTransform(bridge).m_scale.x, 1.0f);
    EXPECT_FLOAT_EQ(entities.getTransform(bridge).m_position.x, 4.0f);
    entities.endDrag();

    // Shift on the gizmo: the copies are selected and dragged, the originals stay put.
    entities.gridMode = false;
    const std::size_t before = entities.entities().size();
    const glm::vec3 rockAt = entities.getTransform(rock).m_position;
    grab(kMove, {1, -10, 0.01f}, {1, 0, 0.01f}, true);
    EXPECT_EQ(entities.entities().size(), before + 2);
    ASSERT_EQ(entities.selection().size(), 2u);
    EXPECT_EQ(entities.primarySelection(), entities.selection()[0]);
    EXPECT_NE(entities.selection()[1], rock);
    dragTo({2.1f, -0.12f, 0.01f});
    EXPECT_EQ(entities.getTransform(rock).m_position, rockAt);
    // With grid mode off the blueprint among the copies still snaps the move: 1.1 gives 1.
    EXPECT_FLOAT_EQ(entities.getTransform(entities.selection()[1]).m_position.x, rockAt.x + 1.0f);
}

}  // namespace

namespace {

using namespace tilebuilder;

int linesOf(const DebugDrawer& drawer, const glm::vec4& colour)
{
    int count = 0;
    for (const DebugDrawer::Vertex& v : drawer.vertices()) count += v.colour == colour ? 1 : 0;
    return count / 2;
}

TEST(EntityDrawing, ShowsTheModesHandlesOnTheSelectionAndRingsOnTheRest)
{
    Entities entities;
    const int rock = entities.addAsset(kRock, {0, 0, 0}, {}, 0.25f, {});
    entities.addAsset(kRock, {5, 0, 0}, {}, 0.25f, {});
    entities.select(rock, false);
    const glm::vec3 eye(0, -10, 0);
    entities.setCameraPosition(eye);
    entities.updateVisuals(false);
    ToolSettings settings;
    settings.editMode = TileEditMode::Assets;
    const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1), yellow(1, 1, 0, 1);

    DebugDrawer moving;
    drawEntities(moving, entities, settings);
    EXPECT_GT(linesOf(moving, red), 0) << "the X arrow";
    EXPECT_EQ(linesOf(moving, white), 12 + 48) << "the selection's outline and the other asset's ring";

    settings.gizmoMode = GizmoMode::Rotate;
    DebugDrawer turning;
    drawEntities(turning, entities, settings);
    EXPECT_EQ(linesOf(turning, blue), 48) << "the ring about Z";

    // The handle under the pointer is drawn in yellow instead of its axis colour.
    settings.gizmoMode = GizmoMode::Translate;
    entities.gizmo().updateHover(0, viewFrom(eye), {1, -10, 0.1f}, {0, 1, 0});
    DebugDrawer hovering;
    drawEntities(hovering, entities, settings);
    EXPECT_EQ(linesOf(hovering, red), 0);
    EXPECT_GT(linesOf(hovering, yellow), 0);
}

}  // namespace
