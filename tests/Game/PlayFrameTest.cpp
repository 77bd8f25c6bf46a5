// The play state drawn through the game's own frame renderer on an offscreen window.
#include "PlayTestSupport.h"
#include "WindowedPlatform.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/AnimatedCharacterShared.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/Player/MyPlayer.h"
#include "game/Tools/ToolPreviewBatches.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Session/ClientWorld.h"
#include "VorlixCommon/Terrain/Client/Terrain3.h"
#include "VorlixCommon/Terrain/Client/AssetRendering.h"
#include "VorlixCommon/Terrain/Client/Terrain3Assets.h"
#include "VorlixCommon/Terrain/Client/Terrain3Clutter.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"

namespace {

// A hosted session seen through the game's own frame renderer on an offscreen window: the flat
// world's ground, the sky and a static body of blocks, lit by the sun with shadows. The camera is
// the test's (the local player has no character to look through); everything else is the game's.
class PlayFrameTest : public PlayTest {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    AppPlatform* platform() override
    {
        AppPlatform* windowed = m_windowed.open(kWidth, kHeight);
        m_sdlPlatform = m_windowed.sdlPlatform.get();
        m_error = m_windowed.error;
        return windowed != nullptr ? windowed : PlayTest::platform();
    }
    void TearDown() override
    {
        PlayTest::TearDown();
        m_sdlPlatform = nullptr;
        m_windowed.close();
    }

    // (200, 120, 70) as the shape database keeps colours: red in the low byte, alpha in the high.
    static constexpr std::uint32_t kBlockColour = 0xFF4678C8u;

    // Blocks of a static body, each given by its lowest cell and its size in cells (0.25 units).
    static void buildBlocks(const std::vector<std::pair<Vec3i, Vec3i>>& blocks)
    {
        Uuid block;
        for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
            if (g_vorlixShapeManager->isBlock(uuid)) block = uuid;
        auto body = g_vorlixGOMBase->createStaticBody(btTransform::getIdentity(), 0);
        for (const auto& [cell, size] : blocks) {
            auto shape = g_vorlixGOMBase->createChildShape(cell, {0, 0, 1}, {1, 0, 0},
                                                           g_vorlixShapeManager->createBlockShape(block, kBlockColour, size));
            g_vorlixGOMBase->attachShapeToBody(shape, body, true);
        }
    }

    // One frame from the eye into the back buffer (or the manager's frame target), read back.
    std::vector<std::uint8_t> drawFrame(const glm::mat4& view)
    {
        GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
        Mat4f viewMatrix;
        std::copy(&view[0][0], &view[0][0] + 16, viewMatrix.m.begin());
        frames.clear({0.25f, 0.25f, 0.75f});
        frames.renderFrame(0.0f, viewMatrix, m_play->getProjectionMatrix(), m_play->viewParams());
        std::vector<std::uint8_t> pixels;
        m_sdlPlatform->renderer()->getDevice()->getBackBuffer()->readBack(0, 0, pixels);
        return pixels;
    }

    // Longer than a game tick: every frame runs at least one, where block changes reach the grids.
    static constexpr float kFrameSeconds = 0.03f;

    // Whole frames of the game loop: the session's update, its frame preparation and its draw.
    // Blocks reported in one frame reach the grids in the next frame's tick.
    void runFrames(int count = 2)
    {
        for (int i = 0; i < count; ++i)
            runFrame();
    }
    void runFrame()
    {
        m_clock.advanceSeconds(kFrameSeconds);
        m_app->m_taskManager->setDeltaTime(kFrameSeconds);
        m_app->synchronizedUpdate(kFrameSeconds);
        m_app->gatherTasks();
        m_app->m_taskManager->schedule();
        m_play->preRender(kFrameSeconds);
        if (Task* task = m_play->getTask()) m_app->m_taskManager->scheduleTask(task);
        m_app->render(kFrameSeconds);
        m_app->m_taskManager->wait();
        m_play->synchronize(kFrameSeconds);
    }

    // Hosts a session and loads it into the play state.
    void hostAndPlay()
    {
        host();
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    }

    // Where world points land in a frame drawn from one view, and the colours there.
    struct FrameView {
        glm::mat4 viewProjection;
        int width = 0;
        int height = 0;

