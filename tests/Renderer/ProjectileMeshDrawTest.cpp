// Projectiles drawn on the real device with the game data's projectile database, meshes, part
// material and textures: every kind's mesh loads into its instanced batch, projectiles in flight
// show where they are, and a frame without them (or after the session's clean-up) shows nothing.
// The frame is saved as projectile_meshes.png beside the test for a look.
#include <filesystem>

#include "BatchDrawSupport.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Projectiles/ProjectileNetRecord.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/Renderable.h"

namespace {

using batchtest::kBlack;

constexpr std::uint32_t kSpawnTick = 100;
// The view shows world x and y from -1 to 1: a pellet (a quarter unit across) is 8 pixels wide.
const glm::mat4 kCloseView = glm::scale(glm::mat4(1.0f), {4.0f, 4.0f, 1.0f});

class ProjectileMeshDraw : public batchtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started()) return;
        m_data.copyGameData("Projectiles");
        m_data.copyGameData("Objects");
        std::filesystem::create_directories(std::filesystem::path(g_cacheFolder) / "Mesh");
        // As the renderer's start-up registers the part material's shader.
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainDifAsgNor"}}, {"ALPHA"},
                                               MaterialManager::engineShaderPath("instanced_object_parts"));
        m_device->finishShaderCompiles();
        g_physicsTickState = PhysicsTickState{};
        m_manager = std::make_unique<ProjectileManager>();
        m_manager->loadDefinitions("$GAME_DATA/Projectiles/projectiles.json");
        m_manager->setRenderProcessor(m_processor.get());
        m_manager->addWorld(0, nullptr);
        m_manager->setCurrentWorld(0);
    }

    void TearDown() override
    {
        m_manager.reset();
        DrawFixture::TearDown();
    }

    // Flying up the screen from x, spawned at kSpawnTick.
    void fly(const std::string& kind, float x)
    {
        ProjectileNetRecord record;
        record.definitionIndex = *m_manager->findDefinitionIndex(kind);
        record.ownerKind = ProjectileOwnerKind_Player;
        record.position = btVector3(x, -0.2f, 0.0f);
        record.velocity = btVector3(0.0f, 4.0f, 0.0f);
        record.tick = kSpawnTick;
        m_manager->getWorld(0)->addInstance(record);
    }

    // Two frames at the projectiles' second tick: the second faces them along their motion.
    void renderFrames()
    {
        g_physicsTickState.tickNumber = kSpawnTick + 2;
        for (int frame = 0; frame < 2; ++frame) m_manager->preRender(0.01f);
        m_resources->finishTextureLoads();
        m_resources->update();
    }

    const ProjectileInstanceBatch& batchOf(const std::string& kind) const
    {
        return *m_manager->getDefinition(kind).batch;
    }

    bool lit(float x, float y) const { return !rendertest::near(at(x, y), kBlack, 8); }

    std::unique_ptr<ProjectileManager> m_manager;
};

TEST_F(ProjectileMeshDraw, EveryKindOfTheDatabaseLoadsItsMeshIntoItsBatch)
{
    if (!started()) return;
    const std::vector<std::string> kinds = {"pellet", "slug", "spark"};
    ASSERT_EQ(m_manager->getDefinitionCount(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) fly(kinds[i], 0.5f * float(i));
    renderFrames();
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        const rend::MeshInstanceBatch* drawn = batchOf(kind).getDrawnBatch();
        ASSERT_NE(drawn, nullptr) << m_log.dump();
        EXPECT_EQ(drawn->count(), 1u);
        ASSERT_NE(drawn->renderable(), nullptr);
        const rend::SubMesh& mesh = drawn->renderable()->m_lods.at(0).subMeshes.at(0);
        EXPECT_NE(mesh.vertexStream, nullptr) << m_log.dump();
        EXPECT_NE(mesh.shaderDesc.shaderResource, nullptr) << m_log.dump();
        EXPECT_NE(mesh.instanceBuffer, nullptr);
    }
}

TEST_F(ProjectileMeshDraw, ProjectilesInFlightAreDrawnWhereTheyAreAndGoneAfterTheCleanUp)
{
    if (!started()) return;
    fly("pellet", -0.6f);
    fly("slug", 0.0f);
    fly("spark", 0.6f);
    renderFrames();
    drawFrame(kCloseView, ProjectileInstanceBatch::kPassMask, "projectile_meshes.png");
    // Drawn points: y = -0.2 + 4 * 0.02 = -0.12, shown 4 times as far from the centre.
    const float y = -0.12f * 4.0f;
    for (const float x : {-0.6f, 0.0f, 0.6f}) {
        EXPECT_TRUE(lit(4.0f * x, y)) << "a projectile at x " << x << ": " << rendertest::show(at(4.0f * x, y)) << "\n"
                                      << m_log.dump();
    }
    EXPECT_FALSE(lit(-1.2f, y)) << "between the projectiles";
    EXPECT_FALSE(lit(0.0f, 3.0f)) << "ahead of them";

    m_manager->cleanUp();
    drawFrame(kCloseView, ProjectileInstanceBatch::kPassMask);
    EXPECT_FALSE(lit(0.0f, y)) << "the slug after the clean-up";
}

}  // namespace
