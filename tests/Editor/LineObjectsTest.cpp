// The editor's line objects without a device: the selection boxes' instances, the box system's
// box, the grid's placement under the camera, and the buffers they are made of.
#include <set>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "editor/BoxManager.h"
#include "editor/SelectionBoxes.h"
#include "support/TestSupport.h"

using namespace ordwright;

namespace {

// Checks the geometry, buffers and transforms that the line objects hand to the renderer, reading
// them from memory without drawing a frame. Two tests examine the vertex generators alone, and one
// tests the grid's follow formula as a pure function. The others change a document's
// TerrainEntities by selecting, placing or deleting, call update(), and then read the renderables.
// That update matters: it carries the selection and the camera position into the transforms.
// Clearing by a new tile is the exception, as the grid is hidden without one.
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// Compares the components one by one without stopping, so a failure names each wrong axis by its
// index. The tolerance is absolute, 0.0001 units.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " [" << i << "]";
}

// Needs a renderable with at least one level holding one submesh. The reference points into the
// renderable and is valid no longer than that is.
const rend::SubMesh& subMeshOf(const rend::Renderable& renderable) { return renderable.m_lods[0].subMeshes[0]; }

}  // namespace

TEST(SelectionBoxes, TheLineListIsTheTwelveEdgesOfTheUnitCube)
{
    // 72 floats are 12 lines of two ends with three coordinates each.
    const std::array<float, 72> v = SelectionBoxes::edgeVertices();
    std::set<std::pair<std::array<float, 3>, std::array<float, 3>>> edges;
    for (std::size_t line = 0; line < 12; ++line) {
        std::array<float, 3> a{}, b{};
        int differing = 0;
        for (int c = 0; c < 3; ++c) {
            a[c] = v[line * 6 + c];
            b[c] = v[line * 6 + 3 + c];
            EXPECT_EQ(std::abs(a[c]), 0.5f);
            EXPECT_EQ(std::abs(b[c]), 0.5f);
            differing += a[c] != b[c];
        }
        // With all coordinates at plus or minus 0.5, one difference means an edge. None would be a
        // point, two a diagonal across a face, three a diagonal through the cube.
        EXPECT_EQ(differing, 1) << "line " << line << " runs along one axis, corner to corner";
        // The smaller end goes first, so the same edge listed in the opposite direction counts as
        // a repeat.
        edges.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
    }
    // A cube has 12 edges, so 12 different ones leave none out.
    EXPECT_EQ(edges.size(), 12u) << "no edge twice";
}

TEST(BoxManager, TheCubeIsTwelveTrianglesOnTheFacesOfItsHalfExtents)
{
    const std::vector<float> v = BoxManager::cubeVertices(2.0f, 2.0f, 2.0f);
    // 12 triangles x 3 vertices x 4 floats x 4 bytes = 576.
    ASSERT_EQ(v.size() * sizeof(float), 576u);
    std::set<std::array<float, 3>> corners;
    for (std::size_t t = 0; t < 12; ++t) {
        glm::vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            // Vertices are four floats apart: triangle 1, vertex 2 starts at (3 + 2) x 4 = 20. The
            // fourth float is 1 throughout.
            const float* x = &v[(t * 3 + std::size_t(k)) * 4];
            p[k] = {x[0], x[1], x[2]};
            EXPECT_EQ(x[3], 1.0f);
            corners.insert({x[0], x[1], x[2]});
        }
        // The cross product's length is twice the triangle's area. Half of a 4 by 4 face gives 16,
        // while three points in a line give 0.
        EXPECT_GT(glm::length(glm::cross(p[1] - p[0], p[2] - p[0])), 1.0f) << "triangle " << t << " is not flat";
        int onFace = 0;
        // Counts the axes on which all three vertices share the same coordinate at plus or minus
        // 2, which means they lie in that face's plane.
        for (int c = 0; c < 3; ++c)
            onFace += std::abs(p[0][c]) == 2.0f && p[0][c] == p[1][c] && p[1][c] == p[2][c];
        EXPECT_EQ(onFace, 1) << "triangle " << t << " lies on one face";
    }
    // The set drops repeats: the 36 vertices come down to the cube's 8 corners.
    EXPECT_EQ(corners.size(), 8u);
}

