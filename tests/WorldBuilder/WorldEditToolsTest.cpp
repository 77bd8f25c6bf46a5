/*
 * Drives the editing tools as mouse and keyboard would, over a real world script and the game's
 * tile files, and checks what ends up in the world. Hover, press, drag and release become placing,
 * moving or erasing, and the world reports the cells to rebuild through a callback. The fixture
 * gathers those cells in one list that keeps growing until a test clears it. Placing a tile takes
 * a selection, a hover and a release, in that order.
 */
#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/WorldEditTools.h"
#include "support/TestSupport.h"

namespace {

using namespace worldbuilder;

const std::string kMeadow = "$GAME_DATA/Terrain/Tiles/normal_meadow.tile";
const std::string kRidge = "$GAME_DATA/Terrain/Tiles/normal_ridge.tile";

// The world builder's own script over the game's tiles, with the cells it asked to rebuild.
class EditTools : public ::testing::Test {
protected:
    // The path variable comes first because the tile paths start with it. The list is cleared
    // last, so cells reported while the terrain is created don't count as a test's own edits.
    EditTools()
    {
        (void)directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        world.setCellsChanged([this](const std::vector<IntPos>& cells) {
            rebuilt.insert(rebuilt.end(), cells.begin(), cells.end());
        });
        world.createTerrain(nullptr);
        rebuilt.clear();
    }

    // The casts cut towards zero, so -0.5 would ask for 0; pass whole numbers when the cell
    // matters.
    std::string tileAt(float x, float y) { return world.getTileAt(std::int32_t(x), std::int32_t(y)); }

