// What the tile editor places, drawn through the game's renderer in state 4: a library asset with
// its kind's renderable and the colour given to it, a blueprint's blocks and parts as creations
// are drawn, painted grass through the clutter drawing and the preview character's model. Each
// shows at its projected place against a frame of the same view without it, and goes away again.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "TileEditorCommon/BlueprintManager.h"
#include "TileEditorCommon/Character.h"
#include "TileEditorCommon/EditorCamera.h"
#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/GrassDrawing.h"
#include "TileEditorCommon/Placement.h"
#include "TileEditorFrameFixture.h"
#include "VorlixCommon/Constants/StartupConstants.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace {

const Uuid kRock = uuidFromString("4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21");
// A 2 x 2 x 1 unit slab of wood blocks painted blue, with a box part standing on it.
const char* const kSlab = R"({"bodies":[{"childs":[
  {"shapeId":"737681c5-7e30-4edd-a0bd-45fcdaf2fe02","pos":{"x":0,"y":0,"z":0},"bounds":{"x":8,"y":8,"z":4},"color":"2040ff"},
  {"shapeId":"7ba16f0e-32d9-4f96-b847-6d6454975329","pos":{"x":2,"y":2,"z":4},"color":"ffffff"}]}],"version":3})";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class TileEditorSceneTest : public TileEditorFrameTest {
protected:
    // The ground point seen at that world place, in window pixels (top row 0).
    glm::ivec2 project(const glm::vec3& world) const
    {
        const tilebuilder::EditorCamera& camera = m_state->camera();
        const glm::vec4 clip = camera.getProjectionMatrix() * camera.getViewMatrix() * glm::vec4(world, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return {int((ndc.x * 0.5f + 0.5f) * float(width())), int((0.5f - ndc.y * 0.5f) * float(height()))};
    }
    Rgb at(const std::vector<std::uint8_t>& rgba, glm::ivec2 p) const
    {
        const std::size_t i = (std::size_t(p.y) * std::size_t(width()) + std::size_t(p.x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Pixels of a square round the point that differ clearly between two frames.
    int changedAround(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, glm::ivec2 p, int half) const
    {
        int count = 0;
        for (int y = std::max(0, p.y - half); y <= std::min(height() - 1, p.y + half); ++y)
            for (int x = std::max(0, p.x - half); x <= std::min(width() - 1, p.x + half); ++x) {
                const Rgb u = at(a, {x, y}), v = at(b, {x, y});
                count += std::abs(u.r - v.r) + std::abs(u.g - v.g) + std::abs(u.b - v.b) > 40 ? 1 : 0;
            }
        return count;
    }
    float ground(float x, float y) { return editor().surface().getHeightAt(x, y); }
    std::vector<std::uint8_t> settle(const std::string& name)
    {
        for (int i = 0; i < 3; ++i) frame();
        return drawn(name);
    }
};

TEST_F(TileEditorSceneTest, PlacedAssetsBlueprintsGrassAndTheCharacterAreDrawnWithTheirModels)
{
    const fs::path blueprints = m_user / "LocalBlueprints";
    fs::create_directories(blueprints / "slab");
    std::ofstream(blueprints / "slab" / "blueprint.json") << kSlab;
    editor().blueprints().initialize(blueprints.string(), g_vorlixShapeManager);
    ASSERT_TRUE(editor().blueprints().isDrawing()) << "the game hands the editor its creation batches";
    newTile(1);
    // Close to the middle of the tile, looking down its +y axis at a slant.
    tilebuilder::EditorCamera& camera = m_state->camera();
    camera.flying = false;
    camera.position = {32.0f, 18.0f, ground(32, 18) + 7.0f};
    camera.lookAlong(glm::normalize(glm::vec3(0.0f, 14.0f, -6.5f)), {0, 0, 1});
    const std::vector<std::uint8_t> empty = settle("tile_scene_empty");

    tilebuilder::Entities& entities = editor().entities();
    const glm::vec3 rockAt(28.5f, 32.0f, ground(28.5f, 32.0f));
    const int rock = entities.addAsset(kRock, {rockAt.x, rockAt.y, rockAt.z}, {}, 0.25f, {{"rock", 0xFF2020D0u}});
    ASSERT_NE(rock, 0);
    const glm::vec3 slabAt(35.0f, 32.0f, ground(35.0f, 32.0f));
    const int slab = entities.addBlueprint("slab/blueprint.json", {{slabAt.x, slabAt.y, slabAt.z}, {}, 1.0f});
    ASSERT_NE(slab, 0) << m_console.dump();
    const glm::vec3 figureAt(32.0f, 28.0f, ground(32.0f, 28.0f));
    entities.placeCharacter(tilebuilder::makeTransform(figureAt, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)));
    ASSERT_NE(entities.character()->mesh(), nullptr) << "character_male.rend loads" << m_console.dump();
    // Grass, kind 0, fully painted in a patch in front of the figure.
    std::vector<std::string> kinds;
    ASSERT_GT(editor().grass().getClutterNames(kinds), 0) << "the clutter kinds come from the clutter drawing";
    EXPECT_EQ(kinds[0], "Grass");
    const glm::vec3 grassAt(32.0f, 24.0f, ground(32.0f, 24.0f));
    for (int i = 0; i < 6; ++i)
        editor().grass().paint({0}, {grassAt.x, grassAt.y, 2.5f, 1.0f, editor().toolSettings().brush}, false);
    const std::vector<std::uint8_t> scene = settle("tile_scene");

    const glm::ivec2 rockPixel = project(rockAt + glm::vec3(0, 0, 0.8f));
    const Rgb rockColour = at(scene, rockPixel);
    EXPECT_GT(changedAround(empty, scene, rockPixel, 6), 80) << "the rock is drawn";
    EXPECT_GT(rockColour.r, rockColour.g + 40) << "in its placed red";
    EXPECT_GT(rockColour.r, rockColour.b + 40);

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

    // Taking each away leaves the ground as it was.
    entities.remove(rock);
    editor().blueprints().toggleVisible(slab);
    entities.remove(entities.characterEntity());
    editor().grass().paint({0}, {grassAt.x, grassAt.y, 4.0f, 1.0f, editor().toolSettings().brush}, true);
    for (int i = 0; i < 8; ++i)
        editor().grass().paint({0}, {grassAt.x, grassAt.y, 4.0f, 1.0f, editor().toolSettings().brush}, true);
    const std::vector<std::uint8_t> cleared = settle("tile_scene_cleared");
    EXPECT_LT(changedAround(empty, cleared, rockPixel, 6), 8);
    EXPECT_LT(changedAround(empty, cleared, slabPixel, 4), 4) << "a hidden blueprint is not drawn";
    EXPECT_LT(changedAround(empty, cleared, figurePixel, 3), 3);
    EXPECT_LT(changedAround(empty, cleared, grassPixel, 8), 8);
    // Shown again, the blueprint comes back where it was.
    editor().blueprints().toggleVisible(slab);
    EXPECT_GT(changedAround(cleared, settle("tile_scene_shown"), slabPixel, 4), 40);
}

}  // namespace