// The buffers through the resource manager, named and sized as the renderer expects, and what
// each renderable draws them as.
TEST(EditorLineObjects, BuffersAndRenderablesOfTheSelectionTheBoxesAndTheGrid)
{
    testsupport::RecordingConsole console;
    // Created before the document, so it is there when the document makes its buffers and is
    // destroyed after it.
    ResourceManager resources(2);
    editortest::Document doc;
    doc.newTile(2);
    TerrainEntities& e = doc.entities();
    const struct {
        const char* name;
        const rend::Renderable& renderable;
        std::uint32_t bytes, stride, drawKind;
        const char* vertexEntry;
        const char* pixelEntry;
        bool instanced;
    } cases[] = {
        {"LineVertexBuffer", e.selectionBoxes().renderable(), 288, 12, rend::DRAW_LINES, "cubeVS", "linesPS", true},
        {"CubeVertexBuffer", e.boxManager().renderable(), 576, 16, rend::DRAW_TRIANGLES, "cubeVS", "linesPS", true},
        {"GridVertexBuffer", e.grid().renderable(), 98304, 12, rend::DRAW_LINES, "gridVS", "gridPS", false},
    };
    // The sizes follow from the vertex layouts: 288 / 12 = 24 ends for the 12 edges, 576 / 16 = 36
    // cube vertices, and 98304 / 12 = 8192 ends for 4096 grid lines.
    for (const auto& c : cases) {
        const rend::SubMesh& subMesh = subMeshOf(c.renderable);
        // Ends the test when a stream is absent, as the lines below read through the pointer.
        ASSERT_NE(subMesh.vertexStream, nullptr) << c.name;
        EXPECT_EQ(subMesh.vertexStream->m_name, c.name);
        EXPECT_EQ(subMesh.vertexStream->m_uSize, c.bytes) << c.name;
        EXPECT_EQ(subMesh.vertexStream->m_uStride, c.stride) << c.name;
        EXPECT_EQ(subMesh.vertexStream->m_uDrawKind, c.drawKind) << c.name;
        EXPECT_EQ(subMesh.shaderDesc.vertexEntry, c.vertexEntry) << c.name;
        EXPECT_EQ(subMesh.shaderDesc.pixelEntry, c.pixelEntry) << c.name;
        EXPECT_EQ(subMesh.passMask, 0x2000000u) << c.name;
        EXPECT_EQ(c.renderable.isInstanced(), c.instanced) << c.name;
        if (c.instanced)
            EXPECT_NE(c.renderable.m_uFlags & rend::RENDERABLE_INSTANCE_MATRIX, 0) << c.name << " streams its matrices";
    }
    const rend::SubMesh& grid = subMeshOf(e.grid().renderable());
    ASSERT_EQ(grid.constantBuffers.size(), 1u);
    EXPECT_EQ(grid.constantBuffers[0]->m_name, "GridCustomBuffer");
    EXPECT_EQ(grid.constantBuffers[0]->m_uSize, 16u);
    // The first constant is the spacing, 16 before a grid has been placed. Four floats fill the 16
    // bytes checked above.
    EXPECT_EQ(std::vector<float>(e.grid().constants(), e.grid().constants() + 4),
              (std::vector<float>{16.0f, 1024.0f, 0.0f, 0.0f}));
    // A spacing of 16 blocks is therefore 16 x 0.25 = 4 units.
    EXPECT_EQ(e.grid().renderable().m_transforms[0].m_scale, glm::vec3(0.25f)) << "mesh units are blocks";

    // The box system's one box: the identity, drawn.
    const rend::Renderable& boxes = e.boxManager().renderable();
    EXPECT_EQ(boxes.m_uInstanceCount, 1u);
    ASSERT_EQ(boxes.m_transforms.size(), 1u);
    expectNear(boxes.m_transforms[0].m_position, glm::vec3(0.0f), "box position");
    expectNear(boxes.m_transforms[0].m_scale, glm::vec3(1.0f), "box scale");
    // The transforms are allocated at full capacity from the start, even with nothing selected;
    // count() tells how many are in use.
    EXPECT_EQ(e.selectionBoxes().renderable().m_transforms.size(), SelectionBoxes::kCapacity);
}

