// What Ordwright places, drawn through the renderer by the program itself on a headless context:
// a library asset with its kind's model and the colour given to it, a blueprint's blocks as
// creations are drawn, painted grass through the clutter drawing and the preview character's
// model. Each shows at its projected place against a frame of the same view without it, and goes
// away again when it is removed, hidden or erased. Unselected objects carry a ring icon in their
// kind's colour, drawn over them, that selection, removal and the brush tools take away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <glm/geometric.hpp>

#include "TileEditorCommon/TileIcon.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "editor/BlueprintManager.h"
#include "editor/Brush.h"
#include "editor/EditorInterface.h"
#include "editor/FileManager.h"
#include "editor/Ordwright.h"
#include "editor/OrdwrightCharacter.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainGrass.h"
#include "editor/TerrainSurface.h"
#include "editor/TileModels.h"
#include "editor/ToolSettings.h"
#include "platform/gpu/FrameCapture.h"
#include "platform/gpu/GpuContext.h"
#include "support/RenderingRequired.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace ordwright;

// A 2 x 2 x 1 unit slab of wood blocks painted blue.
const char* const kSlab = R"({"bodies":[{"childs":[
  {"shapeId":"737681c5-7e30-4edd-a0bd-45fcdaf2fe02","pos":{"x":0,"y":0,"z":0},"bounds":{"x":8,"y":8,"z":4},"color":"2040ff"}]}],"version":3})";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class OrdwrightSceneTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        // A game folder of its own: the data beside the program's working folder, and a blueprint
        // folder the test writes to.
        const fs::path game = m_folder.path();
        fs::create_directories(game / "Release");
        for (const char* data : {"Data", "OrdwrightData"})
            fs::create_directory_symlink(fs::path(VORLIX_DATA_DIR) / data, game / data);
        fs::create_directories(game / "Survival" / "LocalBlueprints");
        for (const auto& entry : fs::directory_iterator(fs::path(VORLIX_DATA_DIR) / "Survival"))
            if (entry.path().filename() != "LocalBlueprints")
                fs::create_directory_symlink(entry.path(), game / "Survival" / entry.path().filename());
        std::ofstream(game / "Survival" / "LocalBlueprints" / "slab.blueprint") << kSlab;
        m_savedDirectory = fs::current_path();
        fs::current_path(game / "Release");

        std::string error;
        m_context = platform::gpu::createHeadlessContext(kWidth, kHeight, {}, &error);
        if (!m_context)
            VORLIX_SKIP_OUTSIDE_CI("no headless OpenGL context: " << error);
        m_app = std::make_unique<Ordwright>(nullptr, m_context.get());
        ASSERT_TRUE(m_app->initialize(kWidth, kHeight));
        ASSERT_NE(m_app->tileModels(), nullptr);
        m_app->gui()->getFileManager().newTile({1, 1, 0, {}, ""});
        // Close to the middle of the tile, looking down its +y axis at a slant.
        EditorCamera& camera = m_app->camera();
        camera.setPosition({32.0f, 18.0f, ground(32.0f, 18.0f) + 7.0f});
        camera.lookAt(glm::normalize(glm::vec3(0.0f, 14.0f, -6.5f)), {0.0f, 0.0f, 1.0f});
    }
    void TearDown() override
    {
        if (m_app)
            m_app->shutdown();
        m_app.reset();
        m_context.reset();
        if (!m_savedDirectory.empty())
            fs::current_path(m_savedDirectory);
    }

    float ground(float x, float y) { return m_app->document()->getSurface()->heightAt(x / 2.0f, y / 2.0f); }
    TerrainEntities& entities() { return *m_app->document()->getEntities(); }
    TerrainGrass& grass() { return *m_app->document()->getGrass(); }

    // A few frames for the document to rebuild what changed and for textures to arrive, then the
    // frame read back (top row first), written to a picture when VORLIX_SHOTS names a folder.
    platform::gpu::Image settle(const std::string& name)
    {
        for (int i = 0; i < 3; ++i) {
            g_vorlixResourceManager->finishTextureLoads();
            g_vorlixResourceManager->update();
            m_app->document()->update(0.05f);
            m_app->renderFrame(0.05f);
        }
        const rend::GLTexture* back = rend::GLDevice::getCurrent()->getBackBuffer();
        platform::gpu::Image frame;
        frame.width = kWidth;
        frame.height = kHeight;
        EXPECT_TRUE(back->readBack(0, 0, frame.rgba));
        EXPECT_EQ(frame.rgba.size(), std::size_t(kWidth) * kHeight * 4);
        if (const char* shots = std::getenv("VORLIX_SHOTS")) {
            fs::create_directories(shots);
            tilebuilder::saveTextureImage(*back, std::string(shots) + "/" + name + ".png", -1, -1);
        }
        return frame;
    }
    glm::ivec2 project(const glm::vec3& world)
    {
        const EditorCamera& camera = m_app->camera();
        const glm::vec4 clip = camera.projectionMatrix() * camera.viewMatrix() * glm::vec4(world, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return {int((ndc.x * 0.5f + 0.5f) * float(kWidth)), int((0.5f - ndc.y * 0.5f) * float(kHeight))};
    }
    static Rgb at(const platform::gpu::Image& frame, glm::ivec2 p)
    {
        const std::uint8_t* px = frame.pixel(p.x, p.y);
        return {px[0], px[1], px[2]};
    }
    // Pixels of a square round the point that differ clearly between two frames.
    static int changedAround(const platform::gpu::Image& a, const platform::gpu::Image& b, glm::ivec2 p, int half)
    {
        int count = 0;
        for (int y = std::max(0, p.y - half); y <= std::min(kHeight - 1, p.y + half); ++y)
            for (int x = std::max(0, p.x - half); x <= std::min(kWidth - 1, p.x + half); ++x) {
                const Rgb u = at(a, {x, y}), v = at(b, {x, y});
                count += std::abs(u.r - v.r) + std::abs(u.g - v.g) + std::abs(u.b - v.b) > 40 ? 1 : 0;
            }
        return count;
    }

    // How many of 16 points round the ring of the icon at a world position show the colour (within
    // a pixel): the ring texture's circle lies 26/64 of the icon's unit size from its centre, in
    // the plane facing the camera.
    int ringPoints(const platform::gpu::Image& frame, const glm::vec3& centre, Rgb colour)
    {
        const glm::mat3 toWorld = glm::transpose(glm::mat3(m_app->camera().viewMatrix()));
        int found = 0;
        for (int k = 0; k < 16; ++k) {
            const float a = float(k) * 6.2831853f / 16.0f;
            const glm::ivec2 p = project(centre + toWorld * (glm::vec3(std::cos(a), std::sin(a), 0.0f) * (26.0f / 64.0f)));
            bool seen = false;
            for (int dy = -1; dy <= 1 && !seen; ++dy)
                for (int dx = -1; dx <= 1 && !seen; ++dx)
                    seen = near(at(frame, glm::clamp(p + glm::ivec2(dx, dy), glm::ivec2(0), glm::ivec2(kWidth - 1, kHeight - 1))),
                                colour);
            found += seen ? 1 : 0;
        }
        return found;
    }
    static bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60; }

    testsupport::TempFolder m_folder;
    fs::path m_savedDirectory;
    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<Ordwright> m_app;
};

