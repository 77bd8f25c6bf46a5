// Writes the save that script_window_under_xvfb.sh opens in the game program. A new player looks
// along +y from the spawn point; 1.5 m ahead stands a grey concrete post with a terminal on top at
// eye height, straight in the middle of the view, so the use key reaches it without a turn.
// Runs only when a script asks for it, with the file to write in VORLIX_SCRIPT_WINDOW_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ScriptWindowSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kTerminalConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
const Uuid kTerminalPart = uuidFromString("5d8e1f3a-7c2b-4a69-b0e4-93f6d2a8c157");

class DISABLED_ScriptWindowSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_ScriptWindowSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_SCRIPT_WINDOW_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();
    ASSERT_FALSE(shapes.isBlock(kTerminalPart));

    // A post 0.5 m across and 1 m tall; the terminal's cube, 0.5 m across, spans the eyes (about
    // 1.25 m up).
    auto post = registry->createStaticBody(fromSpawnGround(-0.25f, 1.5f, 0.0f), 0);
    registry->attachShapeToBody(block(kTerminalConcrete, {0, 0, 0}, {2, 2, 4}, 0xFF808080u), post, true);
    auto terminal = addPart(post, kTerminalPart, {0, 0, 4});
    ASSERT_NE(terminal, nullptr) << "the terminal is no scripted part";

    settle();
    terminal.reset();
    post.reset();
    closeSave();
}

}  // namespace