// One box per selected object: the object's transform composed with its bounds' centre and size;
// objects without bounds get a unit box at the object.
TEST(EditorLineObjects, SelectionBoxesAreTheSelectedObjectsBounds)
{
    editortest::Document doc;
    doc.newTile(2);
    TerrainEntities& e = doc.entities();
    // This turn takes +z to -y. At scale 0.5 the tree's centre, 10 up, is 5 from its foot, so the
    // box centre moves from y 20 to 15; its 20 units of size become 10.
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    const int rock = e.addAsset("Rock", {1.0f, 2.0f, 3.0f}, kIdentity, 0.25f, {});
    // The tree stands 0 to 20 high: turned a quarter about x it lies along -y.
    const int tree = e.addAsset("Tree", {20.0f, 20.0f, 0.0f}, quarter, 0.5f, {});
    e.placeGrid(makeTransform({4.0f, 8.0f, 0.0f}, kIdentity, glm::vec3(1.0f)));
    const int grid = e.gridId();
    const struct {
        const char* what;
        int id;
        glm::vec3 position, scale;
        glm::quat rotation;
    } cases[] = {
        {"rock", rock, {1.0f, 2.0f, 3.0f}, glm::vec3(0.5f), kIdentity},
        {"turned tree", tree, {20.0f, 15.0f, 0.0f}, glm::vec3(10.0f), quarter},
        {"grid (no bounds)", grid, {4.0f, 8.0f, 0.0f}, glm::vec3(1.0f), kIdentity},
    };
    // Passing true adds to the selection. Boxes come in the order of selection, which lets the
    // loop below match them to the cases by index.
    for (const auto& c : cases)
        e.select(c.id, true);
    e.update(false);
    const SelectionBoxes& boxes = e.selectionBoxes();
    ASSERT_EQ(boxes.count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Transform& box = boxes.renderable().m_transforms[i];
        expectNear(box.m_position, cases[i].position, std::string(cases[i].what) + " position");
        expectNear(box.m_scale, cases[i].scale, std::string(cases[i].what) + " scale");
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // ignored.
        EXPECT_NEAR(std::abs(glm::dot(box.m_rotation, cases[i].rotation)), 1.0f, 1e-5f) << cases[i].what;
    }
    // Selecting id 0 without adding empties the selection.
    e.select(0, false);
    e.update(false);
    EXPECT_EQ(boxes.count(), 0u) << "nothing selected, no box";

    // More than the boxes can hold: the first 1,024 are drawn.
    for (int i = 0; i < 1030; ++i)
        e.select(e.addAsset("Rock", {float(i % 100), float(i / 100), 0.0f}, kIdentity, 0.25f, {}), true);
    // The limit applies to the boxes and not to the selection, which keeps all 1030 objects.
    ASSERT_EQ(e.selection().size(), 1030u);
    e.update(false);
    EXPECT_EQ(boxes.count(), SelectionBoxes::kCapacity);
    // Index 1023 is the rock with i = 1023, placed at x 1023 % 100 = 23 and y 1023 / 100 = 10. It
    // shows that the first objects are kept, in order.
    expectNear(boxes.renderable().m_transforms[1023].m_position, {23.0f, 10.0f, 0.0f}, "last box");
}