TEST_F(OrdwrightSceneTest, AssetsBlueprintsGrassAndTheCharacterAreDrawnWithTheirModelsAndGoAgain)
{
    ASSERT_TRUE(entities().blueprintManager().isDrawing()) << "the program hands its blueprints creation batches";
    const platform::gpu::Image empty = settle("ordwright_scene_empty");

    const glm::vec3 rockAt(28.5f, 32.0f, ground(28.5f, 32.0f));
    const int rock = entities().addAsset("Rock", rockAt, glm::quat(1, 0, 0, 0), 1.0f, {{"rock", 0xFF2020D0u}});
    ASSERT_NE(rock, 0);
    const glm::vec3 slabAt(35.0f, 32.0f, ground(35.0f, 32.0f));
    const int slab = entities().addBlueprint("slab.blueprint", makeTransform(slabAt, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)));
    ASSERT_NE(slab, 0);
    const glm::vec3 figureAt(32.0f, 28.0f, ground(32.0f, 28.0f));
    entities().placeCharacter(makeTransform(figureAt, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)));
    ASSERT_NE(entities().character(), nullptr);
    ASSERT_TRUE(entities().character()->hasModel()) << "character_male.rend loads";
    // Grass, the first item, in a patch in front of the figure; the document rebuilds its cells.
    ASSERT_FALSE(grass().items().empty());
    const glm::vec3 grassAt(32.0f, 25.5f, ground(32.0f, 25.5f));
    grass().paint({0}, {grassAt.x, grassAt.y, 2.5f, 1.0f, &SolidBrush::instance()}, false);
    const platform::gpu::Image scene = settle("ordwright_scene");

    const glm::ivec2 rockPixel = project(rockAt + glm::vec3(0, 0, 0.8f));
    const Rgb rockColour = at(scene, rockPixel);
    EXPECT_GT(changedAround(empty, scene, rockPixel, 6), 80) << "the rock is drawn";
    EXPECT_GT(rockColour.r, rockColour.g + 40) << "in its placed red";
    EXPECT_GT(rockColour.r, rockColour.b + 40);

    // The slab's top, a quarter unit in from its corner.
    const glm::ivec2 slabPixel = project(slabAt + glm::vec3(0.5f, 0.5f, 0.26f));
    const Rgb slabColour = at(scene, slabPixel);
    EXPECT_GT(changedAround(empty, scene, slabPixel, 4), 40) << "the blueprint's blocks are drawn";
    EXPECT_GT(slabColour.b, slabColour.r + 30) << "in the blueprint's blue";

    const glm::ivec2 figurePixel = project(figureAt + glm::vec3(0, 0, 1.3f));
    const Rgb shirt = at(scene, figurePixel);
    EXPECT_GT(changedAround(empty, scene, figurePixel, 3), 20) << "the character stands there";
    EXPECT_GT(shirt.r, shirt.b + 30) << "in its orange shirt";

    const glm::ivec2 grassPixel = project(grassAt);
    EXPECT_GT(changedAround(empty, scene, grassPixel, 8), 40) << "the painted grass grows";

    // The blueprint follows a move of its centre.
    const Transform before = entities().blueprintManager().getTransform(slab);
    entities().blueprintManager().setTransform(
        slab, makeTransform(before.m_position + glm::vec3(-3.0f, 0.0f, 0.0f), before.m_rotation, glm::vec3(1.0f)));
    const platform::gpu::Image moved = settle("ordwright_scene_moved");
    EXPECT_LT(changedAround(empty, moved, slabPixel, 4), 4) << "a moved blueprint leaves its old place";
    EXPECT_GT(changedAround(empty, moved, project(slabAt + glm::vec3(-2.5f, 0.5f, 0.26f)), 4), 40)
        << "and is drawn at its new one";
    entities().blueprintManager().setTransform(slab, before);

    // Taking each away leaves the ground as it was.
    entities().select(rock, false);
    entities().deleteSelection();
    entities().select(slab, false);
    entities().toggleSelectedBlueprints();
    entities().select(entities().characterId(), false);
    entities().deleteSelection();
    grass().paint({0}, {grassAt.x, grassAt.y, 4.0f, 1.0f, &SolidBrush::instance()}, true);
    const platform::gpu::Image cleared = settle("ordwright_scene_cleared");
    EXPECT_LT(changedAround(empty, cleared, rockPixel, 6), 8);
    EXPECT_LT(changedAround(empty, cleared, slabPixel, 4), 4) << "a hidden blueprint is not drawn";
    EXPECT_LT(changedAround(empty, cleared, figurePixel, 3), 3);
    EXPECT_LT(changedAround(empty, cleared, grassPixel, 8), 8);

    // Shown again, the blueprint comes back where it was; removed, it is gone for good.
    entities().select(slab, false);
    entities().toggleSelectedBlueprints();
    EXPECT_GT(changedAround(cleared, settle("ordwright_scene_shown"), slabPixel, 4), 40);
    entities().deleteSelection();
    EXPECT_LT(changedAround(cleared, settle("ordwright_scene_removed"), slabPixel, 4), 4);
}

