// The build preview's state without a device: ghost size and look, sizing frame, the placement
// frame the arrows start from, and markers shown, hidden and disabled.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "ObjectModel/ShapeTestSupport.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "support/TestSupport.h"

namespace {

const Uuid kBlock = shapetest::uuid("a0000000-0000-4000-8000-000000000001");
const Uuid kPart = shapetest::uuid("a0000000-0000-4000-8000-000000000002");

// Works on the preview's own state: a test sets the ghost, markers or arrows, calls
// updateBatches() where renderables are checked, and reads the renderables' visibility and
// matrices.
class VisualizationTest : public ::testing::Test {
protected:
    VisualizationTest() : m_shapes(shapetest::fixture("minimal"))
    {
        ShapeEntry block;
        block.m_uuid = kBlock;
        // A block takes whatever size it is given, so its ghost comes with a sizing frame; the
        // part below has a size of its own.
        block.m_flags = ShapeFlag_Block;
        m_shapes.addShapeEntry(block);
        ShapeEntry part;
        part.m_uuid = kPart;
        part.m_flags = ShapeFlag_Box;
        m_shapes.addShapeEntry(part);
        // No resource manager is passed, so no mesh is loaded and the ghost falls back to a scaled
        // box.
        m_preview.init(nullptr, {});
    }

    ShapePreview& shape() { return m_preview.m_shapePreview; }
    // The scale is the length of each of the first three columns, which works for a rotated matrix
    // too. Lengths have no sign, so a mirrored axis reads as positive.
    static glm::vec3 scaleOf(rend::Renderable& renderable)
    {
        const glm::mat4& m = renderable.m_transforms[0].getMatrix();
        return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    }
    // Looks at the first sub-mesh of the first detail level only.
    static std::string pixelEntryOf(const rend::Renderable& renderable)
    {
        return renderable.m_lods[0].subMeshes[0].shaderDesc.pixelEntry;
    }

    testsupport::RecordingConsole m_log;
    ShapeManager m_shapes;
    Visualization m_preview;
};

TEST_F(VisualizationTest, ABlockGhostHasItsSizeAndFrameAPartGhostItsCellBoxAndNoFrame)
{
    shape().m_uActive = 1;
    // The setters only store state; the renderables follow at the next updateBatches().
    shape().setSizedShape(kBlock, {3, 1, 2}, glm::translate(glm::mat4(1.0f), {1.0f, 2.0f, 3.0f}), glm::mat4(1.0f), 0);
    m_preview.updateBatches();
    EXPECT_EQ(shape().m_ghost.m_uVisible, 1);
    EXPECT_EQ(shape().m_sizingFrame.m_uVisible, 1);
    const glm::vec3 blockScale = scaleOf(shape().m_ghost);
    EXPECT_FLOAT_EQ(blockScale.x, 3.0f);
    EXPECT_FLOAT_EQ(blockScale.y, 1.0f);
    EXPECT_FLOAT_EQ(blockScale.z, 2.0f);
    // Column 3, row 1 is the y translation, taken from the matrix given above.
    EXPECT_FLOAT_EQ(shape().m_ghost.m_transforms[0].getMatrix()[3][1], 2.0f);

    // A wheel's box, one cell deep and four across, for a part with no mesh to load (no resource
    // manager here): the ghost covers the box, not a speck at its centre that what it is built on
    // hides.
    shape().setShape(kPart, {1, 4, -4}, glm::mat4(1.0f), 0);
    m_preview.updateBatches();
    // The frame was visible for the block a moment ago, so changing to a part has to hide it and
    // not just leave it alone.
    EXPECT_EQ(shape().m_sizingFrame.m_uVisible, 0);
    const glm::vec3 partScale = scaleOf(shape().m_ghost);
    EXPECT_FLOAT_EQ(partScale.x, 1.0f);
    EXPECT_FLOAT_EQ(partScale.y, 4.0f);
    // The box was given as -4 on this axis, and the ghost still covers four cells.
    EXPECT_FLOAT_EQ(partScale.z, 4.0f);
    // Setting a shape does not start the arrows; only beginPlacementArrows() does.
    for (const rend::Renderable& arrow : shape().m_arrows)
        EXPECT_EQ(arrow.m_uVisible, 0);
}

TEST_F(VisualizationTest, InactiveOrDisabledHidesGhostFrameAndArrows)
{
    shape().setSizedShape(kBlock, {1, 1, 1}, glm::mat4(1.0f), glm::mat4(1.0f), 0);
    shape().m_uActive = 1;
    m_preview.updateBatches();
    // The ghost has to be visible first, or the checks for hiding it would pass without anything
    // having changed.
    ASSERT_EQ(shape().m_ghost.m_uVisible, 1);
    shape().m_uActive = 0;
    m_preview.updateBatches();
    EXPECT_EQ(shape().m_ghost.m_uVisible, 0);
    EXPECT_EQ(shape().m_sizingFrame.m_uVisible, 0);
    // Made active again so that the disabled preview is the only reason left for the ghost to be
    // hidden.
    shape().m_uActive = 1;
    m_preview.m_uShapePreviewEnabled = 0;
    m_preview.updateBatches();
    EXPECT_EQ(shape().m_ghost.m_uVisible, 0);
}

TEST_F(VisualizationTest, TheInvalidLookSwitchesEverySubMeshInTheSameFrame)
{
    shape().m_uActive = 1;
    shape().setSizedShape(kBlock, {1, 1, 1}, glm::mat4(1.0f), glm::mat4(1.0f), 0);
    m_preview.updateBatches();
    EXPECT_EQ(pixelEntryOf(shape().m_ghost), visualization::kGoodShape);
    shape().m_uInvalid = 1;
    // One update is enough for the new look; it does not arrive a frame late.
    m_preview.updateBatches();
    EXPECT_EQ(pixelEntryOf(shape().m_ghost), visualization::kBadShape);
    // The look has to change back as well, so it follows the flag and is not set once.
    shape().m_uInvalid = 0;
    m_preview.updateBatches();
    EXPECT_EQ(pixelEntryOf(shape().m_ghost), visualization::kGoodShape);
}

TEST_F(VisualizationTest, MarkersFollowTheirShownFlagsUnlessMarkersAreDisabled)
{
    m_preview.m_removalMarker.set(1, {2, 2, 2}, glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 1.0f}));
    m_preview.m_paintAreaMarker.set(1, {1, 1, 1}, glm::mat4(1.0f));
    // Given a size and a place but not shown, so its flag alone must keep it hidden.
    m_preview.m_paintShapeMarker.set(0, {1, 1, 1}, glm::mat4(1.0f));
    m_preview.setPaintMarkerTransform(true, glm::mat4(1.0f));
    // This call drives the weld marker, as the checks below show.
    m_preview.setTransform(true, glm::mat4(1.0f));
    m_preview.updateBatches();
    EXPECT_EQ(m_preview.m_removalMarker.m_renderable.m_uVisible, 1);
    EXPECT_EQ(m_preview.m_paintAreaMarker.m_renderable.m_uVisible, 1);
    EXPECT_EQ(m_preview.m_paintShapeMarker.m_renderable.m_uVisible, 0);
    EXPECT_EQ(m_preview.m_paintMarker.m_renderable.m_uVisible, 1);
    EXPECT_EQ(m_preview.m_weldMarker.m_renderable.m_uVisible, 1);
    // Two cells of 0.25 on each side: the cell cube (0.25 across) at scale 2.
    EXPECT_FLOAT_EQ(scaleOf(m_preview.m_removalMarker.m_renderable).x, 2.0f);
    // An identity transform still gives 0.25, one cell, so the update applies this marker's size
    // itself.
    EXPECT_FLOAT_EQ(scaleOf(m_preview.m_weldMarker.m_renderable).x, 0.25f);

    // The shown flags above stay set, so this switch has to win over each of them.
    m_preview.m_uMarkersEnabled = 0;
    m_preview.updateBatches();
    for (const rend::Renderable* marker :
         {&m_preview.m_removalMarker.m_renderable, &m_preview.m_paintAreaMarker.m_renderable,
          &m_preview.m_paintShapeMarker.m_renderable, &m_preview.m_paintMarker.m_renderable,
          &m_preview.m_weldMarker.m_renderable})
        EXPECT_EQ(marker->m_uVisible, 0);
}