// The grid's drawing sits at the origin across the plane and follows the camera along it in
// whole grid steps (spacing x 0.25 units).
TEST(OrdwrightGrid, TheDrawingFollowsTheCameraInWholeStepsAlongThePlane)
{
    // The camera is measured from the world's origin, not the grid's: y gives trunc(-6 / 4) = -1
    // step, so 2 - 4 = -2. The negative value also tells truncation from rounding down, which
    // would give -6.
    const glm::vec3 camera(9.5f, -6.0f, 50.0f);
    const struct {
        const char* what;
        glm::quat rotation;
        float spacing;
        glm::vec3 expected;
    } cases[] = {
        // Steps of 4 units: trunc(9.5 / 4) = 2, trunc(-6 / 4) = -1.
        {"flat", kIdentity, 16.0f, {9.0f, -2.0f, 3.0f}},
        {"flat, spacing 16.9 is 16", kIdentity, 16.9f, {9.0f, -2.0f, 3.0f}},
        // Steps of 2 units: trunc(4.75) = 4, trunc(-3) = -3.
        {"flat, spacing 8", kIdentity, 8.0f, {9.0f, -4.0f, 3.0f}},
        // Steps of 2 units: trunc(9.5 / 2) = 4, trunc(50 / 2) = 25.
        {"standing across y", glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)), 8.0f, {9.0f, 2.0f, 53.0f}},
        {"standing across x", glm::angleAxis(glm::radians(-90.0f), glm::vec3(0.0f, 1.0f, 0.0f)), 16.0f,
         {1.0f, -2.0f, 51.0f}},
        {"spacing 0 stays at the origin", kIdentity, 0.5f, {1.0f, 2.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        // The spacing travels in the scale's x and its fraction is dropped. 0.5 thus becomes 0, a
        // step of no length, and the drawing stays at the grid's origin.
        const Transform grid = makeTransform({1.0f, 2.0f, 3.0f}, c.rotation, glm::vec3(c.spacing, 0.0f, 0.0f));
        expectNear(OrdwrightGrid::followPosition(grid, camera), c.expected, c.what);
    }
}

// Placed, the grid shows, keeps its spacing in the constants and moves under the camera; removed
// or cleared, it is hidden again, and it is never drawn before it is placed.
TEST(OrdwrightGrid, ShownWhilePlacedWithTheSpacingInItsConstants)
{
    editortest::Document doc;
    doc.newTile(2);
    TerrainEntities& e = doc.entities();
    OrdwrightGrid& grid = e.grid();
    e.update(false);
    EXPECT_FALSE(grid.isVisible()) << "no grid placed";
    doc.camera->setPosition({9.5f, -6.0f, 50.0f});
    // The scale of 1 is not taken as the spacing here: the drawing follows in steps of 4 units,
    // which is the spacing of 16 that the grid starts with.
    e.placeGrid(makeTransform({1.0f, 2.0f, 3.0f}, kIdentity, glm::vec3(1.0f)));
    e.update(false);
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.renderable().m_uFlags & rend::RENDERABLE_VISIBLE, rend::RENDERABLE_VISIBLE);
    expectNear(grid.renderable().m_transforms[0].m_position, {9.0f, -2.0f, 3.0f}, "followed");
    const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    // Unlike placing, setting the transform does take the spacing from the scale's x: 8.7 is cut
    // to 8 in the constants.
    grid.setTransform(e.gridId(), makeTransform({1.0f, 2.0f, 3.0f}, turned, glm::vec3(8.7f, 0.0f, 0.0f)));
    e.update(false);
    EXPECT_EQ(grid.constants()[0], 8.0f);
    EXPECT_NEAR(std::abs(glm::dot(grid.renderable().m_transforms[0].m_rotation, turned)), 1.0f, 1e-6f);
    // The grid is removed like other objects, through the selection and by its id.
    e.select(e.gridId(), false);
    e.deleteSelection();
    e.update(false);
    EXPECT_FALSE(grid.isVisible()) << "removed";
    EXPECT_EQ(grid.renderable().m_uFlags & rend::RENDERABLE_VISIBLE, 0);
    e.placeGrid(makeTransform({1.0f, 2.0f, 3.0f}, kIdentity, glm::vec3(1.0f)));
    e.update(false);
    EXPECT_TRUE(grid.isVisible());
    // No update follows, so clearing the tile has to hide the grid by itself.
    doc.newTile(2);
    EXPECT_FALSE(grid.isVisible()) << "cleared with the tile";
}
