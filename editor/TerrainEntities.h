#pragma once
// Every object placed in the open tile: assets, blueprints, boxes, the preview character and the
// grid. It owns the systems that keep them, gives each object an id unique in the tile (from 1,
// restarted by clear), keeps the selection, puts one pick sphere per object into the collision
// world (group 4, user index = id) and keeps the gizmo's drag state. The tile file writes and
// reads the objects through it, cell by cell.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/CellRecords.h"
#include "editor/OrdwrightInterface.h"

class btCollisionObject;
class btSphereShape;

namespace ordwright {

class BlueprintManager;
class BoxManager;
class Collision;
class EditorCamera;
class Interface;
class OrdwrightAssetManager;
class OrdwrightCharacter;
class OrdwrightGrid;
class SelectionBoxes;
struct ToolSettings;

struct EntityRef {
    int id = 0;
    OrdwrightInterface* system = nullptr;
};

class TerrainEntities {
public:
    struct Paths {
        std::string assetSets;
        std::string terrainMaterials;
        std::string blueprintFolder;
        std::function<std::string(const std::string&)> expand;
    };

    struct Icon {
        glm::vec3 position;
        glm::vec3 colour;
    };

    TerrainEntities();
    ~TerrainEntities();
    TerrainEntities(const TerrainEntities&) = delete;
    TerrainEntities& operator=(const TerrainEntities&) = delete;

    void initialize(EditorCamera* camera, std::shared_ptr<Collision> collision, std::shared_ptr<ToolSettings> tools,
                    const Paths& paths);
    void setInterface(Interface* gui) { m_pInterface = gui; }
    void shutdown();
    void update(bool snapRequested);
    bool showToolGizmo(int toolKind);
    bool toggleLocalSpace() { return m_bLocalSpace = !m_bLocalSpace; }
    void clear();

    EntityRef* findObject(int id);
    void select(int id, bool additive);
    void deleteSelection();
    void toggleSelectedBlueprints();
    void removeObjectAt(std::size_t index);
    // The new id, or 0 when the system refused the object (its id is then unregistered again).
    int addAsset(const std::string& name, const glm::vec3& position, const glm::quat& rotation, float scale,
                 const PropertyMap& properties);
    int addBlueprint(const std::string& name, const Transform& placement);
    void placeCharacter(const Transform& transform);
    void placeGrid(const Transform& transform);
    int duplicateObject(const EntityRef& ref);
    void setPropertyOnSelection(const std::string& key, std::uint32_t value);
    EntityRef* showSelectedProperty();
    std::uint32_t getAssetProperty(int id);
    void placeGizmo(const Transform& transform);
    void resetGizmo();
    bool isDragging() const { return m_iMoveAxis >= 0 || m_iRotateAxis >= 0 || m_bScaling; }
    bool hasBlueprintOrGridSelected();

    // Gizmo operations (their own source).
    void hoverGizmo(const glm::vec3& origin, const glm::vec3& direction);
    bool beginDrag(bool duplicate, const glm::vec3& origin, const glm::vec3& end);
    void drag(const glm::vec3& origin, const glm::vec3& end);
    // The handle under a ray: -1 none, 0-2 move, 3-5 rotate, 6-8 scale. The hover asks for the
    // rings' camera-facing half only; a press takes the whole ring.
    using GizmoPicker =
        std::function<int(int tool, const glm::vec3& origin, const glm::vec3& end, bool frontHalf, glm::vec3& grab)>;
    void setGizmoPicker(GizmoPicker picker) { m_gizmoPicker = std::move(picker); }
    // Where debug lines go (the turn's two arms while a ring is dragged).
    using LineSink = std::function<void(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour)>;
    void setLineSink(LineSink sink) { m_lineSink = std::move(sink); }

    // Cell lists of the tile file (their own source). Writers append to `out` and count the
    // records; false with a reason when a record does not fit its format.
    bool writeCellAssets(std::vector<std::uint8_t>& out, int cx, int cy, int sizeClass, std::uint32_t& count,
                         std::string& error);
    bool writeCellBlueprints(std::vector<std::uint8_t>& out, int cx, int cy, std::uint32_t& count, std::string& error);
    // The same writers taking the cell's objects from `cellMembers`, so that writing every cell
    // goes through the objects once rather than once per cell and list.
    using CellMembers = std::vector<std::vector<std::size_t>>;
    // Per cell of a width x height tile, row after row, the indices in `objects()` of the assets
    // and blueprints it stores, in placing order.
    CellMembers cellMembers(int width, int height);
    bool writeCellAssets(std::vector<std::uint8_t>& out, int cx, int cy, int sizeClass, std::uint32_t& count,
                         std::string& error, const std::vector<std::size_t>& members);
    bool writeCellBlueprints(std::vector<std::uint8_t>& out, int cx, int cy, std::uint32_t& count, std::string& error,
                             const std::vector<std::size_t>& members);
    // Adds what a cell's lists held; records the systems refuse are skipped.
    void addCellAssets(int cx, int cy, const std::vector<AssetRecord>& records);
    void addCellBlueprints(int cx, int cy, const std::vector<BlueprintRecord>& records);
    // Objects a save leaves out because they lie outside every cell of the tile.
    std::size_t countObjectsOutside(int width, int height);
    // The placement a blueprint record stores: its transform moved back by its centre.
    Transform blueprintPlacement(int id);

