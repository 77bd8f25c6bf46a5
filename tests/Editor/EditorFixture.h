/*
 * Wires a camera, a terrain and an editor interface to each other and gives tests short ways to
 * reach the parts behind them. The constructor does the wiring and registers the known types; a
 * test then calls newTile, which goes through the interface's file manager, before it edits or
 * encodes anything. The key bindings live in one table shared by the whole process, so they are
 * reset both when a document is made and when it goes. Two documents alive at once would therefore
 * disturb each other's keys.
 */
#pragma once
// A document as the editor makes it, without a window: the key bindings reset to their
// defaults, a fixed random seed, two known asset types and the editor interface without its widgets.
#include <memory>

#include <gtest/gtest.h>

#include "editor/EditorCamera.h"
#include "editor/FileManager.h"
#include "editor/KeyBindingTable.h"
#include "editor/OrdwrightAssetManager.h"
#include "editor/OrdwrightGrid.h"
#include "editor/EditorInterface.h"
#include "editor/Terrain.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainGrass.h"
#include "editor/TerrainSurface.h"
#include "editor/ToolSettings.h"

namespace editortest {

// The parts hold pointers to one another, so a document has to stay where it was built; it can be
// neither copied nor moved.
class Document {
public:
    explicit Document(const std::string& tileFolder = "")
    {
        ordwright::KeyBindingTable& keys = ordwright::KeyBindingTable::getInstance();
        keys.reset();
        keys.setDefaults();
        // Made before the terrain is initialized, because the terrain is given the bare pointer
        // while the document keeps ownership.
        camera = std::make_unique<ordwright::EditorCamera>(45.0f, 1280.0f, 720.0f, glm::vec3(0.0f));
        ordwright::Terrain::Settings settings;
        settings.seed = 12345;
        terrain.initialize(camera.get(), settings);
        gui.initialize(&terrain, tileFolder, tileFolder);
        terrain.setInterface(&gui);
        // A small rock (diagonal below 8) and a large tree (diagonal 30, class 2).
        assets().addAssetType("Rock", {{{"rock", 0xFF7788AAu}}, {glm::vec3(-1.0f), glm::vec3(1.0f)}});
        assets().addAssetType("Tree", {{{"bark", 0xFF304050u}, {"leaves", 0xFF20A030u}},
                                       {glm::vec3(-10.0f, -10.0f, 0.0f), glm::vec3(10.0f, 10.0f, 20.0f)}});
        // The ids are fixed, so the ground items are the same in every run.
        grass().setItems({{"Grass", uuidFromString("7d3f0a52-6c1e-4b8d-9f24-1e5a7c3b9d60")}, {"Pebble", uuidFromString("c4a81e37-2f5d-4e96-8b0c-6d2f9a1e7b45")}});
    }
    ~Document() { ordwright::KeyBindingTable::getInstance().reset(); }

    // Makes a square tile, cells by cells. Type 0 is terrain.
    void newTile(int cells, int type = 0) { files().newTile({cells, cells, type, {}, "new.tile"}); }
    ordwright::FileManager& files() { return gui.getFileManager(); }
    ordwright::TerrainSurface& surface() { return *terrain.getSurface(); }
    ordwright::TerrainGrass& grass() { return *terrain.getGrass(); }
    ordwright::TerrainEntities& entities() { return *terrain.getEntities(); }
    ordwright::OrdwrightAssetManager& assets() { return entities().assetManager(); }
    ordwright::ToolSettings& tools() { return *terrain.getToolSettings(); }
    // A hill, a hollow, painted colour and a stroke of ground material on a 2 x 2 tile.
    void sculptHills()
    {
        // The new tile comes first, since the strokes are meant for its ground. All of their
        // centres lie within its 128 by 128 units.
        newTile(2);
        ordwright::TerrainSurface& ground = surface();
        ground.raiseHeight(14.0f, {40.0f, 80.0f, 26.0f, 1.0f, &ordwright::SmoothBrush::instance()});
        ground.raiseHeight(-6.0f, {92.0f, 36.0f, 18.0f, 1.0f, &ordwright::SmoothBrush::instance()});
        ground.paintVertexColour({0.45f, 0.62f, 0.30f, 1.0f}, {64.0f, 64.0f, 90.0f, 1.0f, &ordwright::SolidBrush::instance()});
        // Painted after the broad colour, at the hollow's centre, so the order of these two
        // strokes matters.
        ground.paintVertexColour({0.55f, 0.45f, 0.30f, 1.0f}, {92.0f, 36.0f, 16.0f, 1.0f, &ordwright::SmoothBrush::instance()});
        ground.paintLayer(1, false, {40.0f, 80.0f, 20.0f, 1.0f, &ordwright::SolidBrush::instance()});
        // One rebuild follows all the edits, so tests get a surface that is up to date with every
        // stroke.
        ground.rebuild();
    }
    std::vector<std::uint8_t> encode()
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        // A failure is recorded with its message but does not stop the test, so the caller still
        // receives whatever bytes there are.
        EXPECT_TRUE(files().encode(bytes, error)) << error;
        return bytes;
    }

    // Declared first and so destroyed last, after the terrain that points to it.
    std::unique_ptr<ordwright::EditorCamera> camera;
    ordwright::Terrain terrain;
    ordwright::EditorInterface gui;
};

}  // namespace editortest
