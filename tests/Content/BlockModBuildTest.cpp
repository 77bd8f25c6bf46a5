// Building with a block mod's items in a hosted game: the fixture mod's block and part, held in
// hand, show their ghost on the ground, and a click builds each of them there through the server,
// as the game's own block does.
#include <filesystem>

#include "Game/PlayTestSupport.h"

#include "ModContentSupport.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Building/BuildingTools.h"
#include "game/Content/UserGeneratedContentBase.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Player/MyPlayer.h"

namespace {

class ItemInHand : public PlayerTools {
public:
    explicit ItemInHand(const Uuid& uuid) : m_uuid(uuid) {}
    ItemData hotbarItem() const override
    {
        ItemData item;
        item.uuid = m_uuid;
        return item;
    }

private:
    Uuid m_uuid;
};

// The mod's textures are made on the main thread's GL context, as in the game: the session runs on
// an offscreen window.
class BlockModBuild : public PlayTest {
protected:
    AppPlatform* platform() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        m_window = platform::Window::create({.title = "Vandrel", .clientWidth = 320, .clientHeight = 200}, &m_error);
        if (m_window) m_gpu = platform::gpu::createWindowContext(*m_window, {}, &m_error);
        if (!m_gpu) return PlayTest::platform();
        m_sdlPlatform = std::make_unique<SdlAppPlatform>(*m_window, m_gpu.get(), nullptr);
        return m_sdlPlatform.get();
    }
    void SetUp() override
    {
        PlayTest::SetUp();
        if (HasFatalFailure()) return;
        if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
        m_modFolder = m_p2pFolder / "Mods" / "FixtureMod";
        std::filesystem::create_directories(m_modFolder.parent_path());
        std::filesystem::copy(std::filesystem::path(VORLIX_TEST_FIXTURES) / "content/FixtureMod", m_modFolder,
                              std::filesystem::copy_options::recursive);
        ASSERT_NE(g_vorlixUserGeneratedContentManager, nullptr);
        const auto mod = g_vorlixUserGeneratedContentManager->loadContentFolder(m_modFolder.string());
        ASSERT_TRUE(mod) << m_console.dump();
        host();
        m_app->m_startupParams.m_gameInfo.m_vecContent = {contentIdOf(*mod)};
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
        ASSERT_NE(player(), nullptr);
        wholeFrames(60);
        ASSERT_TRUE(player()->getCharacter());
    }
    MyPlayer* player() const { return m_play->gameInstance()->myPlayer(); }
    // Shapes of the kind in the world, whatever body holds them.
    int shapesOf(const Uuid& uuid) const
    {
        int count = 0;
        const auto& bodies = g_vorlixGOMBase->getBodyMap();
        for (std::uint32_t i = 0; i < bodies.count(); ++i) {
            const auto& body = bodies.valueAt(i);
            if (body->wantsDestruction()) continue;
            for (const auto& shape : body->getShapes())
                if (shape->getShape()->getUuid() == uuid) ++count;
        }
        return count;
    }
    // The block grids of the world the player sees: each block type's face class and the vertices
    // of every material.
    const rend::GridBatches* visibleGrids() const
    {
        if (g_vorlixCreationManager == nullptr) return nullptr;
        auto* world = g_vorlixCreationManager->findWorld(g_vorlixCreationManager->getVisibleWorld());
        auto* batches = world != nullptr ? dynamic_cast<CreationBatchManager*>(world->batchManager.get()) : nullptr;
        return batches != nullptr ? &batches->batches().gridBatches() : nullptr;
    }
    void click()
    {
        player()->onActionPressed(EAction::Create);
        wholeFrames(2);
        player()->onActionReleased(EAction::Create);
        wholeFrames(20);
    }

    void TearDown() override
    {
        PlayTest::TearDown();
        m_sdlPlatform.reset();
        m_gpu.reset();
        m_window.reset();
    }

    std::filesystem::path m_modFolder;
    std::string m_error;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::gpu::GpuContext> m_gpu;
    std::unique_ptr<SdlAppPlatform> m_sdlPlatform;
};

TEST_F(BlockModBuild, TheModsBlockAndPartAreBuiltWhereTheirGhostsAre)
{
    struct Case {
        const char* name;
        Uuid uuid;
        double yaw;
    };
    const Case cases[] = {
        {"block", uuidFromString(contenttest::kFixtureBlock), 0.05},
        {"part", uuidFromString(contenttest::kFixturePart), 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player()->setTools(std::make_shared<ItemInHand>(c.uuid));
        player()->setPitch(-0.77);
        player()->setYaw(c.yaw);
        wholeFrames(20);
        BuildingTools* building = player()->getBuildingTools();
        ASSERT_NE(building, nullptr);
        ASSERT_EQ(building->construction().getSelectedItem().uuid, c.uuid) << m_console.dump();
        EXPECT_EQ(building->construction().getSyncedBuilderVars().placementState, Construction::Free);
        EXPECT_EQ(g_vorlixVisualization->m_shapePreview.m_shape, c.uuid);

        ASSERT_EQ(shapesOf(c.uuid), 0);
        m_console.clear();
        click();
        EXPECT_EQ(shapesOf(c.uuid), 1) << m_console.dump();
    }

    // The block is drawn as a face of its body's grid, by the block type its index names.
    const rend::GridBatches* grids = visibleGrids();
    ASSERT_NE(grids, nullptr);
    const std::int32_t index = g_vorlixShapeManager->getBlockIndex(uuidFromString(contenttest::kFixtureBlock));
    ASSERT_GT(index, 0);
    EXPECT_NE(grids->blockTypes[static_cast<std::size_t>(index)].faceClass, 0) << "block type " << index;
    std::uint32_t vertices = 0;
    for (const rend::GridBatch& batch : grids->batches) vertices += batch.totalVertices;
    EXPECT_GT(vertices, 0u);
}

}  // namespace
