#pragma once
// The blueprint system (type 1): creations from the local blueprint folder placed in the tile.
// Each keeps its name, its centre (snapped to the 0.25 block grid) with the unsnapped remainder,
// its box and a visible flag. Its transform is that of its centre: the placement of its origin
// moved by +centre.
//
// A tile names its blueprints by file name; a name that is absolute, holds a ".." step or leads
// (through links) out of the blueprint folder is refused, so a tile from elsewhere reads nothing
// outside that folder. Drawing the blocks through the batch manager is left to the tile editor
// core's blueprint drawing; until it is there the application draws each blueprint's box.
#include <map>
#include <string>

#include "editor/OrdwrightInterface.h"

class ShapeManager;

namespace ordwright {

class BlueprintManager : public OrdwrightInterface {
public:
    void initialize(const std::string& blueprintFolder, const ShapeManager* shapes = nullptr);

    // False (nothing kept) when the name is refused or the file cannot be read.
    bool addBlueprint(int id, const std::string& fileName, const Transform& placement);
    void toggleVisible(int id);
    bool isVisible(int id) const;
    // Position +centre, no rotation, unit scale.
    Transform getCentreTransform(int id) const;
    // The full path a blueprint name stands for; empty when the name is refused.
    std::string resolve(const std::string& fileName) const;

    const std::string& getName(int id) override;
    Transform getTransform(int id) override;
    void setTransform(int id, const Transform& transform) override;
    void setProperty(int, const std::string&, std::uint32_t) override {}
    Bounds getBounds(int id) override;
    void select(int) override {}
    void deselect(int) override {}
    void remove(int id) override;
    int getSystemType() override { return BlueprintSystem; }

private:
    std::string m_folder;
    const ShapeManager* m_pShapes = nullptr;
    std::map<int, std::string> m_names;
    std::map<int, glm::vec3> m_centres;
    std::map<int, glm::vec3> m_remainders;
    std::map<int, Bounds> m_boxes;
    std::map<int, Transform> m_placements;
    std::map<int, bool> m_visible;
    std::string m_empty;
};

}  // namespace ordwright
