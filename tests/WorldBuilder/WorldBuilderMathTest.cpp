/*
 * Checks the world builder's arithmetic by value: camera offset, pitch and zoom limits, tile
 * rotation, area snapping, world bounds, GUI panel fit and size filters. The tests share no state,
 * so they can run in any order. Where a limit matters, the input lies on or beyond it, or a step
 * is repeated until the limit has to hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/Gui/GuiFrame.h"
#include "game/WorldBuilder/WorldBuilderMath.h"

namespace {

using namespace worldbuilder;

TEST(WorldBuilderMath, DefaultCameraOffset)
{
    // At 45 degrees of pitch, 1600 splits into 1131.37 up and 1131.37 along the ground; the yaw of
    // 135 degrees then leaves 800 on each ground axis.
    const Vec3f offset = orbitOffset(2.3561945f, 0.7853982f, 1600.0f);
    EXPECT_NEAR(offset.x, -800.0f, 0.01f);
    EXPECT_NEAR(offset.y, -800.0f, 0.01f);
    EXPECT_NEAR(offset.z, 1131.37f, 0.01f);
}

TEST(WorldBuilderMath, PitchStaysBetween25And90Degrees)
{
    EXPECT_EQ(clampPitch(1.6f), 1.5707963f);
    EXPECT_EQ(clampPitch(0.1f), 0.43633243f);
    EXPECT_EQ(clampPitch(1.0f), 1.0f);
}

TEST(WorldBuilderMath, ZoomSteps)
{
    struct Case {
        float distance;
        int wheel;
        float expected;
    };
    // The step grows with the distance: 25.6 at 400, 128 at 1600. A negative wheel moves away.
    // From 1590 and 330 a full step would overshoot, so the result stops at 1600 and 320.
    for (const Case& c : {Case{400.0f, -120, 425.6f}, Case{400.0f, 120, 374.4f}, Case{1590.0f, -120, 1600.0f},
                          Case{330.0f, 120, 320.0f}, Case{1600.0f, 120, 1600.0f - 128.0f}})
        EXPECT_FLOAT_EQ(zoomDistance(c.distance, c.wheel), c.expected) << c.distance << " " << c.wheel;
    float d = 800.0f;
    for (int i = 0; i < 100; ++i) d = zoomDistance(d, 120);
    EXPECT_EQ(d, 320.0f);
    for (int i = 0; i < 100; ++i) d = zoomDistance(d, -120);
    EXPECT_EQ(d, 1600.0f);
}

TEST(WorldBuilderMath, RotationWraps)
{
    // Next counts down and previous counts up, both wrapping within 0 to 3.
    EXPECT_EQ(nextRotation(0), 3);
    EXPECT_EQ(nextRotation(2), 1);
    EXPECT_EQ(previousRotation(3), 0);
    EXPECT_EQ(previousRotation(1), 2);
}

TEST(WorldBuilderMath, AreasAreCentredOnTheCursor)
{
    struct Case {
        std::int32_t size;
        float shift;
    };
    // The shift is half a cell of 64 for each cell beyond the first: size 4 gives 3 * 32 = 96.
    for (const Case& c : {Case{1, 0.0f}, Case{2, 32.0f}, Case{4, 96.0f}, Case{8, 224.0f}})
        EXPECT_EQ(areaOriginShift(c.size), c.shift) << c.size;
    // A size-4 tile hovered at (300.4, -10.5): its origin cell centre is 96 below and left.
    const Vec3f snapped = snappedAreaPoint({300.4f, -10.5f, 0.0f}, 4);
    EXPECT_EQ(snapped.x, 204.0f);
    EXPECT_EQ(snapped.y, -107.0f);  // -106.5 rounds away from zero
    // The snapped point is floored to its cell corner, then half the tile's 256 is added: 204
    // gives 192 + 128 = 320, and -107 gives -128 + 128 = 0.
    const Vec3f centre = tileCentre(snapped, 4);
    EXPECT_EQ(centre.x, std::floor(204.0f / 64) * 64 + 128);
    EXPECT_EQ(centre.y, -128.0f + 128.0f);
}

TEST(WorldBuilderMath, DirtyCellsOutsideTheWorldAreDropped)
{
    // The default bounds run from -11 to 10 on both axes, ends included, and the cells that stay
    // keep their order.
    std::vector<IntPos> cells{{-12, 0}, {3, 4}, {11, 11}};
    dropCellsOutside(cells, CellBounds{});
    EXPECT_EQ(cells, (std::vector<IntPos>{{3, 4}}));
    std::vector<IntPos> edges{{-11, -11}, {10, 10}, {10, 11}, {-11, 5}};
    dropCellsOutside(edges, CellBounds{});
    EXPECT_EQ(edges, (std::vector<IntPos>{{-11, -11}, {10, 10}, {-11, 5}}));
}

TEST(WorldBuilderMath, PanelIsTheCentredSixteenByNineFit)
{
    struct Case {
        std::int32_t w, h, left, top, width, height;
        float scale;
    };
    // The tighter side decides: 1280 wide allows only 720 of the 1024 rows, so (1024 - 720) / 2 =
    // 152 stay free above. The scale is the width over 1920.
    for (const Case& c : {Case{3840, 1080, 960, 0, 1920, 1080, 1.0f}, Case{1280, 1024, 0, 152, 1280, 720, 2.0f / 3.0f},
                          Case{1920, 1080, 0, 0, 1920, 1080, 1.0f}}) {
        const GuiFrame r = computeGuiFrame(c.w, c.h);
        EXPECT_EQ(r.left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_FLOAT_EQ(r.scale.x, c.scale);
        EXPECT_FLOAT_EQ(r.scale.y, c.scale);
    }
}

TEST(WorldBuilderMath, SizeLabelsAndFilters)
{
    EXPECT_STREQ(tileSizeLabel(2), "Medium");
    EXPECT_STREQ(tileSizeLabel(8), "Extra Large");
    EXPECT_STREQ(tileSizeLabel(3), "NON STANDARD");
    // The filter text is an edge length, 64 to a cell, so 128 means size 2; 0 stands for no
    // restriction.
    EXPECT_EQ(filterTileSize("128"), 2);
    EXPECT_EQ(filterTileSize("512"), 8);
    EXPECT_EQ(filterTileSize("ALL"), 0);
}

}  // namespace