        std::array<int, 3> pixelAt(const std::vector<std::uint8_t>& rgba, const glm::vec3& world) const
        {
            const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
            const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * width);
            const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * height);
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
        }
    };
    FrameView frameView(const glm::mat4& view)
    {
        GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
        const Mat4f projection = m_play->getProjectionMatrix();
        return {glm::make_mat4(projection.m.data()) * view, static_cast<int>(frames.frame()->width()),
                static_cast<int>(frames.frame()->height())};
    }
    // The channel a colour is strongest in, by a clear margin; -1 for none. Yellow, magenta and
    // cyan are told apart by their weakest channel instead (3 + channel).
    static int hue(const std::array<int, 3>& c)
    {
        for (int k = 0; k < 3; ++k)
            if (c[k] > c[(k + 1) % 3] + 40 && c[k] > c[(k + 2) % 3] + 40) return k;
        for (int k = 0; k < 3; ++k)
            if (c[(k + 1) % 3] > c[k] + 40 && c[(k + 2) % 3] > c[k] + 40) return 3 + k;
        return -1;
    }
    static std::string showColour(const std::array<int, 3>& c)
    {
        return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
    }

    static void savePng(const std::vector<std::uint8_t>& rgba, int width, int height, const char* name)
    {
        platform::gpu::Image image;
        image.width = width;
        image.height = height;
        image.rgba = rgba;
        const std::string path = (std::filesystem::current_path() / name).string();
        std::string error;
        EXPECT_TRUE(platform::gpu::savePng(image, path, &error)) << error;
        std::cout << "frame written to " << path << std::endl;
    }

    WindowedPlatform m_windowed;
    std::string m_error;
    SdlAppPlatform* m_sdlPlatform = nullptr;
};

