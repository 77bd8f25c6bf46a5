// The block grid: its mesh, its spacing and how it follows the camera in its plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TileEditorCommon/Grid.h"

namespace {

using namespace tilebuilder;

TEST(Grid, FollowsTheCameraInWholeStepsOfItsPlane)
{
    GridTransform flat;
    flat.position = {1.0f, 2.0f, 3.0f};
    flat.scale = {16.0f, 0.0f, 0.0f};
    GridTransform coarse = flat;
    coarse.scale.x = 16.7f;  // spacing 16: steps of 4 units
    // The quarter turn sends the camera's second coordinate to z: 5 is cut to 4 and z goes from 3
    // to 7, while y, along the normal, keeps its 2.
    GridTransform wall = flat;
    wall.rotation = {0.70710677f, 0.0f, 0.0f, 0.70710677f};  // normal along y
    struct Case {
        const GridTransform& grid;
        float cx, cy;
        Vec3f expected;
    };
    // Each camera coordinate is cut towards zero to a whole step of 4, then added to the grid's
    // own position: 7.9 gives 1 + 4 = 5, and -7.9 gives 1 - 4 = -3, where rounding down would give
    // -7.
    const Case cases[] = {
        {flat, 7.9f, 0.0f, {5.0f, 2.0f, 3.0f}},
        {flat, -7.9f, 0.0f, {-3.0f, 2.0f, 3.0f}},
        {flat, 3.9f, 12.5f, {1.0f, 14.0f, 3.0f}},
        {coarse, 7.9f, 0.0f, {5.0f, 2.0f, 3.0f}},
        {wall, 9.0f, 5.0f, {9.0f, 2.0f, 7.0f}},
    };
    for (const Case& c : cases) {
        const Vec3f at = Grid::followPosition(c.grid, c.cx, c.cy);
        EXPECT_NEAR(at.x, c.expected.x, 1e-5f) << c.cx << ", " << c.cy;
        EXPECT_NEAR(at.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-5f);
    }
}

TEST(Grid, TheMeshAndTheSpacingConstant)
{
    std::vector<float> mesh(std::size_t(Grid::kVertexCount) * 3);
    Grid::buildMesh(mesh.data());
    // i = -1024 (even): (-1024, -1024), (1024, -1024), (-1024, -1024), (-1024, 1024).
    EXPECT_EQ((std::vector<float>(mesh.begin(), mesh.begin() + 12)),
              (std::vector<float>{-1024, -1024, 0.1f, 1024, -1024, 0.1f, -1024, -1024, 0.1f, -1024, 1024, 0.1f}));
    // Each i takes four vertices, or 12 floats, so this is the x of the second vertex for i =
    // -1023, the first odd line.
    EXPECT_EQ(mesh[12 + 3], 1025.0f) << "odd lines end one unit further";

    Grid grid(nullptr);
    grid.setupGrid();
    EXPECT_EQ(grid.spacing(), 16.0f);
    EXPECT_STREQ(grid.getName(), "Grid");
    GridTransform t = grid.getTransform();
    t.scale.x = 8.9f;
    grid.setTransform(t);
    grid.updateGrid(0, 0);
    // The camera moves but the spacing stays 8 (8.9 without its fraction), so this second call
    // must not write again.
    grid.updateGrid(10, 10);
    EXPECT_EQ(grid.spacing(), 8.0f);
    EXPECT_EQ(grid.m_uConstantWrites, 1u) << "written only when the spacing changes";
}

}  // namespace
