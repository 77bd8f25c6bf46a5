// Writes the save that scripted_tool_under_xvfb.sh opens in the game program. The host (user 4601)
// finds the pellet launcher, a scripted tool, on key 6 of its hotbar. 6 m straight ahead of the
// spawn point stands a concrete post with a practice target on its face, level with a standing
// player's eyes: a shot straight ahead hits it, and a player walking up to the post comes within
// the target's reach (2 m around it).
// Runs only when that script asks for it, with the file to write in VORLIX_SCRIPTED_TOOL_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ScriptedToolSave.Writes
#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "ObjectModel/NetObjTestSupport.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kScriptedToolConcrete = uuidFromString("3244688e-1511-4564-8b6b-7a97f0bdb0dd");
const Uuid kPelletLauncher = uuidFromString("7ab834f0-f608-4ab6-b99b-fff54d4b8e9b");
const Uuid kPracticeTarget = uuidFromString("9f9f9063-3fa1-431c-9996-395b08b03097");
constexpr std::uint64_t kScriptedToolHost = 4601;
// Key 6.
constexpr std::int32_t kLauncherSlot = 5;

class DISABLED_ScriptedToolSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_ScriptedToolSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_SCRIPTED_TOOL_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();

    {
        testsupport::ServerScope server;
        PlayerManager* players = playerManager();
        ASSERT_NE(players, nullptr);
        players->addPlayer(kScriptedToolHost);
        PlayerBase* host = players->getPlayerByUserId(kScriptedToolHost);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(g_vorlixContainerManager, nullptr);
        const std::shared_ptr<Container2> hotbar = g_vorlixContainerManager->getContainer(host->getHotbarContainerId());
        ASSERT_NE(hotbar, nullptr);
        ASSERT_TRUE(hotbar->setItem(kLauncherSlot, {kPelletLauncher, -1, 0}, 1));
        hotbar->markChanged();
        players->savePlayer(*host);
    }

    // The post: 0.5 m square, 1.5 m tall, its front face 6 m ahead.
    auto post = registry->createStaticBody(fromSpawnGround(-0.25f, 6.0f, 0.0f), 0);
    registry->attachShapeToBody(block(kScriptedToolConcrete, {0, 0, 0}, {2, 2, 6}, 0xFF808080u), post, true);
    // The target faces the spawn point (-y), from 1 m to 1.5 m above the ground.
    auto target = addPart(post, kPracticeTarget, {0, -1, 4}, 0, {0, -1, 0});
    ASSERT_NE(target, nullptr);

    settle();
    target.reset();
    post.reset();
    closeSave();
}

}  // namespace
