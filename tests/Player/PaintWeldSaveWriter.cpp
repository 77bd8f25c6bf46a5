// Writes the save that paint_weld_under_xvfb.sh opens in the game program. The host (user 4201)
// finds the paint tool on key 4 and the weld tool on key 5 of its hotbar. It walks from the spawn
// point backwards into a corner of two low walls 8 m ahead, where it stands at a known place (2 m
// left and 8 m ahead of the spawn point) facing the spawn point. Around that station: a white
// panel straight ahead to paint, and on the left a magenta cube and a cyan plank, both loose, for
// the weld tool; the joined game, at the spawn point, sees them all.
// Runs only when that script asks for it, with the file to write in VORLIX_PAINT_WELD_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_PaintWeldSave.*
//
// Every look ray of a standing player in first person passes through the point 0.575 m above its
// capsule's centre, 1.275 m above the ground: the script aims by the angles from that point.
#include <gtest/gtest.h>

#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "ObjectModel/NetObjTestSupport.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kPaintWeldBlock = uuidFromString("aeaaff12-d43b-42c1-8bc3-d6a370248a39");
// The host's user id in the script.
constexpr std::uint64_t kPaintWeldHost = 4201;
// Hotbar slots: keys 4 and 5.
constexpr std::int32_t kPaintSlot = 3;
constexpr std::int32_t kWeldSlot = 4;
// Colours nothing else in a bare world has, so the script can find the bodies by hue.
constexpr std::uint32_t kPanelWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kWallGrey = 0xFF808080u;
constexpr std::uint32_t kSourceMagenta = 0xFFFF00FFu;
constexpr std::uint32_t kTargetCyan = 0xFFFFFF00u;

class DISABLED_PaintWeldSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_PaintWeldSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_PAINT_WELD_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();
    ASSERT_TRUE(shapes.isBlock(kPaintWeldBlock));

    // The host's player, as the server keeps it between sessions, with both tools in its hotbar.
    {
        testsupport::ServerScope server;
        PlayerManager* players = playerManager();
        ASSERT_NE(players, nullptr);
        players->addPlayer(kPaintWeldHost);
        PlayerBase* host = players->getPlayerByUserId(kPaintWeldHost);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(g_vorlixContainerManager, nullptr);
        const std::shared_ptr<Container2> hotbar = g_vorlixContainerManager->getContainer(host->getHotbarContainerId());
        ASSERT_NE(hotbar, nullptr);
        // A tool the hotbar names by its type alone is handed the player's own tool of that type
        // when the save is opened again.
        const auto give = [&](std::int32_t slot, const Uuid& uuid) { ASSERT_TRUE(hotbar->setItem(slot, {uuid, -1, 0}, 1)); };
        give(kPaintSlot, paintToolUuid);
        give(kWeldSlot, weldToolUuid);
        hotbar->markChanged();
        // A player without a character is saved only when asked.
        players->savePlayer(*host);
    }

    // Positions are in metres from the spawn point on the ground.
    auto walls = stationWalls(kPaintWeldBlock, kWallGrey);

    // The panel to paint, one cell thick (a painted cell shows on both sides), 1 m wide and 2 m
    // tall: its face 2.25 m straight ahead of the station, from x = -2.5 to -1.5.
    auto panel = registry->createStaticBody(fromSpawnGround(-2.5f, 5.5f, 0.0f), 0);
    registry->attachShapeToBody(block(kPaintWeldBlock, {0, 0, 0}, {4, 1, 8}, kPanelWhite), panel, true);

    // The weld tool's creations on the ground, clear of the walk to the station and seen from it
    // on the left: a 0.5 m cube whose top's centre is 3 m to the left and 1.5 m ahead, and a
    // plank 1.5 m by 1 m, 0.25 m tall, whose top's centre is 4.5 m to the left and 1.5 m ahead.
    auto source = registry->createDynamicBody(fromSpawnGround(0.75f, 6.25f, 0.0f), 0);
    registry->attachShapeToBody(block(kPaintWeldBlock, {0, 0, 0}, {2, 2, 2}, kSourceMagenta), source, true);
    auto target = registry->createDynamicBody(fromSpawnGround(1.75f, 6.0f, 0.0f), 0);
    registry->attachShapeToBody(block(kPaintWeldBlock, {0, 0, 0}, {6, 4, 1}, kTargetCyan), target, true);

    settle();
    walls.reset();
    panel.reset();
    source.reset();
    target.reset();
    closeSave();
}

}  // namespace
