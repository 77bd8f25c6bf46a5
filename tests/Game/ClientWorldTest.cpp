// The client world over a real world manager: attaching and detaching a world (callbacks, the
// visible world of the object manager and the creation renderer), switching worlds, the world
// vector, rebuilding the terrain, the held tool's step, and the session's order of creation and
// release.
#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/ClientWorld.h"
#include "support/TestSupport.h"

namespace {

// Passed both to the world manager and to the world that stands beside it, so the two are set up
// alike.
constexpr std::int32_t kContactPool = 64;

// Holds one world inside the manager and one outside it, with a client that is initialized but
// attached to neither. Each test attaches what it needs through setWorld().
class ClientWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The world's ground comes from the game's flat terrain script.
        (void)m_directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        m_worlds = std::make_unique<WorldManager>(kContactPool);
        m_worlds->createWorld(true, 1, 7, "");
        // The session has one world of its own; a second one stands beside it.
        m_other = std::make_unique<World>(1, kContactPool);
        m_client = std::make_unique<ClientWorld>();
        m_client->initialize();
    }
    // The client lets go of its world first, so no callbacks into it remain when the worlds are
    // cleaned up and deleted. Some tests have already detached or cleaned up by then, so both
    // calls must bear being repeated.
    void TearDown() override
    {
        m_client->setWorld(nullptr, Vec3f{});
        m_client->cleanUp();
        m_client.reset();
        for (auto& [id, world] : m_worlds->getWorlds()) world->cleanUp();
        m_worlds->deleteWorlds();
    }

    // Id 0 comes from the manager; any other id gives the separate world, whose own id is 1.
    World* world(std::uint16_t id) const { return id == 0 ? m_worlds->getWorld(0) : m_other.get(); }
    bool shows(std::uint16_t worldId) const
    {
        // The result of findWorld() is used without a check, so the world must have been attached
        // before. Detaching keeps its entry, which is why this can also be asked afterwards.
        return static_cast<CreationBatchManager&>(*m_client->getCreationManager()->findWorld(worldId)->batchManager)
            .isVisible();
    }
    static bool hasAllCallbacks(const World& world)
    {
        const WorldCallbacks& callbacks = world.getCallbacks();
        return callbacks.update && callbacks.preTick && callbacks.postTick && callbacks.postUpdate;
    }
    // Not the opposite of hasAllCallbacks(): a world with only some of its four callbacks set
    // fails both, so a half-finished attach or detach is caught.
    static bool hasNoCallbacks(const World& world)
    {
        const WorldCallbacks& callbacks = world.getCallbacks();
        return !callbacks.update && !callbacks.preTick && !callbacks.postTick && !callbacks.postUpdate;
    }

    // Failed asserts are collected here instead of ending the run, and tests check at their end
    // that the list is empty. Being declared first, it outlives the other members.
    testsupport::RecordingConsole m_log{testsupport::AssertMode::Record};
    DirectoryManager m_directories;
    TransformManager m_transforms;
    GameObjectManager m_objects;
    std::unique_ptr<WorldManager> m_worlds;
    std::unique_ptr<World> m_other;
    std::unique_ptr<ClientWorld> m_client;
};

