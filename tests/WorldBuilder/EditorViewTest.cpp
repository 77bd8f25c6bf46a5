// What the world builder draws over its view without a device: the placement area's outline in
// frame pixels, clipped at the camera, and the canvas handler's requests that draw nothing.
#include <gtest/gtest.h>

#include "game/WorldBuilder/EditorCanvasHandler.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/PlacementMarker.h"
#include "support/TestSupport.h"

namespace {

using namespace worldbuilder;

class AreaOutline : public ::testing::Test {
protected:
    AreaOutline()
    {
        world.frameWidth = 1000.0f;
        world.frameHeight = 500.0f;
        world.updateCamera(0, 0, 1.0f / 60, 0, 0);
    }
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    EditorWorld world;
};

TEST_F(AreaOutline, AnAreaInViewIsItsFourProjectedCorners)
{
    // A size-2 area centred on the target, which the frame's centre looks at.
    const auto outline = computeAreaOutline(world, {-64, -64, 0}, 2, 1000, 500);
    ASSERT_EQ(outline.size(), 4u);
    glm::vec2 centre(0.0f);
    for (const glm::vec2& point : outline) centre += point * 0.25f;
    // The view looks down the diagonal: the area is symmetric about the frame's middle column.
    EXPECT_NEAR(centre.x, 500.0f, 0.5f);
    EXPECT_NEAR(centre.y, 250.0f, 8.0f);
    const glm::vec2 first = world.projectToScreen({-64, -64, 0}, 1000, 500);
    EXPECT_NEAR(outline[0].x, first.x, 0.01f);
    EXPECT_NEAR(outline[0].y, first.y, 0.01f);
}

TEST_F(AreaOutline, CornersBehindTheCameraGiveWayToTheNearPlaneCrossings)
{
    // The camera stands over (-800, -800) looking along the diagonal: a ground point lies behind
    // its near plane where x + y < -3198. One corner behind gives five points, three behind give
    // three, all four behind give none.
    struct Case {
        Vec3f corner;
        std::int32_t size;
        std::size_t points;
    };
    for (const Case& c : {Case{{-1700, -1700, 0}, 4, 5}, Case{{-2000, -2000, 0}, 8, 3}, Case{{-3000, -3000, 0}, 2, 0}}) {
        const auto outline = computeAreaOutline(world, c.corner, c.size, 1000, 500);
        EXPECT_TRUE(outline.empty() || outline.size() >= 3u) << c.corner.x;
        EXPECT_EQ(outline.size(), c.points) << c.corner.x << ", " << c.corner.y;
        for (const glm::vec2& point : outline) EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
    }
}

TEST(EditorCanvasHandlerTest, WithoutACanvasNothingIsReleasedOrCopied)
{
    EditorCanvasHandler handler(64, 32);
    EXPECT_EQ(handler.renderTarget(), nullptr) << "no device, no target";
    EXPECT_FALSE(handler.release());
    MyGUI::Canvas::Event resizedOnly(false, true, false);
    handler.requestUpdateCanvas(nullptr, resizedOnly);
    handler.requestUpdateCanvas(nullptr, MyGUI::Canvas::Event(true, false, true));
    EXPECT_EQ(handler.copies(), 0u);
}

TEST(PlacementMarkerTest, TheBoxCoversTheAreaAndNamesTheShaderOfItsValidity)
{
    PlacementMarker marker;
    EXPECT_FALSE(marker.shown());
    marker.show({96, 96, 0}, 2, false);
    EXPECT_TRUE(marker.shown());
    EXPECT_STREQ(marker.pixelEntry(), "badTileVisualizationPS");
    const glm::vec3 scale = marker.box().m_transforms[0].m_scale;
    EXPECT_FLOAT_EQ(scale.x * PlacementMarker::kCubeSide, 128.0f);
    EXPECT_FLOAT_EQ(scale.y * PlacementMarker::kCubeSide, 128.0f);
    marker.show({32, 32, 0}, 1, true);
    EXPECT_STREQ(marker.pixelEntry(), "goodTileVisualizationPS");
    EXPECT_STREQ(marker.box().m_lods[0].subMeshes[0].shaderDesc.pixelEntry.c_str(), "goodTileVisualizationPS");
    marker.hide();
    EXPECT_FALSE(marker.shown());
}

}  // namespace
