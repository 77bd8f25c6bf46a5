#pragma once
// The blueprint system (type 1): creations from the local blueprint folder placed in the tile.
// Each keeps its name, its centre (snapped to the 0.25 block grid) with the unsnapped remainder,
// its box and a visible flag. Its transform is that of its centre: the placement of its origin
// moved by +centre.
//
// Reading, placing and drawing are the tile editor core's blueprints: once drawing has started
// each visible blueprint's blocks and parts are drawn as creations are, under one transform slot
// per blueprint that follows its moves.
//
// A tile names its blueprints by file name; a name that is absolute, holds a ".." step or leads
// (through links) out of the blueprint folder is refused, so a tile from elsewhere reads nothing
// outside that folder.
#include <map>
#include <string>

#include "TileEditorCommon/BlueprintManager.h"
#include "editor/OrdwrightInterface.h"

class ShapeManager;

namespace ordwright {

class BlueprintManager : public OrdwrightInterface {
public:
    using BatchFactory = tilebuilder::BlueprintManager::BatchFactory;

    // Without a shape database the files are checked but the blueprints have no box and no drawing.
    void initialize(const std::string& blueprintFolder, const ShapeManager* shapes = nullptr);
    // Before any blueprint is placed: blueprints are read with the shape database and drawn
    // through the batches the factory makes.
    void startDrawing(const ShapeManager* shapes, const BatchFactory& makeBatches);
    // Each frame before drawing: rebuilt batches and moved slots go to the renderer.
    void preRender() { m_blueprints.preRender(); }
    // Takes every blueprint out of the batches and drops the batches and their transforms.
    void shutdown() { m_blueprints.shutdown(); }
    bool isDrawing() const { return m_blueprints.isDrawing(); }

    // False (nothing kept) when the name is refused or the file cannot be read.
    bool addBlueprint(int id, const std::string& fileName, const Transform& placement);
    void toggleVisible(int id) { m_blueprints.toggleVisible(id); }
    bool isVisible(int id) const { return m_blueprints.isVisible(id); }
    // Position +centre, no rotation, unit scale.
    Transform getCentreTransform(int id) const;
    glm::vec3 getCentreRemainder(int id) const;
    // The full path a blueprint name stands for; empty when the name is refused.
    std::string resolve(const std::string& fileName) const;

    const std::string& getName(int id) override;
    Transform getTransform(int id) override { return m_blueprints.getTransform(id); }
    void setTransform(int id, const Transform& transform) override { m_blueprints.setTransform(id, transform); }
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int id) override;
    void select(int) override {}
    void deselect(int) override {}
    void remove(int id) override;
    int getSystemType() override { return BlueprintSystem; }

private:
    std::string m_folder;
    tilebuilder::BlueprintManager m_blueprints;
    std::map<int, glm::vec3> m_remainders;
    // Ids asked for without a box of their own keep the zero box they were given.
    std::map<int, Bounds> m_zeroBoxes;
    std::string m_empty;
};

}  // namespace ordwright