TEST_F(OrdwrightSceneTest, UnselectedObjectsShowRingIconsOverThemUntilSelectedOrRemoved)
{
    m_app->document()->getToolSettings()->tool = SelectTool;
    const Rgb white{255, 255, 255}, cyan{0, 255, 255};
    const glm::vec3 rockAt(28.5f, 32.0f, ground(28.5f, 32.0f));
    const int rock = entities().addAsset("Rock", rockAt, glm::quat(1, 0, 0, 0), 1.0f, {{"rock", 0xFF2020D0u}});
    const glm::vec3 slabAt(35.0f, 32.0f, ground(35.0f, 32.0f));
    const int slab = entities().addBlueprint("slab.blueprint", makeTransform(slabAt, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)));
    ASSERT_NE(rock, 0);
    ASSERT_NE(slab, 0);
    const glm::vec3 slabIconAt = entities().blueprintManager().getTransform(slab).m_position;

    const platform::gpu::Image shown = settle("ordwright_icons");
    // The rock's base lies at its origin: the ring's upper half crosses the rock's red body and
    // stays visible there.
    EXPECT_GE(ringPoints(shown, rockAt, white), 14) << "a white ring round an asset, drawn over it";
    EXPECT_GE(ringPoints(shown, slabIconAt, cyan), 14) << "a cyan ring round a shown blueprint";
    EXPECT_FALSE(near(at(shown, project(rockAt + glm::vec3(0, 0, 0.3f))), white)) << "the ring is hollow";

    entities().select(rock, false);
    const platform::gpu::Image rockSelected = settle("ordwright_icons_selected");
    EXPECT_EQ(ringPoints(rockSelected, rockAt, white), 0) << "no icon over a selected object";
    EXPECT_GE(ringPoints(rockSelected, slabIconAt, cyan), 14) << "the unselected one keeps its icon";

    // Selecting the slab gives the rock its icon back; removing the slab takes the slab's away.
    entities().select(slab, false);
    entities().deleteSelection();
    const platform::gpu::Image slabRemoved = settle("ordwright_icons_removed");
    EXPECT_GE(ringPoints(slabRemoved, rockAt, white), 14);
    EXPECT_EQ(ringPoints(slabRemoved, slabIconAt, cyan), 0) << "no icon where an object was removed";

    m_app->document()->getToolSettings()->tool = TextureTool;
    EXPECT_EQ(ringPoints(settle("ordwright_icons_brush"), rockAt, white), 0) << "the brush tools show no icons";
}

}  // namespace
