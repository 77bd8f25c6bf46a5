// Reads back the tile that tile_editor_under_xvfb.sh saved through the editor's windows and prints
// its asset entities, one line each: "asset <uuid> at <x> <y> <z>". Fails when the tile does not
// read or holds no asset of the kind the run placed.
// Runs only when a script asks for it, with the tile in VORLIX_SAVED_TILE_PATH and the asset kind
// in VORLIX_SAVED_TILE_ASSET:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_SavedTile.HoldsThePlacedAsset
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "TileEditor/TileEditorTestSupport.h"

namespace {

TEST(DISABLED_SavedTile, HoldsThePlacedAsset)
{
    const char* path = std::getenv("VORLIX_SAVED_TILE_PATH");
    const char* asset = std::getenv("VORLIX_SAVED_TILE_ASSET");
    ASSERT_TRUE(path != nullptr && asset != nullptr) << "VORLIX_SAVED_TILE_PATH and VORLIX_SAVED_TILE_ASSET name the tile";
    tiletest::Tile tile;
    ASSERT_TRUE(tile.load(path)) << path;
    int placed = 0;
    for (const tilebuilder::Entity& e : tile.entities.entities()) {
        if (e.system != tilebuilder::TileEditorSystemType::Asset) continue;
        const Vec3f& at = e.transform.position;
        std::printf("asset %s at %.3f %.3f %.3f\n", e.asset.toString().c_str(), at.x, at.y, at.z);
        if (e.asset.toString() == asset) ++placed;
    }
    EXPECT_GE(placed, 1) << "the tile holds no " << asset;
}

}  // namespace
