#pragma once
// The tile's blueprints, grass and preview character drawn with their models through the
// renderer, as the game's tile editor draws them: blueprints as creations from the shape
// database, grass through the terrain's clutter drawing, the character as the player model.
// Placed assets have a drawing of their own (the tile editor's asset drawing).
//
// The shape database is the process's when there is one; otherwise it is read here.
#include <memory>
#include <vector>

class ShapeManager;

namespace rend {
class RenderableProcessor;
}

namespace tilebuilder {
class GrassDrawing;
}

namespace ordwright {

class Terrain;
class TerrainEntities;
class TerrainGrass;

class TileModels {
public:
    // Registers the shaders of the terrain's, the parts' and the character's materials: made
    // before anything the asset drawing or these models draw.
    explicit TileModels(rend::RenderableProcessor& scene);
    // Before the renderer goes: the grass's cells leave the scene.
    ~TileModels();
    TileModels(const TileModels&) = delete;
    TileModels& operator=(const TileModels&) = delete;

    // Before anything is placed: the document's blueprints get their batches, its grass the
    // clutter drawing.
    void attach(Terrain& document);
    // Each frame before drawing: blueprint batches and slots uploaded, the character posed.
    void preRender(TerrainEntities& entities);

    const ShapeManager* shapes() const { return m_pShapes; }
    tilebuilder::GrassDrawing* grassDrawing() const { return m_grassDrawing.get(); }

private:
    rend::RenderableProcessor& m_scene;
    std::unique_ptr<ShapeManager> m_ownShapes;
    const ShapeManager* m_pShapes = nullptr;
    std::unique_ptr<tilebuilder::GrassDrawing> m_grassDrawing;
    TerrainGrass* m_pGrass = nullptr;
    // The clutter drawing's kind of each grass item, matched by uuid; -1 where it has none.
    std::vector<int> m_kinds;
};

}  // namespace ordwright
