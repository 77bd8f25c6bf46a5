// Writes the save that tools_under_xvfb.sh opens in the game program. The host walks from the
// spawn point backwards into a corner of two low walls 8 m ahead, where it stands at a known place
// (2 m left and 8 m ahead of the spawn point) facing the spawn point. Around that station: a lever
// and an unwired light on a bench ahead, a yellow crate to the left for the lift, and a small cyan
// cube ahead on the left for the sledgehammer; the joined game, at the spawn point, sees them all.
// Runs only when that script asks for it, with the file to write in VORLIX_TOOLS_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ToolsSave.*
//
// Every look ray of a standing player in first person passes through the point 0.575 m above its
// capsule's centre, 1.275 m above the ground (the eye sits there, set back 0.25 m along the
// view): the script aims by the angles from that point, which the numbers below keep simple.
#include <gtest/gtest.h>

#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kToolsBlock = uuidFromString("aeaaff12-d43b-42c1-8bc3-d6a370248a39");
const Uuid kToolsLever = uuidFromString("acd7fbd0-2f16-4253-9a5e-721fd683229d");
const Uuid kToolsLight = uuidFromString("f752a20e-160c-4742-9e43-7920fc44db04");
// Colours nothing else in a bare world has, so the script can find the bodies by hue.
constexpr std::uint32_t kCrateYellow = 0xFF00FFFFu;
constexpr std::uint32_t kCubeCyan = 0xFFFFFF00u;
constexpr std::uint32_t kBenchGrey = 0xFF808080u;
constexpr std::uint32_t kLightWhite = 0xFFFFFFFFu;

class DISABLED_ToolsSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_ToolsSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_TOOLS_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();
    ASSERT_TRUE(shapes.isBlock(kToolsBlock));
    // Positions are in metres from the spawn point on the ground.
    auto walls = stationWalls(kToolsBlock, kBenchGrey);

    // The bench, 0.0875 m above the ground: a pillar 1 m tall carries the lever (2 cells tall),
    // another 1 m further from the spawn point's line the light (1 cell), so that their centres
    // lie 0.0625 m above and below eye height. Seen from the station: the lever straight ahead
    // 2.5 m away, the light 21.8 degrees to the right.
    auto bench = registry->createStaticBody(fromSpawnGround(-2.125f, 5.375f, 0.0875f), 0);
    registry->attachShapeToBody(block(kToolsBlock, {0, 0, 0}, {1, 1, 4}, kBenchGrey), bench, true);
    registry->attachShapeToBody(block(kToolsBlock, {-4, 0, 0}, {1, 1, 4}, kBenchGrey), bench, true);
    std::vector<std::shared_ptr<ControllerBase>> parts;
    parts.push_back(addPart(bench, kToolsLever, {0, 0, 4}, kBenchGrey));
    parts.push_back(addPart(bench, kToolsLight, {-4, 0, 4}, kLightWhite));

    // The crate for the lift, 1 m square and 0.5 m tall: seen from the station 3.5 m to the left.
    auto crate = registry->createDynamicBody(fromSpawnGround(1.0f, 7.5f, 0.0f), 0);
    registry->attachShapeToBody(block(kToolsBlock, {0, 0, 0}, {4, 4, 2}, kCrateYellow), crate, true);
    // The cube for the sledgehammer, 0.5 m: 1.2 m ahead and 1.2 m to the left of the station.
    auto cube = registry->createDynamicBody(fromSpawnGround(-1.05f, 6.55f, 0.0f), 0);
    registry->attachShapeToBody(block(kToolsBlock, {0, 0, 0}, {2, 2, 2}, kCubeCyan), cube, true);

    settle();
    parts.clear();
    walls.reset();
    bench.reset();
    crate.reset();
    cube.reset();
    closeSave();
}

}  // namespace
