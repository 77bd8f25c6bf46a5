// What the world builder draws over its view without a device: the canvas handler's requests that
// draw nothing and the placement marker's box.
#include <gtest/gtest.h>

#include "game/WorldBuilder/EditorCanvasHandler.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/PlacementMarker.h"
#include "support/TestSupport.h"

namespace {

using namespace worldbuilder;

TEST(EditorCanvasHandlerTest, WithoutACanvasNothingIsReleasedOrCopied)
{
    // Without a device the handler has no target, so neither request below has a picture to copy,
    // and release has nothing to give back and answers false.
    EditorCanvasHandler handler(64, 32);
    EXPECT_EQ(handler.renderTarget(), nullptr) << "no device, no target";
    EXPECT_FALSE(handler.release());
    // The three flags stand for texture changed, widget resized and update requested; here only
    // the size has changed.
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
    // The area's size is given in cells of 64 units, so size 2 has to make a box 128 units wide.
    EXPECT_FLOAT_EQ(scale.x * PlacementMarker::kCubeSide, 128.0f);
    EXPECT_FLOAT_EQ(scale.y * PlacementMarker::kCubeSide, 128.0f);
    marker.show({32, 32, 0}, 1, true);
    EXPECT_STREQ(marker.pixelEntry(), "goodTileVisualizationPS");
    // The entry must also reach the mesh's own shader description, not just the accessor, for the
    // second call to change what is drawn.
    EXPECT_STREQ(marker.box().m_lods[0].subMeshes[0].shaderDesc.pixelEntry.c_str(), "goodTileVisualizationPS");
    marker.hide();
    EXPECT_FALSE(marker.shown());
}

}  // namespace
