// The document around a tile: framing a new tile, terrain against dungeon tiles, F6's question
// and placement, and the application's configuration and overlay text.
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "editor/Ordwright.h"
#include "editor/TerrainProceduralGeneration.h"
#include "support/TestSupport.h"

using namespace ordwright;

TEST(TerrainDocument, ANewTerrainTileIsFramedFromItsSouthWestAndADungeonHasNoGround)
{
    editortest::Document doc;
    doc.newTile(2);
    // The vertical angle of 45 degrees times the aspect ratio gives 80 degrees. With sin 80 =
    // 0.985, d is about 32.5 and the camera stands near (-16.2, -16.2, 65).
    const float theta = 45.0f * 1280.0f / 720.0f * 3.14159265f / 180.0f;
    const float d = 64.0f / (2.0f * std::sin(theta));
    EXPECT_NEAR(glm::length(doc.camera->position() - glm::vec3(-d / 2.0f, -d / 2.0f, 2.0f * d)), 0.0f, 1e-3f);
    // Two cells of 64 units make a tile 128 wide, so the centre ray has to pass through (64, 64,
    // 0).
    EXPECT_NEAR(glm::length(doc.camera->screenRay(0.5f, 0.5f) - glm::normalize(glm::vec3(64.0f, 64.0f, 0.0f) -
                                                                                doc.camera->position())),
                0.0f, 1e-4f);
    EXPECT_TRUE(doc.terrain.isSurfaceActive());
    EXPECT_TRUE(doc.gui.terrainToolsEnabled());
    doc.terrain.setCursor(true, 0.5f, 0.02f);
    // With no ground under the cursor the world position reads as the origin, so a caller cannot
    // tell a miss from a hit at (0, 0, 0) by this value alone.
    EXPECT_EQ(doc.terrain.getCursorWorldPosition(), glm::vec3(0.0f)) << "the sky";

    // Placed before the second tile is made, so that the empty object list below shows that a new
    // tile drops the old one's objects.
    doc.entities().addAsset("Rock", {5.0f, 5.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    // The third value is the tile type: 1 makes a dungeon, where the fixture's default of 0 makes
    // terrain.
    doc.files().newTile({2, 2, 1, {}, ""});
    EXPECT_FALSE(doc.terrain.isSurfaceActive());
    EXPECT_TRUE(doc.terrain.isEntitiesActive());
    EXPECT_TRUE(doc.entities().objects().empty());
    EXPECT_FALSE(doc.gui.terrainToolsEnabled());
    EXPECT_FALSE(doc.gui.isTerrainHelperShown());
}

TEST(TerrainDocument, ProceduralPlacementAsksBeforeReplacingThePlacedObjects)
{
    testsupport::TempFolder folder;
    std::ofstream(folder.path() + "/procedural.json")
        << "{\"seed\": 5, \"assets\": [{\"name\": \"Rock\", \"radius\": 1, \"spacing\": 6, \"startingSamples\": 4, "
           "\"maxSamples\": 30, \"spacingMultiplier\": 1, \"simplexThreshold\": 1}]}";
    editortest::Document doc;
    doc.terrain.procedural().setConfigurationPath(folder.path() + "/procedural.json");
    doc.newTile(2);
    doc.entities().addAsset("Rock", {5.0f, 5.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    int asked = 0;
    doc.terrain.setConfirmation([&](const std::string&, const std::function<void()>& proceed) {
        // The first question goes unanswered, which counts as a refusal, and the second is
        // accepted. The same callback thus covers both outcomes.
        if (++asked > 1)
            proceed();
    });
    doc.terrain.placeProceduralAssets();
    // Without the call to proceed nothing is removed or placed, so the rock placed by hand is
    // still the only object.
    EXPECT_EQ(doc.entities().objects().size(), 1u);
    doc.terrain.placeProceduralAssets();
    EXPECT_EQ(asked, 2);
    for (const EntityRef& e : doc.entities().objects())
        EXPECT_NE(e.system->getTransform(e.id).m_position, glm::vec3(5.0f, 5.0f, 0.0f)) << "the hand-placed rock went";
    // One object for each sample of the first configured asset. A leftover from before the
    // placement would make the object count one too high.
    EXPECT_EQ(doc.entities().objects().size(), doc.terrain.procedural().samples(0).size());
    EXPECT_GT(doc.entities().objects().size(), 5u);
}

TEST(EditorApplication, ConfigurationDefaultsAndTheOverlayText)
{
    // Starts as true so that the false below must have been written by the parser.
    bool parsed = true;
    EditorConfiguration c = parseEditorConfiguration("", parsed);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(c.workingDir, "../Data/Terrain/Patches/");
    EXPECT_EQ(c.fov, 45);
    c = parseEditorConfiguration("{\"FOV\": 60}", parsed);
    EXPECT_TRUE(parsed);
    // The default folder belongs to text that does not parse. In text that parses, a missing key
    // leaves the folder empty.
    EXPECT_EQ(c.workingDir, "");
    EXPECT_EQ(c.fov, 60);

    OverlayValues v;
    v.frameRate = 61;
    v.cpuMilliseconds = 1.23456f;
    v.camera = {1.0f, 2.5f, -3.0f};
    v.cursor = {64.0f, 64.0f, 0.0f};
    // Without details only the frame rate is written, although the other values are set.
    EXPECT_EQ(formatOverlay(v, false), "FPS: 61\n");
    EXPECT_EQ(formatOverlay(v, true), "FPS: 61\nRendering Time CPU 1.235\nRendering Time GPU 0\n\n"
                                      "Camera Position 1 2.5 -3\nCursor Position 64 64 0\n");
    v.hasGrid = true;
    v.gridSpacing = 16;
    // The text after the last line break is the grid line, so it comes last and has no line break
    // of its own, unlike the text without a grid.
    EXPECT_EQ(formatOverlay(v, true).substr(formatOverlay(v, true).rfind('\n') + 1), "Grid Spacing 16");
}