    void setTileType(int type) { m_iTileType = type; }
    float gridHeight();

    const std::vector<EntityRef>& objects() const { return m_objects; }
    const std::vector<int>& selection() const { return m_selection; }
    int primaryId() const { return m_iPrimaryId; }
    int nextId() const { return m_iNextId; }
    int characterId() const { return m_characterObject.id; }
    int gridId() const { return m_gridObject.id; }
    bool hasPickSphere(int id) const { return m_pickSpheres.count(id) != 0; }
    OrdwrightAssetManager& assetManager() { return *m_assetManager; }
    BlueprintManager& blueprintManager() { return *m_blueprintManager; }
    // Null until the character is first placed.
    OrdwrightCharacter* character() { return m_character.get(); }
    OrdwrightGrid& grid() { return *m_grid; }
    // The gizmo shown for the current tool: 7 move, 8 rotate, 9 scale, 0 none.
    int shownGizmo() const { return m_iShownGizmo; }
    int hoveredHandle() const { return m_iHoveredHandle; }
    const Transform& gizmoTransform() const { return m_gizmoTransform; }
    const Transform& dragTransform() const { return m_dragTransform; }
    bool isLocalSpace() const { return m_bLocalSpace; }
    bool isSnapping() const { return m_bSnap; }
    const SelectionBoxes& selectionBoxes() const { return *m_selectionBoxes; }
    BoxManager& boxManager() { return *m_boxManager; }
    const std::vector<Icon>& icons() const { return m_icons; }

private:
    // An asset with bounds is picked by its box, everything else by a sphere of radius 0.5 at
    // its position.
    struct PickSphere {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object;
        bool box = false;
        glm::vec3 centre{0.0f};  // of the box, in the object's own frame
    };

    int registerObject(OrdwrightInterface* system);
    void unregisterLast(int id);
    void addPickSphere(int id, const Transform& transform);
    void movePickSphere(int id, const glm::vec3& position, const glm::quat& rotation);
    // The pick shape follows the object's whole transform (a box also its scale).
    void fitPickShape(int id, const Transform& transform);
    void removePickSphere(int id);
    // Whether the primary object asks for local gizmo axes.
    bool localMode();
    void applyDrag();

    std::shared_ptr<ToolSettings> m_toolSettings;
    std::shared_ptr<Collision> m_collision;
    std::shared_ptr<OrdwrightAssetManager> m_assetManager;
    std::shared_ptr<BoxManager> m_boxManager;
    std::shared_ptr<BlueprintManager> m_blueprintManager;
    std::shared_ptr<OrdwrightCharacter> m_character;
    std::shared_ptr<OrdwrightGrid> m_grid;
    EditorCamera* m_pCamera = nullptr;
    Interface* m_pInterface = nullptr;
    EntityRef m_characterObject;
    EntityRef m_gridObject;
    int m_iNextId = 1;
    std::vector<EntityRef> m_objects;
    std::map<int, std::size_t> m_indexById;
    std::map<int, PickSphere> m_pickSpheres;
    std::vector<Icon> m_icons;
    std::shared_ptr<SelectionBoxes> m_selectionBoxes;
    int m_iPrimaryId = 0;
    std::vector<int> m_selection;
    Transform m_primaryTransform;
    std::vector<Transform> m_selectionTransforms;
    int m_iTileType = 0;

    // Gizmo state.
    Transform m_gizmoTransform;
    Transform m_dragTransform;
    glm::vec3 m_dragPosition{0.0f};
    glm::quat m_dragRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_dragScale{1.0f};
    bool m_bLocalSpace = false;
    bool m_bSnap = false;
    int m_iMoveAxis = -1;
    int m_iRotateAxis = -1;
    bool m_bScaling = false;
    glm::vec3 m_grabPoint{0.0f};
    int m_iShownGizmo = 0;
    int m_iHoveredHandle = -1;
    GizmoPicker m_gizmoPicker;
    LineSink m_lineSink;
};

}  // namespace ordwright
