// Writes the save that demolition_under_xvfb.sh opens in the game program. A new player looks
// along +y from the spawn point:
//  - 6 m ahead a magenta beam of foam (a block a sledgehammer cuts) lies across the walk at eye
//    height, 4 m long and one cell thick, on a post at each end: a player walking ahead is stopped
//    by it, and a cut anywhere between the posts leaves two pieces standing;
//  - 46 m to the right (+x) of the beam stands a blue concrete wall, 6 m wide and 4 m tall,
//    facing back along the beam's line, with a demolition charge on its face at chest height on
//    that line, and a tall red crate, free to move, standing on the ground in front of the wall
//    to the left of the charge (seen from the beam);
//  - 2 m in front of the charge a low grey concrete kerb stops a player who runs at it within the
//    charge's reach: a player still running when the charge goes off would step into the gap the
//    blast cuts and stand where the charge was when its push is cast, and take the push of the
//    crate's side too.
// WritesAFloatingBeam leaves the posts out, for falling_pieces_under_xvfb.sh: a cut beam falls in pieces.
// WritesAChargeBesideTheWalk, for charge_effects_under_xvfb.sh, has none of that: 9 m ahead and
// 2.5 m to the right stands a magenta foam tower with a demolition charge on its face towards the
// walk, which a player walking ahead passes within the charge's reach, and 30 m ahead a red
// concrete wall, 16 m wide and 6 m tall, stands across the view.
// Runs only when a script asks for it, with the file to write in VORLIX_DEMOLITION_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_DemolitionSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kDemolitionFoam = uuidFromString("cf3fdcfc-a7e5-4497-b000-ffda67dd8db7");
const Uuid kDemolitionConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
const Uuid kDemolitionCharge = uuidFromString("e4a7c2d9-3b1f-4c8e-a6d5-7f2b9e0c1a38");
// Colours (0xAABBGGRR) nothing else in a bare world has, so the script can count their pixels.
constexpr std::uint32_t kBeamColour = 0xFFFF00FFu;
constexpr std::uint32_t kWallColour = 0xFFFF0000u;
constexpr std::uint32_t kCrateColour = 0xFF0000FFu;

class DISABLED_DemolitionSave : public testsupport::SaveWriterSession {
protected:
    void writeSave(bool posts);
    // A demolition charge on a body at the cell, its controller registered.
    void addCharge(const std::shared_ptr<RigidBody>& body, const Vec3i& cell);
};

void DISABLED_DemolitionSave::addCharge(const std::shared_ptr<RigidBody>& body, const Vec3i& cell)
{
    ASSERT_NE(addPart(body, kDemolitionCharge, cell), nullptr);
}

void DISABLED_DemolitionSave::writeSave(bool posts)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_DEMOLITION_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();
    ASSERT_TRUE(shapes.isBlock(kDemolitionFoam));
    ASSERT_TRUE(shapes.isDestructibleAtLevel(kDemolitionFoam, 1)) << "foam is no longer soft";
    ASSERT_FALSE(shapes.isDestructibleAtLevel(kDemolitionConcrete, 1));

    // The eyes are 0.575 m above the capsule's centre: the beam's cell spans them.
    auto beam = registry->createStaticBody(fromSpawnGround(-2.0f, 6.0f, 1.15f), 0);
    registry->attachShapeToBody(block(kDemolitionFoam, {0, 0, 0}, {16, 1, 1}, kBeamColour), beam, true);
    // Grey concrete posts at its ends, standing a little into the ground, hold both pieces of a cut
    // beam up: a piece that rests on nothing falls.
    for (const std::int32_t end : {0, 15}) {
        if (!posts) break;
        registry->attachShapeToBody(block(kDemolitionConcrete, {end, 0, -5}, {1, 1, 5}, 0xFF808080u), beam, true);
    }

    // 0.5 m thick from x = 46 m, 6 m wide from y = 2.5 m.
    auto wall = registry->createStaticBody(fromSpawnGround(46.0f, 2.5f, 0.0f), 0);
    registry->attachShapeToBody(block(kDemolitionConcrete, {0, 0, 0}, {2, 24, 16}, kWallColour), wall, true);
    // On the wall's face: y from 5.25 to 5.75 m, 0.75 to 1.25 m up.
    ASSERT_NO_FATAL_FAILURE(addCharge(wall, {-2, 11, 3}));

    // 0.25 m thick and 0.5 m tall (no step up) from x = 43.5 m, y from 3 to 7 m: clear of the
    // blast's volume and of the rays from the charge to the crate, and wide enough for every line
    // a player takes from the beam.
    auto kerb = registry->createStaticBody(fromSpawnGround(43.5f, 3.0f, 0.0f), 0);
    registry->attachShapeToBody(block(kDemolitionConcrete, {0, 0, 0}, {1, 16, 2}, 0xFF808080u), kerb, true);

    // 0.5 m square and 1.5 m tall, its middle about 3 m from the charge. The push throws it off
    // its feet: the ground's grip on its foot tips it over, away from the charge, where a cube
    // would only slide a hand's breadth.
    auto crate = registry->createDynamicBody(fromSpawnGround(43.75f, 7.75f, 0.05f), 0);
    registry->attachShapeToBody(block(kDemolitionConcrete, {0, 0, 0}, {2, 2, 6}, kCrateColour), crate, true);

    settle();
    beam.reset();
    wall.reset();
    kerb.reset();
    crate.reset();
    closeSave();
}

TEST_F(DISABLED_DemolitionSave, Writes) { writeSave(true); }

TEST_F(DISABLED_DemolitionSave, WritesAFloatingBeam) { writeSave(false); }

TEST_F(DISABLED_DemolitionSave, WritesAChargeBesideTheWalk)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_DEMOLITION_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    // 1 m square and 2.25 m tall from x = 2.5 m, y = 9 m, standing a little into the ground.
    auto tower = registry->createStaticBody(fromSpawnGround(2.5f, 9.0f, -0.1f), 0);
    registry->attachShapeToBody(block(kDemolitionFoam, {0, 0, 0}, {4, 4, 9}, kBeamColour), tower, true);
    // On the tower's face towards the walk: x from 2 to 2.5 m, its middle 9.5 m ahead and 0.9 m
    // up. Its reach of 3 m takes in the walk from 6.5 m ahead; the spawn point is out of its
    // reach and of its push.
    ASSERT_NO_FATAL_FAILURE(addCharge(tower, {-2, 1, 3}));
    auto wall = registry->createStaticBody(fromSpawnGround(-8.0f, 30.0f, -0.1f), 0);
    registry->attachShapeToBody(block(kDemolitionConcrete, {0, 0, 0}, {64, 2, 24}, kCrateColour), wall, true);
    settle();
    tower.reset();
    wall.reset();
    closeSave();
}

}  // namespace