TEST_F(PlayFrameTest, TheHostSeesGroundSkyAndLitAndShadowedBlocks)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
    ASSERT_NE(frames.frame(), nullptr) << m_console.dump();
    ASSERT_NO_FATAL_FAILURE(hostAndPlay());
    // A 1 x 1 x 1 block at the origin, a 1 x 1 x 2 one behind it and a flat slab to the left.
    buildBlocks({{{-2, -2, 0}, {4, 4, 4}}, {{-14, 6, 0}, {4, 4, 8}}, {{8, 10, 0}, {8, 4, 2}}});
    // The game's own frame, with its settings (lights on), through the play state's camera.
    m_app->m_gameSettings->setInt("DynamicLights", 1);
    runFrames();
    ASSERT_NE(frames.sessionScene(), nullptr);
    EXPECT_TRUE(frames.sessionScene()->showsSky());
    ASSERT_NE(g_vorlixClientWorld, nullptr);
    ASSERT_NE(g_vorlixClientWorld->getTerrain(), nullptr) << "the client world draws the ground";
    // The blocks are drawn by the client world's creation registry, in the world's own drawing.
    ASSERT_NE(g_vorlixCreationManager, nullptr);
    ASSERT_NE(g_vorlixCreationManager->findWorld(g_vorlixCreationManager->getVisibleWorld()), nullptr);
    EXPECT_EQ(frames.framesDrawn(), 2u);

    const glm::vec3 eye(7.0f, -7.0f, 4.5f);
    const glm::mat4 view = glm::lookAt(eye, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    const std::vector<std::uint8_t> pixels = drawFrame(view);
    const FrameView shot = frameView(view);
    const int width = shot.width;
    const int height = shot.height;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);

    savePng(pixels, width, height, "game_session_frame.png");

    auto pixelOf = [&](const glm::vec3& world) { return shot.pixelAt(pixels, world); };
    auto brightness = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; };

    // Sky above the horizon: blue, neither the state's clear colour nor the frame's.
    const std::size_t top = (static_cast<std::size_t>(3) * width + width / 2) * 4;
    const std::array<int, 3> sky{pixels[top], pixels[top + 1], pixels[top + 2]};
    EXPECT_GT(sky[2], sky[0] + 40) << showColour(sky);
    EXPECT_GT(std::abs(sky[0] - 64) + std::abs(sky[1] - 64) + std::abs(sky[2] - 191), 30) << showColour(sky);

    // The sun shines towards +y and down: just beyond the first block the ground lies in its
    // shadow; towards the camera it is lit. Both keep the ground's green.
    const auto shadowed = pixelOf({0.1f, 1.0f, 0.0f});
    const auto lit = pixelOf({3.0f, -3.0f, 0.0f});
    EXPECT_GT(lit[1], lit[0]) << showColour(lit);
    EXPECT_GT(shadowed[1], shadowed[0]) << showColour(shadowed);
    EXPECT_LT(brightness(shadowed) * 10, brightness(lit) * 7) << showColour(shadowed) << " vs " << showColour(lit);

    // The first block's top face takes the sun (the block colour, red first); its face away from
    // the sun, seen from the camera's side, is darker.
    const auto blockTop = pixelOf({0.0f, 0.0f, 1.0f});
    EXPECT_GT(blockTop[0], blockTop[2] + 40) << showColour(blockTop);
    EXPECT_GT(blockTop[0], 120) << showColour(blockTop);

    // The same frame drawn into a caller's target holds the same post-processed image.
    std::unique_ptr<rend::FrameTarget> target = rend::GLFrameDevice::createFrameTarget(width, height);
    ASSERT_NE(target, nullptr);
    frames.setFrameTarget(target.get());
    drawFrame(view);
    frames.setFrameTarget(nullptr);
    std::vector<std::uint8_t> targetPixels;
    ASSERT_TRUE(target->texture->readBack(0, 0, targetPixels));
    EXPECT_EQ(targetPixels, pixels);

    // A red point light just above the lit ground reddens it; the light lasts one frame.
    ASSERT_NE(frames.lights(), nullptr);
    ASSERT_TRUE(frames.lights()->isEnabled()) << m_console.dump();
    frames.lights()->addPointLight({3.0f, -3.0f, 0.5f}, 2.0f, {4.0f, 0.0f, 0.0f});
    const std::vector<std::uint8_t> withLight = drawFrame(view);
    const auto reddened = shot.pixelAt(withLight, {3.0f, -3.0f, 0.0f});
    EXPECT_GT(reddened[0], lit[0] + 60) << showColour(reddened) << " vs " << showColour(lit);
    EXPECT_EQ(frames.lights()->lightCount(), 0u);
    const auto unlitAgain = shot.pixelAt(drawFrame(view), {3.0f, -3.0f, 0.0f});
    EXPECT_EQ(unlitAgain, lit);

    // Debug lines of this frame are drawn over it in their colour, and only in this frame.
    auto magentaPixels = [](const std::vector<std::uint8_t>& rgba) {
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > 240 && rgba[i + 1] < 15 && rgba[i + 2] > 240 ? 1 : 0;
        return count;
    };
    ASSERT_NE(frames.debugDrawer(), nullptr);
    EXPECT_EQ(magentaPixels(pixels), 0);
    for (int i = 0; i < 5; ++i)
        frames.debugDrawer()->drawLine({-4.0f, 4.0f, 1.0f + 0.5f * i}, {4.0f, 4.0f, 1.0f + 0.5f * i}, {1.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_GT(magentaPixels(drawFrame(view)), 5 * 100);
    EXPECT_EQ(magentaPixels(drawFrame(view)), 0);
}

// The creative world's script (rolling hills) drawn by the client terrain from the world's own
// description: from a low eye in a valley, the line between sky and ground in each column lies
// where the script's heights put the highest ground along that column's ray, so the horizon
// follows the hills; the ground shows its layers' pattern under the generator's colour, and a
// generator of another colour turns the same ground that colour.
namespace hills {
float height(float x, float y) { return 2.5f * std::sin(x / 47.0f) * std::cos(y / 61.0f) + 1.2f * std::sin((x + y) / 23.0f); }

// The script's hills in red, for the colour check.
class RedHills : public terrain::ITerrainGenerator {
public:
    float getHeightAt(int x, int y, int) override { return height(float(x), float(y)); }
    terrain::PackedColor getColorAt(int, int, int) override { return 0xFF2020D0u; }
    void getMaterialAt(int, int, int, std::uint32_t& first, std::uint32_t& second) override { first = 0xFF; second = 0; }
    std::int8_t getClutterIdxAt(int, int) override { return -1; }
    std::string getEffectMaterialAt(int, int) override { return "Grass"; }
    const std::vector<terrain::TerrainAssetInstance>& getAssetsForCell(int, int, int) override { return m_assets; }
    const std::vector<terrain::TerrainResourceInstance>& getResourcesForCell(int, int) override { return m_resources; }
    const std::vector<terrain::TerrainCreationInstance>& getCreationsForCell(int, int) override { return m_creations; }

private:
    std::vector<terrain::TerrainAssetInstance> m_assets;
    std::vector<terrain::TerrainResourceInstance> m_resources;
    std::vector<terrain::TerrainCreationInstance> m_creations;
};
}  // namespace hills

TEST_F(PlayFrameTest, TheHillyWorldsHorizonFollowsItsScriptAndItsGroundShowsLayersAndColours)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    host();
    m_app->m_startupParams.m_gameInfo.m_eGameMode = static_cast<EGameMode>(2);  // the creative terrain
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    m_app->m_gameSettings->setInt("DynamicLights", 0);
    runFrames();
    ASSERT_NE(g_vorlixClientWorld, nullptr);
    terrain::Terrain3* ground = g_vorlixClientWorld->getTerrain();
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->surface(), nullptr);
    ASSERT_FALSE(ground->surface()->tileMap().empty());

    // A valley west of the origin, looking north-east of east over rising ground.
    const glm::vec3 eye(-20.0f, 0.0f, hills::height(-20.0f, 0.0f) + 1.5f);
    const float yaw = glm::radians(330.0f);
    const glm::vec3 forward(std::cos(yaw), std::sin(yaw), 0.0f);
    const glm::mat4 view = glm::lookAt(eye, eye + forward, glm::vec3(0.0f, 0.0f, 1.0f));
    // The rocks and trees stand on the hills' outline: the sky line is read with them hidden.
    ASSERT_NE(ground->assets(), nullptr);
    ASSERT_NE(ground->assets()->table(), nullptr);
    ground->assets()->table()->setVisible(false);
    const std::vector<std::uint8_t> pixels = drawFrame(view);
    ground->assets()->table()->setVisible(true);
    const FrameView shot = frameView(view);
    const int width = shot.width, height = shot.height;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);
    savePng(pixels, width, height, "terrain_hills_frame.png");
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    auto isSky = [](const std::array<int, 3>& c) { return c[2] > c[1] + 10 && c[2] > c[0] + 40; };

    // Expected horizon row of a column: the highest projected point of the script's ground along
    // the ray through that column, out to the edge of the drawn window.
    const glm::mat4 inverse = glm::inverse(shot.viewProjection);
    auto expectedRow = [&](int column) {
        const float ndcX = (column + 0.5f) / width * 2.0f - 1.0f;
        glm::vec4 far = inverse * glm::vec4(ndcX, 0.0f, 0.5f, 1.0f);
        glm::vec3 direction = glm::vec3(far) / far.w - eye;
        direction.z = 0.0f;
        direction = glm::normalize(direction);
        float best = float(height);
        for (float d = 2.0f; d < 2000.0f; d *= 1.01f) {
            const glm::vec3 p = eye + direction * d;
            const glm::vec4 clip = shot.viewProjection * glm::vec4(p.x, p.y, hills::height(p.x, p.y), 1.0f);
            best = std::min(best, (0.5f - clip.y / clip.w * 0.5f) * height);
        }
        return best;
    };
    float lowest = 1e9f, highest = -1e9f;
    for (int column = width / 16; column < width; column += width / 8) {
        int row = 0;
        while (row < height && isSky(at(column, row))) ++row;
        const float expected = expectedRow(column);
        lowest = std::min(lowest, expected);
        highest = std::max(highest, expected);
        EXPECT_NEAR(static_cast<float>(row), expected, 6.0f) << "column " << column << m_console.dump();
    }
    EXPECT_GT(highest - lowest, 20.0f) << "the view must show the hills' outline";

    // Below the horizon, near the eye: the generator's green, and the layers' pattern (the colours
    // of a small patch of ground differ from texel to texel).
    const int groundRow = height * 9 / 10;
    const auto near = at(width / 2, groundRow);
    EXPECT_GT(near[1], near[0]) << showColour(near);
    EXPECT_GT(near[1], near[2]) << showColour(near);
    int lo = 255 * 3, hi = 0;
    for (int y = groundRow - 30; y < groundRow + 30; y += 3) {
        for (int x = width / 2 - 60; x < width / 2 + 60; x += 3) {
            const auto c = at(x, y);
            lo = std::min(lo, c[0] + c[1] + c[2]);
            hi = std::max(hi, c[0] + c[1] + c[2]);
        }
    }
    EXPECT_GT(hi - lo, 30) << "the ground layers' pattern";

    // The rocks and trees of the script's cells, drawn where the script places them: the first
    // rock of the cell ahead, seen from 8 units, shows its grey over the green ground.
    const auto& placed = ground->generator()->getAssetsForCell(0, -1, 0);
    const auto rock = std::find_if(placed.begin(), placed.end(), [](const terrain::TerrainAssetInstance& a) {
        return a.uuid == uuidFromString("4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21");
    });
    ASSERT_NE(rock, placed.end()) << "the script places a rock in every cell";
    // Halfway up the rock: its model is 4.8 model units tall from just below its origin.
    const glm::vec3 rockAt(rock->pos.x, rock->pos.y - 64.0f, rock->pos.z + 2.4f * rock->scale);
    const glm::vec3 rockEye = rockAt + glm::vec3(-8.0f, -2.0f, 2.5f);
    const glm::mat4 rockView = glm::lookAt(rockEye, rockAt, glm::vec3(0.0f, 0.0f, 1.0f));
    const std::vector<std::uint8_t> rockPixels = drawFrame(rockView);
    savePng(rockPixels, width, height, "terrain_rock_frame.png");
    const FrameView rockShot = frameView(rockView);
    const auto stone = rockShot.pixelAt(rockPixels, rockAt);
    EXPECT_GE(stone[0], stone[1]) << "grey rock, not green ground " << showColour(stone);
    EXPECT_LT(std::abs(stone[0] - stone[2]), 40) << showColour(stone);
    const auto beside = rockShot.pixelAt(rockPixels, rockAt + glm::vec3(0.0f, 6.0f, -2.4f * rock->scale));
    EXPECT_GT(beside[1], beside[0]) << "the ground beside it " << showColour(beside);

    // Grass round the streaming centre (the player), at the game's "Foliage" density: looking down
    // at the ground there, tufts in the ground's green change a good share of the picture, and
    // "Foliage" 0 takes them away again.
    ASSERT_NE(ground->clutter(), nullptr);
    auto settle = [&](bool wantCells) {
        for (int i = 0; i < 200; ++i) {
            runFrame();
            // The load job rewrites the visible cells: they are read only while none runs, and
            // frames start the next one.
            if (!ground->isLoading() && !ground->resultsReady() &&
                ground->clutter()->visibleCells().empty() != wantCells)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    ASSERT_TRUE(settle(true)) << "no clutter cells were built";
    const glm::vec3 centre(ground->centerX() + 0.5f, ground->centerY() + 0.5f,
                           hills::height(ground->centerX() + 0.5f, ground->centerY() + 0.5f));
    const glm::mat4 grassView = glm::lookAt(centre + glm::vec3(-2.5f, -2.5f, 1.6f), centre, glm::vec3(0.0f, 0.0f, 1.0f));
    const std::vector<std::uint8_t> grassy = drawFrame(grassView);
    savePng(grassy, width, height, "terrain_grass_frame.png");
    m_app->m_gameSettings->setInt("Foliage", 0);
    ASSERT_TRUE(settle(false)) << "the clutter did not go with Foliage 0";
    const std::vector<std::uint8_t> bare = drawFrame(grassView);
    savePng(bare, width, height, "terrain_no_grass_frame.png");
    std::size_t changed = 0, greenChanged = 0;
    for (std::size_t p = 0; p + 3 < grassy.size(); p += 4) {
        const int d = std::abs(grassy[p] - bare[p]) + std::abs(grassy[p + 1] - bare[p + 1]) + std::abs(grassy[p + 2] - bare[p + 2]);
        if (d < 30) continue;
        ++changed;
        greenChanged += grassy[p + 1] > grassy[p] && grassy[p + 1] > grassy[p + 2] ? 1 : 0;
    }
    EXPECT_GT(changed, grassy.size() / 4 / 20) << "grass covers a good share of the ground near the eye";
    EXPECT_GT(greenChanged * 10, changed * 8) << "in the ground's green";
    m_app->m_gameSettings->setInt("Foliage", 1);

    // The same hills from a red generator: the same ground turns red.
    ground->release();
    ground->init(true, false, false);
    ground->setSharedSource(std::make_shared<hills::RedHills>());
    ground->loadNow(static_cast<std::int32_t>(eye.x), static_cast<std::int32_t>(eye.y));
    const std::vector<std::uint8_t> red = drawFrame(view);
    savePng(red, width, height, "terrain_hills_red_frame.png");
    const std::size_t i = (static_cast<std::size_t>(groundRow) * width + width / 2) * 4;
    const std::array<int, 3> redNear{red[i], red[i + 1], red[i + 2]};
    EXPECT_GT(redNear[0], redNear[1] + 40) << showColour(redNear);
    EXPECT_GT(redNear[0], redNear[2] + 40) << showColour(redNear);
}

// A creation drawn through the client world's creation registry: blocks of three colours meshed
// into the grid batches, a pipe part and a bearing joint from their shapes' renderables, each in
// its colour at its place; a falling body is drawn where the physics has moved it.
TEST_F(PlayFrameTest, ACreationIsDrawnInItsColoursAndFollowsItsBodies)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
    ASSERT_NE(frames.frame(), nullptr) << m_console.dump();
    ASSERT_NO_FATAL_FAILURE(hostAndPlay());
    m_app->m_gameSettings->setInt("DynamicLights", 0);

    Uuid block;
    for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
        if (g_vorlixShapeManager->isBlock(uuid)) block = uuid;
    const Uuid pipe = uuidFromString("561bd39c-6197-4c85-be2d-51ac785ca6d9");
    const Uuid bearing = uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb");
    struct Coloured {
        Vec3i cell;
        std::uint32_t colour;
    };
    // Unit blocks on the ground (4 cells a side), centred at x = -2, 0 and 2 on y = 0.
    const Coloured blocks[] = {{{-10, -2, 0}, 0xFF2020E0u}, {{-2, -2, 0}, 0xFFE04020u}, {{6, -2, 0}, 0xFF20E0E0u}};
    auto body = g_vorlixGOMBase->createStaticBody(btTransform::getIdentity(), 0);
    std::shared_ptr<ChildShape> middle;
    for (const Coloured& b : blocks) {
        auto shape = g_vorlixGOMBase->createChildShape(b.cell, {0, 0, 1}, {1, 0, 0},
                                                       g_vorlixShapeManager->createBlockShape(block, b.colour, {4, 4, 4}));
        g_vorlixGOMBase->attachShapeToBody(shape, body, true);
        if (b.cell.x == -2) middle = shape;
    }
    // A pipe standing on the ground in front of the blocks, between the red and the blue one.
    auto pipeShape = g_vorlixGOMBase->createChildShape({-5, -9, 0}, {0, 0, 1}, {1, 0, 0},
                                                       g_vorlixShapeManager->createPartShape(pipe, 0xFF20F0F0u));
    g_vorlixGOMBase->attachShapeToBody(pipeShape, body, true);
    // A bearing on top of the middle block.
    auto joint = g_vorlixGOMBase->createRotationalJoint(bearing, 0xFFF0F020u);
    ASSERT_NE(joint, nullptr);
    joint->setAttachmentA({0, 0, 4}, {0, 0, 1}, {1, 0, 0}, middle);
    middle->addJoint({0, 0, 4}, joint);

    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f, -9.0f, 4.0f), glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, 1.0f));
    runFrames();
    const std::vector<std::uint8_t> pixels = drawFrame(view);
    const FrameView shot = frameView(view);
    const int width = shot.width;
    const int height = shot.height;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);
    savePng(pixels, width, height, "creation_frame.png");

    // A block shows its colour; a part shows its own model's colours tinted by its colour, so the
    // channel its colour lacks is dark on it.
    struct Expected {
        const char* what;
        glm::vec3 place;
        int hue;
        int darkChannel;
    };
    const Expected expected[] = {
        {"red block", {-2.0f, 0.0f, 0.5f}, 0, -1},
        {"blue block", {0.0f, 0.0f, 0.5f}, 2, -1},
        {"yellow block", {2.0f, 0.0f, 0.5f}, 5, -1},
        {"yellow pipe", {-1.0f, -2.0f, 0.5f}, -1, 2},
        {"cyan bearing", {0.125f, 0.125f, 1.125f}, -1, 0},
    };
    for (const Expected& e : expected) {
        const auto colour = shot.pixelAt(pixels, e.place);
        if (e.darkChannel < 0) {
            EXPECT_EQ(hue(colour), e.hue) << e.what << " " << showColour(colour);
        } else {
            EXPECT_LT(colour[e.darkChannel], 48) << e.what << " " << showColour(colour);
            EXPECT_GT(std::max({colour[0], colour[1], colour[2]}), 80) << e.what << " " << showColour(colour);
        }
    }

    // A block dropped on its own body falls under the world's physics and is drawn where it is.
    btTransform start = btTransform::getIdentity();
    start.setOrigin(btVector3(4.0f, 0.0f, 3.0f));
    auto falling = g_vorlixGOMBase->createDynamicBody(start, 0);
    g_vorlixGOMBase->attachShapeToBody(
        g_vorlixGOMBase->createChildShape({-2, -2, -2}, {0, 0, 1}, {1, 0, 0},
                                          g_vorlixShapeManager->createBlockShape(block, 0xFFE04020u, {4, 4, 4})),
        falling, true);
    auto centre = [&] {
        const btVector3 origin = falling->getInterpolatedTransform().getOrigin();
        return glm::vec3(origin.x(), origin.y(), origin.z());
    };
    runFrames();
    const glm::vec3 before = centre();
    const std::vector<std::uint8_t> high = drawFrame(view);
    EXPECT_EQ(hue(shot.pixelAt(high, before)), 2) << showColour(shot.pixelAt(high, before));
    runFrames(40);
    const glm::vec3 after = centre();
    ASSERT_LT(after.z, before.z - 1.5f) << "the block did not fall";
    const std::vector<std::uint8_t> low = drawFrame(view);
    savePng(low, width, height, "creation_frame_fallen.png");
    EXPECT_EQ(hue(shot.pixelAt(low, after)), 2) << showColour(shot.pixelAt(low, after));
    EXPECT_NE(hue(shot.pixelAt(low, before)), 2) << showColour(shot.pixelAt(low, before));
}