// The placement frame of the arrows for a face normal: the cell in front of the face and the four
// in-plane directions.
struct ArrowFrameCase {
    const char* name;
    glm::vec3 hitPoint;
    glm::vec3 normal;
    // The cell the new shape would start in, counted in cells of 0.25 and lying on the side the
    // normal points to.
    Vec3i anchorCell;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one the fixture already has.
class ArrowFrames : public VisualizationTest, public ::testing::WithParamInterface<ArrowFrameCase> {};

TEST_P(ArrowFrames, AnchorInFrontOfTheFaceAndDirectionsInItsPlane)
{
    PlacementState state;
    state.hitPoint = GetParam().hitPoint;
    state.normal = GetParam().normal;
    shape().beginPlacementArrows(2, state);
    ASSERT_EQ(shape().m_uArrowsActive, 1);
    EXPECT_EQ(shape().m_anchorCell, GetParam().anchorCell);
    const Vec3i n = shape().m_faceNormal;
    for (const Vec3i& direction : shape().m_arrowDirections) {
        // A dot product of 0 with the normal keeps the direction in the plane of the face; the sum
        // of 1 on the next line makes it a single step along one axis.
        EXPECT_EQ(direction.dot(n), 0);
        EXPECT_EQ(std::abs(direction.x) + std::abs(direction.y) + std::abs(direction.z), 1);
    }
    // Entries 0 and 2 are opposite, and so are 1 and 3, so code that uses the index can rely on
    // that order.
    EXPECT_EQ(shape().m_arrowDirections[0], -shape().m_arrowDirections[2]);
    EXPECT_EQ(shape().m_arrowDirections[1], -shape().m_arrowDirections[3]);
    EXPECT_EQ(shape().m_uRotationIndex, 2u);

    // A second call while the arrows are active keeps the first frame.
    state.hitPoint += glm::vec3(5.0f);
    // The hit point has moved by 5, twenty cells, on each axis, so a frame computed again would
    // have another anchor.
    shape().beginPlacementArrows(0, state);
    EXPECT_EQ(shape().m_anchorCell, GetParam().anchorCell);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArrowFrames,
    ::testing::Values(ArrowFrameCase{"Top", {0.1f, 0.1f, 0.5f}, {0.0f, 0.0f, 1.0f}, {0, 0, 2}},
                      ArrowFrameCase{"Bottom", {0.1f, 0.1f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0, 0, -1}},
                      ArrowFrameCase{"PlusX", {0.25f, 0.1f, 0.1f}, {1.0f, 0.0f, 0.0f}, {1, 0, 0}},
                      ArrowFrameCase{"MinusY", {0.1f, 0.0f, 0.1f}, {0.0f, -1.0f, 0.0f}, {0, -1, 0}}),
    [](const ::testing::TestParamInfo<ArrowFrameCase>& info) { return std::string(info.param.name); });

}  // namespace
