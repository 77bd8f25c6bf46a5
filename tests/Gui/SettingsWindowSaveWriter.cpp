// Writes the save that settings_windows_under_xvfb.sh opens in the game program. A new player
// looks along +y from the spawn point; 1.5 m ahead stands a thin grey post with a logic gate on
// top at eye height, straight in the middle of the view, so the use key reaches it without a
// turn. Beside it, 1.5 m to the right, a slab carries a timer and a seat wired to a gas engine.
// Runs only when a script asks for it, with the file to write in VORLIX_SETTINGS_WINDOW_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_SettingsWindowSave.Writes
#include <gtest/gtest.h>

#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
const Uuid kLogic = uuidFromString("691c6504-20b6-4a96-bbe1-9d6565c92417");
const Uuid kTimer = uuidFromString("b37daf43-7ac4-468b-8287-cae57dc3666c");
const Uuid kSeat = uuidFromString("927a9993-0685-4c0f-ba2b-15b9ef63c687");
const Uuid kGasEngine = uuidFromString("c56cf74a-ea56-4d41-96be-236a3f9a8c52");

class DISABLED_SettingsWindowSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_SettingsWindowSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_SETTINGS_WINDOW_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();

    // A post one cell across, raised by half a cell so the gate's cell, 1.125 to 1.375 m up, has
    // the eyes (about 1.25 m) in its middle.
    auto post = registry->createStaticBody(fromSpawnGround(-0.125f, 1.5f, 0.125f), 0);
    registry->attachShapeToBody(block(kConcrete, {0, 0, 0}, {1, 1, 4}, 0xFF808080u), post, true);
    auto gate = addPart(post, kLogic, {0, 0, 4});

    auto slab = registry->createStaticBody(fromSpawnGround(1.5f, 1.5f, 0.0f), 0);
    registry->attachShapeToBody(block(kConcrete, {0, 0, 0}, {8, 4, 1}, 0xFF808080u), slab, true);
    auto timer = addPart(slab, kTimer, {0, 0, 1});
    auto seat = addPart(slab, kSeat, {1, 0, 1});
    auto engine = addPart(slab, kGasEngine, {4, 0, 1});
    EXPECT_TRUE(seat->connectController(engine));

    settle();
    gate.reset();
    timer.reset();
    seat.reset();
    engine.reset();
    post.reset();
    slab.reset();
    closeSave();
}

}  // namespace
