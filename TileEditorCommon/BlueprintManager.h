#pragma once
// The blueprints placed in a tile: creations from the user's local blueprint folder, each kept
// by its name (the path below that folder, as the tile file stores it), the placement of the
// creation's origin, its box and its centre. The editor moves a blueprint about its centre;
// getOriginOffset turns a centre placement back into the origin placement the file keeps.
//
// A tile comes from outside: a name that is absolute, holds a ".." step or leads through links
// out of the blueprint folder is refused.
#include <map>
#include <string>

#include "TileEditorCommon/ITileEditorSystem.h"

class ShapeManager;

namespace tilebuilder {

class BlueprintManager : public ITileEditorSystem {
public:
    struct Entry {
        std::string name;
        // The box's centre in the creation's own frame, truncated to the 0.25 grid.
        glm::vec3 centre{0.0f};
        Bounds box;
        Transform placement;
        bool visible = true;
    };

    // Without a shape database the blueprints' files are checked but their boxes stay empty.
    void initialize(const std::string& blueprintFolder, const ShapeManager* shapes = nullptr);
    // False, nothing kept, when the name is refused or the file cannot be read.
    bool addBlueprint(int id, const std::string& name, const Transform& placement);
    void toggleVisible(int id);
    bool isVisible(int id) const;
    // Position -centre: composed after a centre placement it gives the origin placement.
    Transform getOriginOffset(int id) const;
    const Entry* entry(int id) const;
    void reset() { m_entries.clear(); }

    const std::string* getName(int id) override;
    // The centre's placement: the origin placement moved by +centre.
    Transform getTransform(int id) override;
    void setTransform(int id, const Transform& transform) override;
    Bounds getBounds(int id) override;
    void remove(int id) override { m_entries.erase(id); }
    TileEditorSystemType getSystemType() const override { return TileEditorSystemType::Blueprint; }

    // The file a name stands for, or empty when the name is refused.
    static std::string resolve(const std::string& folder, const std::string& name);
    // Reads the creation in the file: false when it is not one. Its box of quarter-unit cells is
    // [min, max] when hasBox; without a shape database, or without blocks, it has none.
    static bool readCellBox(const std::string& path, const ShapeManager* shapes, glm::vec3& min, glm::vec3& max, bool& hasBox);

private:
    std::string m_folder;
    const ShapeManager* m_pShapes = nullptr;
    std::map<int, Entry> m_entries;
};

}  // namespace tilebuilder
