// Writes the save that chest_chat_under_xvfb.sh opens in the game program: a creative world in
// which a new player looks along +y from the spawn point at a chest on a grey post 1.5 m ahead,
// at eye height, so the use key reaches it without a turn, and a wall 2 m behind the spawn point.
// The chest's first slot holds 20 wood planks, the rest is empty.
// Runs only when a script asks for it, with the file to write in VORLIX_CHEST_CHAT_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ChestChatSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
const Uuid kChest = uuidFromString("a229317b-7e6f-4424-8d61-767e86ee174c");
const Uuid kPlank = uuidFromString("a6c6ce30-dd47-4587-b475-085d55c6a3b4");

class DISABLED_ChestChatSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_ChestChatSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_CHEST_CHAT_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();
    ASSERT_FALSE(shapes.isBlock(kChest));

    // A post 0.5 m across and 1 m tall; the chest, 0.5 m across, spans the eyes.
    auto post = registry->createStaticBody(fromSpawnGround(-0.25f, 1.5f, 0.0f), 0);
    registry->attachShapeToBody(block(kConcrete, {0, 0, 0}, {2, 2, 4}, 0xFF808080u), post, true);
    auto chest = addPart(post, kChest, {0, 0, 4});
    ASSERT_NE(chest, nullptr) << "the chest part has no controller";
    const std::shared_ptr<Container2> items = chest->getContainer();
    ASSERT_NE(items, nullptr) << "the chest has no container";
    ASSERT_TRUE(items->setItem(0, ItemData{kPlank, -1, 0}, 20));
    items->markChanged();

    // A wall 2 m behind the spawn point, 4 m wide and 3 m tall: the host walks back into it to
    // make room for the joining player, however fast the machine runs the game's ticks.
    auto wall = registry->createStaticBody(fromSpawnGround(-2.0f, -2.5f, 0.0f), 0);
    registry->attachShapeToBody(block(kConcrete, {0, 0, 0}, {16, 2, 12}, 0xFF808080u), wall, true);

    settle();
    wall.reset();
    chest.reset();
    post.reset();
    closeSave();
}

}  // namespace
