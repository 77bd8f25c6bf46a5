/*
 * Checks the debug line drawer through the vertex list it collects and the counters of its draws.
 * Each line adds two vertices to the list, and render() draws what has gathered and then empties
 * it. Shapes are therefore examined before render(), and draw counts after it. Named arrows are
 * kept apart from that list and join every render until they are removed.
 */
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/DebugDrawer.h"

namespace {

struct ShapeCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*draw)(DebugDrawer&);
    std::size_t lines;
};

class DebugShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DebugShapes, LineCount)
{
    DebugDrawer drawer;
    GetParam().draw(drawer);
    EXPECT_EQ(drawer.vertices().size(), 2 * GetParam().lines);
}

// An arrow is one shaft and three head lines, 4 in all. An arrow of zero length has no direction
// and draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DebugShapes,
    ::testing::Values(
        ShapeCase{"Line", [](DebugDrawer& d) { d.drawLine({0, 0, 0}, {1, 2, 3}, {1, 1, 1, 1}); }, 1},
        ShapeCase{"ArrowAlongX", [](DebugDrawer& d) { d.drawArrow({0, 0, 0}, {2, 0, 0}, {1, 1, 1, 1}); }, 4},
        ShapeCase{"ArrowAlongMinusX", [](DebugDrawer& d) { d.drawArrow({0, 0, 0}, {-2, 0, 0}, {1, 1, 1, 1}); }, 4},
        ShapeCase{"ZeroArrow", [](DebugDrawer& d) { d.drawArrow({1, 1, 1}, {1, 1, 1}, {1, 1, 1, 1}); }, 0},
        ShapeCase{"Box", [](DebugDrawer& d) { d.drawBox({0, 0, 0}, {1, 2, 3}, {1, 1, 1, 1}); }, 12},
        ShapeCase{"Transform", [](DebugDrawer& d) { d.drawTransform(glm::mat4(1.0f)); }, 12},
        ShapeCase{"Octahedron", [](DebugDrawer& d) { d.drawOctahedron({0, 0, 0}, {1, 1, 1, 1}, 0.5f); }, 8}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Every head line starts at the arrow's tip and is 0.1 times the head vector long, and the head
// points back along the shaft.
TEST(DebugDrawer, ArrowHeadSitsAtTheTip)
{
    for (const glm::vec3& end : {glm::vec3(2, 0, 0), glm::vec3(0, 3, 0), glm::vec3(1, 1, 1), glm::vec3(0, 0, -4)}) {
        DebugDrawer drawer;
        drawer.drawArrow({0, 0, 0}, end, {1, 0, 0, 1});
        const auto& v = drawer.vertices();
        ASSERT_EQ(v.size(), 8u);
        const glm::vec3 d = glm::normalize(end);
        // Exactly one component is non-zero. The head length is then 0.1 × sqrt(1² + 0.75²) =
        // 0.125; for the diagonal arrow only equal lengths are checked.
        const bool alongAnAxis = (end.x != 0) + (end.y != 0) + (end.z != 0) == 1;
        // Vertices 0 and 1 are the shaft, so the first head line is 2 and 3, with its far end at
        // 3.
        const float firstLength = glm::length(glm::vec3(v[3].position) - end);
        for (int line = 1; line < 4; ++line) {
            EXPECT_EQ(glm::vec3(v[2 * line].position), end);
            const glm::vec3 head = glm::vec3(v[2 * line + 1].position) - end;
            EXPECT_LT(glm::dot(head, d), 0.0f);
            EXPECT_NEAR(glm::length(head), firstLength, 1e-5f);
            // Along an axis the side vector is a unit one: the head is 0.1 x |(side, -0.75)|.
            if (alongAnAxis)
                EXPECT_NEAR(glm::length(head), 0.125f, 1e-5f);
        }
    }
}

TEST(DebugDrawer, LinesAreOpaqueWithWZero)
{
    DebugDrawer drawer;
    // The alpha passed in is 0, to show that the drawer replaces it with 1.
    drawer.drawLine({1, 2, 3}, {4, 5, 6}, {0.2f, 0.4f, 0.6f, 0.0f});
    for (const auto& vertex : drawer.vertices()) {
        EXPECT_EQ(vertex.colour, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
        EXPECT_EQ(vertex.position.w, 0.0f);
    }
}

TEST(DebugDrawer, DropsLinesBeyondTheFrameLimit)
{
    DebugDrawer drawer;
    // One line more than fits: 131,072 lines × 2 vertices = 262,144.
    for (int i = 0; i < 131073; ++i)
        drawer.drawLine({0, 0, 0}, {1, 0, 0}, {1, 1, 1, 1});
    EXPECT_EQ(drawer.vertices().size(), 262144u);
    drawer.render();
    EXPECT_EQ(drawer.lastDrawVertexCount(), 262144u);
}

TEST(DebugDrawer, EmptyFrameIssuesNoDrawAndRenderEmptiesTheList)
{
    DebugDrawer drawer;
    drawer.render();
    EXPECT_EQ(drawer.drawCount(), 0u);
    drawer.drawLine({0, 0, 0}, {1, 0, 0}, {1, 1, 1, 1});
    drawer.render();
    EXPECT_EQ(drawer.drawCount(), 1u);
    EXPECT_TRUE(drawer.vertices().empty());
    drawer.render();
    // The list was emptied by the render before, so this one has nothing to draw.
    EXPECT_EQ(drawer.drawCount(), 1u);
}

TEST(DebugDrawer, NamedArrowsLastUntilRemoved)
{
    DebugDrawer drawer;
    drawer.setArrow("a", {0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1});
    // The same name replaces the first arrow, so 4 lines × 2 = 8 vertices are drawn, not 16.
    drawer.setArrow("a", {0, 0, 0}, {0, 5, 0}, {0, 1, 0, 1});
    // Removing an unknown name does nothing.
    drawer.removeArrow("missing");
    drawer.render();
    EXPECT_EQ(drawer.drawCount(), 1u);
    EXPECT_EQ(drawer.lastDrawVertexCount(), 8u);
    drawer.render();
    EXPECT_EQ(drawer.drawCount(), 2u);
    drawer.removeArrow("a");
    drawer.render();
    EXPECT_EQ(drawer.drawCount(), 2u);
}

}  // namespace