    // The size is read from the file, so the marker covers the same area as the tile. No press is
    // needed: with a tile selected, the release places it.
    void place(const std::string& file, Vec3f at)
    {
        tools.selectTile({file, WorldEditTools::readTileSize(file)});
        tools.hover(at);
        tools.release(at);
    }

    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    DirectoryManager directories;
    EditorWorld world;
    // Built on world, so it must stay declared after it.
    WorldEditTools tools{world};
    std::vector<IntPos> rebuilt;
};

TEST_F(EditTools, PlaceRotateEraseAndUndoWithControlZ)
{
    ASSERT_EQ(WorldEditTools::readTileSize(kMeadow), 1);
    ASSERT_EQ(WorldEditTools::readTileSize(kRidge), 2);
    place(kMeadow, {10, 10, 0});
    // A size-2 area is centred on the cursor: (200, 50) puts its origin cell at (2, 0).
    place(kRidge, {200, 50, 0});
    // Cells are found by rounding down: -50 lies in cell -1, the same one the point (-1, -1)
    // reads.
    place(kMeadow, {-50, -50, 0});
    EXPECT_EQ(tileAt(10, 10), kMeadow);
    EXPECT_EQ(tileAt(230, 100), kRidge);
    EXPECT_EQ(tileAt(-1, -1), kMeadow);
    // One cell for each meadow and four for the ridge, in the order the tiles were placed.
    EXPECT_EQ(rebuilt, (std::vector<IntPos>{{0, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {-1, -1}}));

    // A taken cell shows the marker as invalid until placement is free.
    tools.hover({20, 20, 0});
    EXPECT_TRUE(tools.markerVisible());
    EXPECT_FALSE(tools.markerValid());
    tools.setFreePlacement(true);
    tools.hover({20, 20, 0});
    EXPECT_TRUE(tools.markerValid());
    tools.setFreePlacement(false);

    // A click with the cursor on a tile opens its tool panel; its buttons turn it.
    tools.selectTool(EditTool::Cursor);
    // (230, 100) is in cell (3, 1), the ridge's far corner, so any cell of a tile counts as the
    // tile, not just its origin.
    EXPECT_EQ(tools.hover({230, 100, 0}), "Hand");
    EXPECT_EQ(tools.hover({400, 100, 0}), "Point");
    tools.press({230, 100, 0}, 0.5f, 0.5f);
    tools.release({230, 100, 0});
    ASSERT_TRUE(tools.toolPanelVisible());
    // The anchor is the tile's centre: cells 2 to 3 and 0 to 1 span 128 to 256 and 0 to 128.
    EXPECT_EQ(tools.toolPanelAnchor(), (Vec3f{192, 64, 0}));
    EXPECT_EQ(tileAt(230, 100), kRidge) << "a click without a drag moves nothing";
    rebuilt.clear();
    tools.rotateRight();
    EXPECT_EQ(rebuilt, (std::vector<IntPos>{{2, 0}, {2, 1}, {3, 0}, {3, 1}}));

    tools.selectTool(EditTool::EraserSmall);
    tools.hover({-30, -30, 0});
    EXPECT_TRUE(tools.markerValid()) << "erasers are always shown as valid";
    tools.release({-30, -30, 0});
    EXPECT_EQ(tileAt(-1, -1), "");
    EXPECT_FALSE(tools.onKey(0, 90, 0)) << "Z alone is no undo";
    // The last argument carries the modifier keys, here Control. The undo brings the erased tile
    // back and also hides the marker.
    EXPECT_TRUE(tools.onKey(0, 90, 2));
    EXPECT_EQ(tileAt(-1, -1), kMeadow);
    EXPECT_FALSE(tools.markerVisible());
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

TEST_F(EditTools, GrabbedTilesMoveOnlyWhereTheyFit)
{
    place(kMeadow, {10, 10, 0});
    place(kRidge, {200, 10, 0});
    tools.selectTool(EditTool::Cursor);

    // Dragged onto the other tile: shown invalid, and the move fails on release.
    tools.press({10, 10, 0}, 0.5f, 0.5f);
    // A move of 0.005 from the press position is still a click; the next one, 0.1, starts the
    // drag.
    tools.drag({12, 12, 0}, 0.505f, 0.5f);
    EXPECT_FALSE(tools.dragging()) << "below the drag threshold";
    tools.drag({210, 10, 0}, 0.6f, 0.5f);
    ASSERT_TRUE(tools.dragging());
    EXPECT_FALSE(tools.markerValid());
    // The refused move leaves both tiles in place, and the grabbed one gets its tool panel as
    // after a click.
    tools.release({210, 10, 0});
    EXPECT_EQ(tileAt(10, 10), kMeadow);
    EXPECT_EQ(tileAt(200, 10), kRidge);
    EXPECT_TRUE(tools.toolPanelVisible());

    tools.press({10, 10, 0}, 0.5f, 0.5f);
    tools.drag({330, 140, 0}, 0.7f, 0.6f);
    EXPECT_TRUE(tools.markerValid());
    tools.release({330, 140, 0});
    EXPECT_EQ(tileAt(10, 10), "");
    EXPECT_EQ(tileAt(330, 140), kMeadow);
    EXPECT_FALSE(tools.grabbing());
    // Lifting and setting down are one undo step, so a single undo puts the tile back.
    tools.undo();
    EXPECT_EQ(tileAt(10, 10), kMeadow);

    // The camera scrolls while the tile is held still: it counts as dragged to the new ground.
    tools.press({10, 10, 0}, 0.5f, 0.5f);
    // The last two arguments equal those of the press, so only the ground has moved.
    tools.followScroll({330, 140, 0}, 0.5f, 0.5f);
    EXPECT_TRUE(tools.dragging());
    EXPECT_TRUE(tools.markerVisible());
    tools.release({330, 140, 0});
    EXPECT_EQ(tileAt(330, 140), kMeadow);
    // With nothing held the hover follows: a selected tile's marker moves to the new ground.
    tools.selectTile({kRidge, 2});
    tools.followScroll({700, 700, 0}, 0.5f, 0.5f);
    EXPECT_TRUE(tools.markerVisible());
    // 700 less the shift of 32 is 668, in the cell starting at 640; half of the tile's 128 makes
    // 704.
    EXPECT_EQ(tools.markerCentre().x, 704.0f);
    EXPECT_FALSE(tools.dragging());
}

TEST_F(EditTools, RotationKeysActOnlyOverTheFrameAndScrollKeysAddUp)
{
    // The second argument is key down, the third whether the cursor is over the frame. The result
    // tells whether the action was taken.
    EXPECT_TRUE(tools.onAction(WorldEditTools::kActionNextRotation, true, true));
    EXPECT_EQ(tools.rotation(), 3);
    EXPECT_TRUE(tools.onAction(WorldEditTools::kActionPreviousRotation, true, true));
    EXPECT_EQ(tools.rotation(), 0);
    EXPECT_FALSE(tools.onAction(WorldEditTools::kActionNextRotation, true, false));
    EXPECT_EQ(tools.rotation(), 0);
    tools.onAction(WorldEditTools::kActionForward, true, true);
    tools.onAction(WorldEditTools::kActionStrafeLeft, true, true);
    EXPECT_EQ(tools.scrollY(), 1.0f);
    EXPECT_EQ(tools.scrollX(), -1.0f);
    // Letting a key go takes back just its own share, so the sideways scroll isn't touched.
    tools.onAction(WorldEditTools::kActionForward, false, true);
    EXPECT_EQ(tools.scrollY(), 0.0f);
    EXPECT_FALSE(tools.onAction(99, true, true));

    world.distance = 400.0f;
    tools.zoom(-120);
    EXPECT_FLOAT_EQ(world.distance, 425.6f);
    // A sideways drag of -0.1 adds 0.1 * pi to the yaw, while 2.0 upwards runs into the 90 degree
    // pitch limit.
    tools.orbitDrag(-0.1f, 2.0f);
    tools.orbitRelease();
    EXPECT_EQ(world.pitch, 1.5707963f);
    EXPECT_NEAR(world.yaw, 2.3561945f + 0.1f * 3.14159265f, 1e-5f);
}

}  // namespace
