// Writes the save that tile_world_two_games.sh opens in the game program: a new world on the tile
// island (game mode 0) with a red crate, free to move, held 1 m above the island's ground 8 m
// ahead (+y) of the spawn point. The host's physics drops it onto the ground there, however the
// hills lie. Runs only when that script asks for it, with the file to write in
// VORLIX_TILE_WORLD_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_TileWorldSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/World/WorldManager.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kTileWorldConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
// Red (0xAABBGGRR): the island's grass, rock and sky have none of it.
constexpr std::uint32_t kTileWorldCrateColour = 0xFF0000FFu;

class DISABLED_TileWorldSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_TileWorldSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_TILE_WORLD_SAVE_PATH", static_cast<EGameMode>(0)));
    ASSERT_NE(g_vorlixWorldManager, nullptr);
    ASSERT_EQ(g_vorlixWorldManager->getWorldTerrainType(0), TerrainType_Alpha);
    const btVector3 spawn = spawnGround();
    // The ground 8 m ahead, where a standing capsule would come to rest there.
    const btVector3 ahead = Character::sweepCapsule(btVector3(spawn.x(), spawn.y() + 8.0f, 512.0f), btVector3(0, 0, -1024.0f)) -
                            btVector3(0, 0, kCapsuleCentreHeight);
    ASSERT_GT(ahead.z(), -100.0f) << "no ground ahead of the spawn point";
    // 1 m across, its lowest corner at the origin.
    auto crate = objectManager().createDynamicBody(
        btTransform(btQuaternion::getIdentity(), ahead + btVector3(-0.5f, -0.5f, 1.0f)), 0);
    objectManager().attachShapeToBody(
        objectManager().createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                         shapeManager().createBlockShape(kTileWorldConcrete, kTileWorldCrateColour, {4, 4, 4})),
        crate, true);
    settle();
    crate.reset();
    closeSave();
}

}  // namespace
