// Dragging the selection with the gizmo: snapped moves and turns, uniform scaling about the
// pivot, and a duplicate-drag that misses every handle; picking the handles' meshes, the rings'
// near half on hover, and the drawn handles' variants.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "editor/GizmoMeshes.h"
#include "editor/GizmoRenderables.h"

using namespace ordwright;

namespace {

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
const char* const kMeshFolder = VORLIX_DATA_DIR "/OrdwrightData/Mesh";

struct Drag {
    explicit Drag(int handle, glm::vec3 at = {20.0f, 20.0f, 0.0f}) : start(at)
    {
        doc.newTile(2);
        rock = doc.entities().addAsset("Rock", at, kIdentity, 1.0f, {});
        doc.entities().select(rock, false);
        doc.camera->setPosition(at + glm::vec3(0.0f, -10.0f, 10.0f));
        // The handle and grab point a press hits: the object's own place.
        doc.entities().setGizmoPicker([this, handle](int, const glm::vec3&, const glm::vec3&, bool, glm::vec3& grab) {
            grab = grabPoint;
            return handle;
        });
        grabPoint = at;
    }
    // A ray from above the target point straight down.
    void beginAndDragTo(const glm::vec3& target, bool snap)
    {
        doc.entities().update(snap);
        ASSERT_TRUE(doc.entities().beginDrag(false, eye(), target));
        doc.entities().drag(eye(), eye() + (target - eye()) * 2.0f);
    }
    glm::vec3 eye() const { return doc.camera->position(); }
    Transform now() { return doc.assets().getTransform(rock); }

    editortest::Document doc;
    glm::vec3 start;
    glm::vec3 grabPoint;
    int rock = 0;
};

}  // namespace

TEST(EditorGizmo, SnappedMovesGoInWholeQuarterUnitsTowardZero)
{
    for (float distance : {0.6f, -0.6f, 0.2f}) {
        Drag d(0);
        d.doc.tools().tool = TranslateTool;
        d.beginAndDragTo(d.start + glm::vec3(distance, 0.0f, 0.0f), true);
        EXPECT_NEAR(d.now().m_position.x - d.start.x, std::trunc(distance * 4.0f) / 4.0f, 1e-4f) << distance;
        EXPECT_NEAR(d.now().m_position.y, d.start.y, 1e-4f);
    }
    Drag free(0);
    free.doc.tools().tool = TranslateTool;
    free.beginAndDragTo(free.start + glm::vec3(0.6f, 0.0f, 0.0f), false);
    EXPECT_NEAR(free.now().m_position.x - free.start.x, 0.6f, 1e-3f);
}

TEST(EditorGizmo, SnappedTurnsGoInWholeQuarterTurns)
{
    for (float degrees : {100.0f, 80.0f}) {
        Drag d(5);
        d.doc.tools().tool = RotateTool;
        d.grabPoint = d.start + glm::vec3(2.0f, 0.0f, 0.0f);
        const float a = glm::radians(degrees);
        // The mouse ray meets the plane z = 0 at the grab point turned by `degrees` about Z.
        const glm::vec3 target = d.start + glm::vec3(2.0f * std::cos(a), 2.0f * std::sin(a), 0.0f);
        d.doc.entities().update(true);
        ASSERT_TRUE(d.doc.entities().beginDrag(false, d.eye(), target));
        d.doc.camera->setPosition(d.start + glm::vec3(0.0f, 0.0f, 10.0f));
        const glm::vec3 eye = d.doc.camera->position();
        d.doc.entities().drag(eye, eye + (target - eye) * 2.0f);
        const float turned = 2.0f * std::acos(std::min(1.0f, std::fabs(d.now().m_rotation.w)));
        EXPECT_NEAR(glm::degrees(turned), degrees > 90.0f ? 90.0f : 0.0f, 1e-2f) << degrees;
    }
}