// The tools' ghosts of a creation (a lift's load, a highlighted creation, a weld preview) in each
// of their looks: valid in blue, invalid in red, and the creation's own colours.
TEST_F(PlayFrameTest, TheToolsGhostOfACreationIsDrawnInEachLook)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    ASSERT_NO_FATAL_FAILURE(hostAndPlay());
    m_app->m_gameSettings->setInt("DynamicLights", 0);
    Uuid block;
    for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
        if (g_vorlixShapeManager->isBlock(uuid)) block = uuid;
    // A magenta unit block centred at (0, 0, 0.5); its ghost is moved 2 units along x.
    auto body = g_vorlixGOMBase->createStaticBody(btTransform::getIdentity(), 0);
    g_vorlixGOMBase->attachShapeToBody(
        g_vorlixGOMBase->createChildShape({-2, -2, 0}, {0, 0, 1}, {1, 0, 0},
                                          g_vorlixShapeManager->createBlockShape(block, 0xFFE020E0u, {4, 4, 4})),
        body, true);
    runFrames();
    ToolPreviewBatches ghost(ToolPreviewBatches::Set::Preview);
    ghost.addBodies({body}, false);
    ghost.setVisible(true);
    ASSERT_EQ(ghost.gridCount(), 1u);
    ASSERT_NE(g_vorlixTransformManager, nullptr);
    g_vorlixTransformManager->setTransform(ToolPreviewBatches::kPreviewSlot,
                                           glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 0.0f, 0.0f)));
    // The ghost's grid is meshed in the next frame's tick.
    runFrames();

    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f, -9.0f, 4.0f), glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, 1.0f));
    const FrameView shot = frameView(view);
    const glm::vec3 ghostCentre(2.0f, 0.0f, 0.5f);
    const struct {
        const char* look;
        int hue;
    } looks[] = {{"visualizationValid", 2}, {"visualizationInvalid", 0}, {"visualizationColor", 4}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.look);
        ghost.setRenderMode(look.look);
        m_console.clear();
        runFrames();
        const std::vector<std::uint8_t> pixels = drawFrame(view);
        EXPECT_EQ(hue(shot.pixelAt(pixels, ghostCentre)), look.hue) << showColour(shot.pixelAt(pixels, ghostCentre))
                                                                    << m_console.dump();
        EXPECT_EQ(hue(shot.pixelAt(pixels, {0.0f, 0.0f, 0.5f})), 4) << "the creation itself";
        EXPECT_FALSE(m_console.contains("Could not find shader permutation")) << m_console.dump();
    }
    ghost.clear();
    runFrames();
    const std::vector<std::uint8_t> gone = drawFrame(view);
    EXPECT_NE(hue(shot.pixelAt(gone, ghostCentre)), 4) << showColour(shot.pixelAt(gone, ghostCentre));
}

