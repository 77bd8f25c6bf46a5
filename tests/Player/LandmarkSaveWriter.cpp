// Writes the save that walk_under_xvfb.sh opens in the game program: a tall magenta tower
// straight ahead of the spawn point, and a seat at the tower's foot, to the left of the path that
// walks into the tower. Runs only when that script asks for it, with the file to write in
// VORLIX_LANDMARK_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_LandmarkSave.*
#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "support/SaveWriterSession.h"

namespace {

// The plain block and the seat of the shipped shape sets.
const Uuid kLandmarkBlock = uuidFromString("aeaaff12-d43b-42c1-8bc3-d6a370248a39");
const Uuid kLandmarkSeat = uuidFromString("927a9993-0685-4c0f-ba2b-15b9ef63c687");
// Magenta: nothing else in a bare world has that colour, so the script can count its pixels.
constexpr std::uint32_t kLandmarkColour = 0xFFFF00FFu;

class DISABLED_LandmarkSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_LandmarkSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_LANDMARK_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();
    ASSERT_TRUE(shapes.isBlock(kLandmarkBlock));

    // A new player looks along +y. The tower stands 10 m ahead: 2 m wide, 1 m deep and 8 m tall,
    // centred on the walk.
    auto tower = registry->createStaticBody(fromSpawnGround(-1.0f, 10.0f, 0.0f), 0);
    registry->attachShapeToBody(block(kLandmarkBlock, {0, 0, 0}, {8, 4, 32}, kLandmarkColour), tower, true);
    // The seat stands 1.9 m to the left of where the walk ends at the tower's face (0.3 m, the
    // capsule's radius, short of it), on a 0.75 m block: from 0.75 to 1.5 m high it is in the
    // way of a look a little below the eyes at any distance near that. A seat's up is its y axis
    // and its front its z axis: this one stands upright and faces the spawn point.
    auto seatBody = registry->createStaticBody(fromSpawnGround(-2.25f, 9.325f, 0.0f), 0);
    registry->attachShapeToBody(block(kLandmarkBlock, {0, 0, 0}, {3, 3, 3}, 0xFF808080u), seatBody, true);
    auto seat = std::dynamic_pointer_cast<SeatController>(addPart(seatBody, kLandmarkSeat, {0, 3, 3}, 0, {0, -1, 0}));
    ASSERT_NE(seat, nullptr);
    settle();
    seat.reset();
    tower.reset();
    seatBody.reset();
    closeSave();
}

}  // namespace
