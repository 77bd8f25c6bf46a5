#pragma once
// The blueprints placed in a tile: creations from the user's local blueprint folder, each kept
// by its name (the path below that folder, as the tile file stores it), the placement of the
// creation's origin, its box and its centre. The editor moves a blueprint about its centre;
// getOriginOffset turns a centre placement back into the origin placement the file keeps.
//
// Once drawing has started, each blueprint's blocks and parts are drawn through a creation batch
// manager under one transform slot per blueprint, as the game draws creations; a hidden blueprint
// leaves the batches until it is shown again.
//
// A tile comes from outside: a name that is absolute, holds a ".." step or leads through links
// out of the blueprint folder is refused.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "TileEditorCommon/ITileEditorSystem.h"

class CreationBatches;
class ShapeManager;
class TransformManager;
struct ImportPreviewResult;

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
        // The shape ids its parts took: first..last, none when last < first.
        std::int32_t firstShapeId = 0, lastShapeId = -1;
        // What is drawn: the creation's bodies with their block grids and parts.
        std::shared_ptr<const ImportPreviewResult> preview;
    };
    // Batches drawing with the given transform manager's slots.
    using BatchFactory = std::function<std::unique_ptr<CreationBatches>(TransformManager*)>;

    BlueprintManager();
    ~BlueprintManager() override;

    // Without a shape database the blueprints' files are checked but their boxes stay empty.
    void initialize(const std::string& blueprintFolder, const ShapeManager* shapes = nullptr);
    // Makes the transform manager and the batches (in that order); blueprints added from now on
    // are drawn. Needs a shape database.
    void startDrawing(const BatchFactory& makeBatches);
    // Takes every blueprint out of the batches, then drops the batches and the transforms.
    void shutdown();
    // Each frame before drawing: rebuilt batches and moved placements go to the renderer.
    void preRender();
    bool isDrawing() const { return m_batches != nullptr; }

    // False, nothing kept, when the name is refused or the file cannot be read.
    bool addBlueprint(int id, const std::string& name, const Transform& placement);
    void toggleVisible(int id);
    bool isVisible(int id) const;
    // Position -centre: composed after a centre placement it gives the origin placement.
    Transform getOriginOffset(int id) const;
    const Entry* entry(int id) const;
    void reset();

    const std::string* getName(int id) override;
    // The centre's placement: the origin placement moved by +centre.
    Transform getTransform(int id) override;
    void setTransform(int id, const Transform& transform) override;
    Bounds getBounds(int id) override;
    void remove(int id) override;
    TileEditorSystemType getSystemType() const override { return TileEditorSystemType::Blueprint; }

    // The file a name stands for, or empty when the name is refused.
    static std::string resolve(const std::string& folder, const std::string& name);
    // Reads the creation in the file: false when it is not one. Its box of quarter-unit cells is
    // [min, max] when hasBox; without a shape database, or without blocks, it has none.
    static bool readCellBox(const std::string& path, const ShapeManager* shapes, glm::vec3& min, glm::vec3& max, bool& hasBox);

private:
    // The same, keeping what the file holds for drawing (left empty without a shape database).
    static bool readCreation(const std::string& path, const ShapeManager* shapes, ImportPreviewResult& preview,
                             glm::vec3& min, glm::vec3& max, bool& hasBox);
    void show(int id, Entry& entry);
    void hide(int id, Entry& entry);
    void place(int id, const Entry& entry);

    std::unique_ptr<TransformManager> m_transforms;
    std::unique_ptr<CreationBatches> m_batches;
    std::int32_t m_nextShapeId = 0;
    std::string m_folder;
    const ShapeManager* m_pShapes = nullptr;
    std::map<int, Entry> m_entries;
};

}  // namespace tilebuilder