// Zoomed out, the host sees its own character: the skinned model is drawn by the game's frame
// with its material's shader.
TEST_F(PlayFrameTest, TheHostsOwnCharacterIsDrawnInTheFrame)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    ASSERT_NO_FATAL_FAILURE(hostAndPlay());
    MyPlayer* player = m_play->gameInstance()->myPlayer();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 100 && !player->getCharacterGraphics(); ++i) runFrame();
    const std::shared_ptr<CharacterGraphics> graphics = player->getCharacterGraphics();
    ASSERT_NE(graphics, nullptr) << m_console.dump();
    KeyEvent zoomOut;
    zoomOut.key = 0x43;  // C
    for (int i = 0; i < 3; ++i) m_play->onKeyPress(&zoomOut);
    runFrames(3);
    const std::shared_ptr<AnimatedCharacter> model = graphics->getAnimatedCharacter();
    ASSERT_TRUE(model && model->visible && model->shared && model->shared->mesh);

    const btVector3 at = player->getCharacter()->getPosition();
    const glm::vec3 centre(at.x(), at.y(), at.z());
    const glm::mat4 view = glm::lookAt(centre + glm::vec3(2.0f, -2.0f, 0.5f), centre, glm::vec3(0.0f, 0.0f, 1.0f));
    const std::vector<std::uint8_t> shown = drawFrame(view);
    model->shared->mesh->setVisible(false);
    const std::vector<std::uint8_t> hidden = drawFrame(view);
    ASSERT_EQ(shown.size(), hidden.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 3 < shown.size(); i += 4)
        changed += std::abs(shown[i] - hidden[i]) + std::abs(shown[i + 1] - hidden[i + 1]) + std::abs(shown[i + 2] - hidden[i + 2]) > 30;
    // The character fills a good part of a view from three metres.
    EXPECT_GT(changed, shown.size() / 4 / 20) << m_console.dump();
}

