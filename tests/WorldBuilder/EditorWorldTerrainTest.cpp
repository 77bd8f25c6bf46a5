// The editor world's drawn ground on a processor without a device: the whole world at once when
// the terrain is made, the script's edits rebuilt in place, nothing left when the world goes.
#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/Terrain/Client/WorldBuilderTerrain.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "support/TestSupport.h"

namespace {

using namespace worldbuilder;

constexpr std::uint32_t kSurfaceBit = 10;

TEST(EditorWorldTerrain, TheGroundIsDrawnAndFollowsTheScriptsEdits)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    DirectoryManager directories;
    (void)directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
    rend::RenderableProcessor processor{nullptr, 0};
    EditorWorld world;
    world.setProcessor(&processor);
    world.createTerrain(nullptr);
    ASSERT_NE(world.terrain(), nullptr) << log.dump();
    EXPECT_FALSE(world.showsSky()) << "no device, no sky";
    // 22 x 22 cells from -11 in 2 x 2 blocks: twelve a side.
    EXPECT_EQ(processor.list(kSurfaceBit).size(), 144u);

    terrain::NodeRecord origin;
    origin.level = terrain::WorldBuilderTerrain::kLevel;
    terrain::NodeRecord far = origin;
    far.x = far.y = -768;
    const auto& patches = world.terrain()->surface()->tileMap();
    const auto before = patches.at(origin);
    const auto untouched = patches.at(far);
    world.generator()->setTileAt(32, 32, 0, "$GAME_DATA/Terrain/Tiles/normal_meadow.tile", false);
    world.refreshDirtyCells();
    EXPECT_NE(patches.at(origin), before) << "the placed tile's block is built again";
    EXPECT_EQ(patches.at(far), untouched);
    EXPECT_EQ(processor.list(kSurfaceBit).size(), 144u);

    world.destroy(nullptr);
    EXPECT_EQ(world.terrain(), nullptr);
    EXPECT_EQ(processor.list(kSurfaceBit).size(), 0u);
}

}  // namespace