// While a ring is dragged the turn shows its two arms from the centre: to the mouse in yellow, to
// the grab point in the ring axis' colour.
TEST(EditorGizmo, ATurnDrawsItsArmsFromTheCentre)
{
    Drag d(5);
    d.doc.tools().tool = RotateTool;
    d.grabPoint = d.start + glm::vec3(2.0f, 0.0f, 0.0f);
    struct Line {
        glm::vec3 from, to;
        glm::vec4 colour;
    };
    std::vector<Line> lines;
    d.doc.entities().setLineSink([&lines](const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour) {
        lines.push_back({from, to, colour});
    });
    const glm::vec3 target = d.start + glm::vec3(0.0f, 2.0f, 0.0f);
    d.doc.entities().update(false);
    ASSERT_TRUE(d.doc.entities().beginDrag(false, d.eye(), target));
    d.doc.camera->setPosition(d.start + glm::vec3(0.0f, 0.0f, 10.0f));
    const glm::vec3 eye = d.doc.camera->position();
    d.doc.entities().drag(eye, target);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(glm::length(lines[0].from - d.start), 1e-3f);
    EXPECT_LT(glm::length(lines[0].to - target), 1e-3f);
    EXPECT_EQ(lines[0].colour, glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_LT(glm::length(lines[1].to - d.grabPoint), 1e-3f);
    EXPECT_EQ(lines[1].colour, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST(EditorGizmo, DraggingToTwiceTheDistanceDoublesTheScale)
{
    Drag d(7, {30.0f, 30.0f, 0.0f});
    d.doc.tools().tool = ScaleTool;
    d.doc.camera->setPosition(d.start + glm::vec3(0.0f, 0.0f, 20.0f));
    d.grabPoint = d.start + glm::vec3(1.0f, 0.0f, 0.0f);
    d.doc.entities().update(false);
    ASSERT_TRUE(d.doc.entities().beginDrag(false, d.eye(), d.grabPoint));
    // A ray straight down onto the point twice as far from the object as the grab point.
    const glm::vec3 target = d.start + glm::vec3(2.0f, 0.0f, 0.0f);
    d.doc.entities().drag(target + glm::vec3(0.0f, 0.0f, 20.0f), target);
    EXPECT_NEAR(d.now().m_scale.x, 2.0f, 1e-3f);
    EXPECT_NEAR(d.now().m_scale.z, 2.0f, 1e-3f);
}

TEST(EditorGizmo, ADuplicateDragThatMissesTakesItsCopiesAway)
{
    Drag d(-1);
    d.doc.tools().tool = TranslateTool;
    d.doc.entities().update(false);
    EXPECT_FALSE(d.doc.entities().beginDrag(true, d.eye(), d.start));
    EXPECT_EQ(d.doc.entities().objects().size(), 1u);
    EXPECT_EQ(d.doc.entities().selection(), (std::vector<int>{d.rock}));
    Drag hit(0);
    hit.doc.tools().tool = TranslateTool;
    hit.doc.entities().update(false);
    EXPECT_TRUE(hit.doc.entities().beginDrag(true, hit.eye(), hit.start));
    EXPECT_EQ(hit.doc.entities().objects().size(), 2u);
    EXPECT_NE(hit.doc.entities().selection(), (std::vector<int>{hit.rock}));
}

// The authored handle meshes: every handle has triangles, each file's parts land on their
// handles, and the mouse ray picks the handle it meets first, not an edge or another tool's.
TEST(EditorGizmoMeshes, HandlesOfTheAuthoredMeshesPickAlongTheirAxes)
{
    ordwright::GizmoMeshes meshes;
    ASSERT_TRUE(meshes.load(kMeshFolder));
    float reach = 0.0f;
    for (int handle = 0; handle < 9; ++handle) {
        EXPECT_FALSE(meshes.visible(handle).empty()) << handle;
        EXPECT_FALSE(meshes.pickable(handle).empty()) << handle;
    }
    for (std::size_t i = 2; i < meshes.visible(2).size(); i += 3)
        reach = std::max(reach, meshes.visible(2)[i]);
    EXPECT_NEAR(reach, 1.0f, 0.01f) << "the Z arrow reaches 1 in the gizmo's units";

    Transform gizmo = ordwright::makeTransform({10.0f, 20.0f, 5.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(2.0f));
    const struct {
        int tool;
        glm::vec3 origin;  // in the gizmo's units, from its centre
        glm::vec3 direction;
        int handle;
    } cases[] = {
        {ordwright::TranslateTool, {0.5f, -5.0f, 0.013f}, {0, 1, 0}, 0},
        {ordwright::TranslateTool, {0.013f, 0.5f, -5.0f}, {0, 0, 1}, 1},
        {ordwright::TranslateTool, {-5.0f, 0.013f, 0.5f}, {1, 0, 0}, 2},
        {ordwright::TranslateTool, {0.5f, -5.0f, 0.5f}, {0, 1, 0}, -1},
        {ordwright::RotateTool, {0.013f, 0.69f, 5.0f}, {0, 0, -1}, 3},
        {ordwright::RotateTool, {0.69f, 5.0f, 0.72f}, {0, -1, 0}, 4},
        {ordwright::RotateTool, {0.69f, 0.72f, 5.0f}, {0, 0, -1}, 5},
        {ordwright::ScaleTool, {1.03f, -5.0f, 0.02f}, {0, 1, 0}, 6},
        {ordwright::ScaleTool, {0.03f, -5.0f, 1.02f}, {0, 1, 0}, 8},
        {ordwright::SelectTool, {0.5f, -5.0f, 0.013f}, {0, 1, 0}, -1},
    };
    for (const auto& c : cases) {
        const glm::vec3 origin = gizmo.m_position + 2.0f * c.origin;
        glm::vec3 grab(-1.0f);
        EXPECT_EQ(meshes.pick(c.tool, gizmo, origin, c.direction, grab), c.handle) << c.tool << " " << c.handle;
        if (c.handle < 0)
            EXPECT_EQ(grab, glm::vec3(-1.0f)) << "a miss leaves the grab point alone";
        else
            EXPECT_LT(glm::length(glm::cross(grab - origin, c.direction)), 1e-3f) << "the grab point lies on the ray";
    }
}

// The hover takes only the half of a ring that faces the camera (the half the shader draws); a
// press takes the whole ring. Each ray meets one ring once, on the near or on the far side.
TEST(EditorGizmoMeshes, HoverTakesOnlyTheRingsNearHalf)
{
    ordwright::GizmoMeshes meshes;
    ASSERT_TRUE(meshes.load(kMeshFolder));
    const Transform gizmo = ordwright::makeTransform(glm::vec3(0.0f), kIdentity, glm::vec3(1.0f));
    const struct {
        glm::vec3 eye;
        glm::vec3 target;  // a point on a ring
        int hovered;
        int pressed;
    } cases[] = {
        {{0.0f, -6.0f, 4.0f}, {0.6f, -0.8f, 0.0f}, 5, 5},
        {{0.0f, -6.0f, 4.0f}, {0.6f, 0.8f, 0.0f}, -1, 5},
        {{-6.0f, 0.0f, 1.0f}, {0.0f, 0.6f, 0.8f}, 3, 3},
        {{-6.0f, 0.0f, 1.0f}, {0.0f, 0.6f, -0.8f}, -1, 3},
        {{0.0f, -6.0f, 1.0f}, {0.6f, 0.0f, 0.8f}, 4, 4},
        {{0.0f, 6.0f, 1.0f}, {0.6f, 0.0f, -0.8f}, -1, 4},
    };
    for (const auto& c : cases) {
        const glm::mat4 view = glm::lookAt(c.eye, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        const glm::vec3 direction = glm::normalize(c.target - c.eye);
        glm::vec3 grab(0.0f);
        EXPECT_EQ(meshes.pick(RotateTool, gizmo, c.eye, direction, grab, &view), c.hovered) << c.target.x << " " << c.target.y << " " << c.target.z;
        EXPECT_EQ(meshes.pick(RotateTool, gizmo, c.eye, direction, grab), c.pressed) << c.target.x << " " << c.target.y << " " << c.target.z;
    }
    // Move handles are not halved.
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f, -6.0f, 4.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    glm::vec3 grab(0.0f);
    EXPECT_EQ(meshes.pick(TranslateTool, gizmo, {0.5f, -5.0f, 0.013f}, {0, 1, 0}, grab, &view), 0);
}

// The drawn gizmo: only the current tool's renderable shows, at the gizmo, and the hovered
// handle's sub-mesh (its part in the tool's file) alone carries the highlight.
TEST(EditorGizmoRenderables, ShowsTheToolAndHighlightsTheHoveredHandle)
{
    ordwright::GizmoRenderables drawn;
    drawn.build({nullptr, nullptr, nullptr}, nullptr, nullptr);
    const Transform gizmo = ordwright::makeTransform({3.0f, 4.0f, 5.0f}, kIdentity, glm::vec3(2.0f));
    const std::vector<std::string> ring = {"DISCARD_BEHIND_CENTER"};
    const std::vector<std::string> hoveredRing = {"DISCARD_BEHIND_CENTER", "SELECTED"};
    const std::vector<std::string> none, hovered = {"SELECTED"};
    const auto defines = [&](int mode, int part) {
        return drawn.renderable(mode).m_lods[0].subMeshes[std::size_t(part)].shaderDesc.defines;
    };
    const auto visible = [&](int mode) {
        const rend::Renderable& tool = drawn.renderable(mode);
        // The processor turns the visible byte into the drawn flag each frame: both must say it.
        EXPECT_EQ(tool.m_uVisible != 0, (tool.m_uFlags & rend::RENDERABLE_VISIBLE) != 0);
        return tool.m_uVisible != 0;
    };
    for (int mode = 0; mode < 3; ++mode) {
        EXPECT_FALSE(visible(mode)) << "hidden until a tool shows it";
        EXPECT_EQ(drawn.renderable(mode).m_name, (std::array<std::string, 3>{"Translation", "Rotation", "Scaling"})[mode]);
    }

    const struct {
        int tool;
        int handle;
        int mode;  // -1: nothing shown
        int part;
        std::vector<std::string> highlighted, normal;
    } cases[] = {
        {RotateTool, 3, 1, 1, hoveredRing, ring}, {RotateTool, 4, 1, 0, hoveredRing, ring},
        {RotateTool, -1, 1, -1, {}, ring},        {TranslateTool, 2, 0, 0, hovered, none},
        {TranslateTool, 1, 0, 2, hovered, none},  {ScaleTool, 6, 2, 1, hovered, none},
        {SelectTool, 0, -1, -1, {}, none},
    };
    for (const auto& c : cases) {
        drawn.update(c.tool, c.handle, gizmo);
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ(visible(mode), mode == c.mode) << c.tool << " " << mode;
        if (c.mode < 0)
            continue;
        EXPECT_EQ(drawn.renderable(c.mode).m_transforms[0].m_position, gizmo.m_position);
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(defines(c.mode, part), part == c.part ? c.highlighted : c.normal) << c.tool << " " << c.handle << " " << part;
        if (c.handle >= 0)
            EXPECT_EQ(ordwright::GizmoRenderables::subMeshOf(c.handle), c.part);
    }
    // Each handle's colour names its axis; the shader reads it from the draw constants.
    const auto& block = drawn.renderable(0).m_lods[0].subMeshes[0].dataBlocks.at(0);
    ASSERT_EQ(block.size(), 16u);
    glm::vec4 colour;
    std::memcpy(&colour[0], block.data(), 16);
    EXPECT_GT(colour.b, colour.r) << "the move tool's first part is the Z arrow";
}
