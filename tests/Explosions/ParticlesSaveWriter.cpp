// Writes the save that particles_under_xvfb.sh opens in the game program. A new player looks along
// +y from the spawn point:
//  - 10 m ahead and 5 m to the left stands a blue concrete block with a thruster on its left side,
//    its nozzle pointing left (-x), and a lever on its top, switched on and wired to the thruster:
//    the thruster fires from the start and its flame shows to the left of the block;
//  - 12 m ahead, across the walk, stands a magenta foam wall 4 m wide and 2 m tall with a
//    demolition charge on its face at chest height, a little right of the walk: a player walking
//    up to the wall sets it off, and the blast throws magenta debris out of the wall.
// Runs only when a script asks for it, with the file to write in VORLIX_PARTICLES_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ParticlesSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kParticlesConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
const Uuid kParticlesFoam = uuidFromString("cf3fdcfc-a7e5-4497-b000-ffda67dd8db7");
const Uuid kParticlesThruster = uuidFromString("c5fa6b47-43fe-4977-8a72-dd7386890b2a");
const Uuid kParticlesLever = uuidFromString("acd7fbd0-2f16-4253-9a5e-721fd683229d");
const Uuid kParticlesCharge = uuidFromString("e4a7c2d9-3b1f-4c8e-a6d5-7f2b9e0c1a38");
// Colours (0xAABBGGRR) nothing else in a bare world has, so the script can count their pixels.
constexpr std::uint32_t kStandColour = 0xFFFF0000u;
constexpr std::uint32_t kWallColour = 0xFFFF00FFu;

class DISABLED_ParticlesSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_ParticlesSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_PARTICLES_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();

    // The stand: 1 m of concrete from (-5, 10), 0.75 m off the ground, so the flame is at eye
    // height.
    auto stand = registry->createStaticBody(fromSpawnGround(-5.0f, 10.0f, 0.0f), 0);
    registry->attachShapeToBody(block(kParticlesConcrete, {0, 0, 0}, {4, 4, 7}, kStandColour), stand, true);
    // Facing -x (its flame's way), against the stand's left face.
    auto thruster = addPart(stand, kParticlesThruster, {-1, 1, 4}, 0, {-1, 0, 0}, {0, 1, 0});
    ASSERT_NE(thruster, nullptr);
    auto lever = addPart(stand, kParticlesLever, {2, 2, 7});
    ASSERT_NE(lever, nullptr);
    ASSERT_TRUE(lever->connectController(thruster));
    // A use switches the lever on.
    BitStream use;
    lever->readClientState(use);
    ASSERT_TRUE(lever->isActive());

    // The wall: 4 m wide from x = -1.5, 0.25 m thick at y = 12, 2 m tall.
    auto wall = registry->createStaticBody(fromSpawnGround(-1.5f, 12.0f, 0.0f), 0);
    registry->attachShapeToBody(block(kParticlesFoam, {0, 0, 0}, {16, 1, 8}, kWallColour), wall, true);
    // On the wall's face, about 0.5 m right of the walk, 1 m up.
    auto charge = addPart(wall, kParticlesCharge, {8, -2, 3});
    ASSERT_NE(charge, nullptr);

    settle();
    EXPECT_TRUE(thruster->isActive()) << "the switched-on lever fires the thruster";
    charge.reset();
    wall.reset();
    lever.reset();
    thruster.reset();
    stand.reset();
    closeSave();
}

}  // namespace