TEST_F(ClientWorldTest, InitializeMakesTheFacadeTheRendererAndThePreview)
{
    EXPECT_EQ(g_vorlixClientWorld, m_client.get());
    ASSERT_NE(m_client->getPhysics(), nullptr);
    EXPECT_EQ(g_vorlixPhysics, m_client->getPhysics());
    EXPECT_NE(m_client->getPhysics()->getCollisionWorld(), nullptr);
    EXPECT_EQ(g_vorlixCreationManager, m_client->getCreationManager());
    EXPECT_EQ(g_vorlixVisualization, m_client->getVisualization());
    EXPECT_EQ(m_client->getWorld(), nullptr);
    const Vec3f none = m_client->getWorldVector();
    // Without a world the vector is (1, 0, 0). Copying it into arrays compares all three
    // components in one check.
    EXPECT_EQ((std::array<float, 3>{none.x, none.y, none.z}), (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
}

TEST_F(ClientWorldTest, AttachingAWorldMakesItCurrentAndVisibleEverywhere)
{
    m_client->setWorld(world(0), Vec3f{});
    EXPECT_EQ(m_client->getWorld(), world(0));
    EXPECT_EQ(m_worlds->getCurrentWorld(), world(0));
    EXPECT_TRUE(hasAllCallbacks(*world(0)));
    EXPECT_TRUE(hasNoCallbacks(*world(1)));
    // The physics facade must point at the base of the attached world itself, not merely at some
    // base.
    EXPECT_EQ(m_client->getPhysics()->m_pBase, world(0)->getPhysicsBase().get());
    EXPECT_EQ(m_objects.getVisibleWorld(), 0);
    CreationManager& creations = *m_client->getCreationManager();
    EXPECT_EQ(creations.getVisibleWorld(), 0);
    EXPECT_NE(creations.findWorld(0), nullptr);
    // The zero vector given to setWorld() has replaced the default, whose x is 1.
    EXPECT_EQ(m_client->getWorldVector().x, 0.0f);
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    EXPECT_TRUE(m_log.asserts.empty());
}

TEST_F(ClientWorldTest, SwitchingWorldsMovesCallbacksAndVisibilityAndKeepsBothInstances)
{
    m_client->setWorld(world(0), Vec3f{});
    // Goes straight from one world to the other without detaching, so setWorld() itself has to
    // clear the callbacks of the old one.
    m_client->setWorld(world(1), Vec3f{});
    EXPECT_TRUE(hasNoCallbacks(*world(0)));
    EXPECT_TRUE(hasAllCallbacks(*world(1)));
    EXPECT_EQ(m_objects.getVisibleWorld(), 1);
    CreationManager& creations = *m_client->getCreationManager();
    EXPECT_EQ(creations.getVisibleWorld(), 1);
    // These must be ASSERTs, as shows() below would otherwise go through a null pointer.
    ASSERT_NE(creations.findWorld(0), nullptr);
    ASSERT_NE(creations.findWorld(1), nullptr);
    EXPECT_FALSE(shows(0));
    EXPECT_TRUE(shows(1));
    EXPECT_TRUE(m_log.asserts.empty());
}

TEST_F(ClientWorldTest, DetachingLeavesNoCallbacksAndNoVisibleWorld)
{
    m_client->setWorld(world(0), Vec3f{});
    m_client->setWorld(nullptr, Vec3f{});
    EXPECT_TRUE(hasNoCallbacks(*world(0)));
    EXPECT_EQ(m_worlds->getCurrentWorld(), nullptr);
    // The two managers mark "no world" differently: the object manager with -1, the creation
    // manager with its own constant.
    EXPECT_EQ(m_objects.getVisibleWorld(), -1);
    EXPECT_EQ(m_client->getCreationManager()->getVisibleWorld(), CreationManager::kNoWorld);
    EXPECT_FALSE(shows(0));
    EXPECT_EQ(m_client->getPhysics()->m_pBase, nullptr);
    // Attaching the attached world again changes nothing.
    m_client->setWorld(nullptr, Vec3f{});
    EXPECT_TRUE(m_log.asserts.empty());
}

TEST_F(ClientWorldTest, RebuildingTheTerrainKeepsTheWorldAttached)
{
    m_client->setWorld(world(0), Vec3f{});
    // Checked beforehand so that the same check after the rebuild says something: the ground was
    // there, was remade and is there again.
    ASSERT_TRUE(world(0)->hasGround());
    m_client->recreateTerrain(Vec3f{});
    EXPECT_EQ(m_client->getWorld(), world(0));
    EXPECT_TRUE(world(0)->hasGround());
    EXPECT_TRUE(hasAllCallbacks(*world(0)));
    EXPECT_EQ(m_objects.getVisibleWorld(), 0);
    EXPECT_EQ(m_client->getCreationManager()->getVisibleWorld(), 0);
    EXPECT_TRUE(m_log.asserts.empty());
}

// The world is detached before the clean-up, as in TearDown. The client object itself stays alive,
// so its getters can still be asked and must return null.
TEST_F(ClientWorldTest, CleanUpReleasesTheRendererFacadeAndPreview)
{
    m_client->setWorld(world(0), Vec3f{});
    m_client->setWorld(nullptr, Vec3f{});
    m_client->cleanUp();
    EXPECT_EQ(g_vorlixCreationManager, nullptr);
    EXPECT_EQ(g_vorlixPhysics, nullptr);
    EXPECT_EQ(g_vorlixVisualization, nullptr);
    EXPECT_EQ(m_client->getCreationManager(), nullptr);
}

// The world's step hands its time to the local player's held tool once, after the objects moved:
// the connect tool's target pick and the lift's and weld tool's placement tests live there.
TEST_F(ClientWorldTest, EveryWorldStepReachesTheLocalPlayersTools)
{
    // Stands in for the held tool and keeps each step time in order, so a missing, doubled or
    // rescaled call shows up in the list.
    struct StepRecorder : PlayerTools {
        std::vector<float> steps;
        void onWorldStep(float dt) override { steps.push_back(dt); }
    };
    MyPlayer local{7};
    auto tools = std::make_shared<StepRecorder>();
    local.setTools(tools);
    m_client->setWorld(world(0), Vec3f{});
    const WorldCallbacks& callbacks = world(0)->getCallbacks();
    // Called directly, so no simulation has to run. Two different times show that each value is
    // passed on unchanged and exactly once; the exact comparison of floats works because nothing
    // is computed from them.
    callbacks.update(0.025f);
    callbacks.update(0.0125f);
    EXPECT_EQ(tools->steps, (std::vector<float>{0.025f, 0.0125f}));
    EXPECT_TRUE(m_log.asserts.empty());
}

}  // namespace