TEST_F(PlayFrameTest, TheThrustersFlameParticlesAreDrawnInTheFrame)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
    host();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    ASSERT_NE(g_vorlixParticleSystemManager, nullptr);
    runFrames();
    // A flame burning upwards 5 m in front of the camera, simulated for half a second as the
    // camera sees it.
    const glm::vec3 eye(0.0f, -5.0f, 1.5f);
    const glm::mat4 view = glm::lookAt(eye, glm::vec3(0.0f, 0.0f, 1.5f), glm::vec3(0.0f, 0.0f, 1.0f));
    g_vorlixParticleSystemManager->spawnParticleSystem(hashName64("thruster_flame"), {0.0f, 0.0f, 1.0f},
                                                       glm::quat(1.0f, 0.0f, 0.0f, 0.0f), {}, 3.4028235e38f);
    for (int i = 0; i < 30; ++i) {
        g_vorlixParticleSystemManager->setViewMatrix(view);
        g_vorlixParticleSystemManager->preRender({0.0f, 0.0f, 0.0f}, 0.016f);
    }
    const std::vector<std::uint8_t> pixels = drawFrame(view);
    const int width = static_cast<int>(frames.frame()->width());
    const int height = static_cast<int>(frames.frame()->height());
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);
    savePng(pixels, width, height, "game_particles_frame.png");
    // Ground and sky hold no warm colour; the flame's orange does.
    int warm = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        warm += pixels[i] > pixels[i + 2] + 60 && pixels[i] > 150 ? 1 : 0;
    EXPECT_GT(warm, 40) << m_console.dump();
}

}  // namespace
