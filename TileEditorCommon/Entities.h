#pragma once
// The objects placed on the tile being edited: library assets, blueprints, the preview character
// and the block grid, each an entity with an id and the transform its system gives it. The tile
// file stores the assets and blueprints of each cell (the character and the grid never).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "TileEditorCommon/Character.h"
#include "TileEditorCommon/ITileEditorSystem.h"
#include "TileEditorCommon/TransformGizmo.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"

class btCollisionObject;
class btCollisionWorld;
class btSphereShape;

namespace tilebuilder {

class AssetManager;
class BlueprintManager;
class Grid;

// Position, rotation and the system's uniform scale (0.25 for an entity scale of 1).
struct EntityTransform {
    Vec3f position;
    Quatf rotation;
    float scale = 0.25f;
};

Transform toTransform(const EntityTransform& transform);
EntityTransform toEntityTransform(const Transform& transform);

struct Entity {
    int id = 0;
    TileEditorSystemType system = TileEditorSystemType::Asset;
    Uuid asset;        // asset kind (assets)
    std::string name;  // blueprint name (blueprints)
    EntityTransform transform;
    std::map<std::string, std::uint32_t> colors;
    bool changed = false;
};

class Entities {
public:
    // The squared diagonal of an asset kind's model box at scale 1 (0 for an unknown kind).
    using AssetBoundsFunction = std::function<float(const Uuid&)>;
    // Asset size classes by box diagonal: [0, 8), [8, 24), [24, 72), [72, max].
    static constexpr float kSizeClassLimits[5] = {0.0f, 8.0f, 24.0f, 72.0f, 3.4028235e38f};
    // Objects at or beyond this height are not written.
    static constexpr float kHeightLimit = 8192.0f;

    Entities();
    ~Entities();
    Entities(const Entities&) = delete;
    Entities& operator=(const Entities&) = delete;

    void setAssetBounds(AssetBoundsFunction bounds) { m_assetBounds = std::move(bounds); }
    // Where the entities' pick spheres go (group 4); null keeps none.
    void setPickWorld(btCollisionWorld* world);
    // The editor's grid, the one grid object; not owned.
    void setGrid(Grid* grid) { m_pGrid = grid; }
    // Blueprints are placed through it when set (not owned): a blueprint it cannot read is refused.
    void setBlueprintManager(BlueprintManager* manager) { m_pBlueprints = manager; }
    // Default colours and names of the asset kinds (not owned): a new asset without colours, and
    // a read one missing some, takes the kind's defaults; old records name their kind.
    void setAssetManager(const AssetManager* manager) { m_pAssets = manager; }
    // Every selection change and drag step calls it (the editor refreshes its windows).
    void setRefreshCallback(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    void setCameraPosition(const glm::vec3& position) { m_cameraPosition = position; }

    // New ids count up from 1 and are never reused until clear; 0 on failure.
    int addAsset(const Uuid& asset, const Vec3f& position, const Quatf& rotation, float scale,
                 const std::map<std::string, std::uint32_t>& colors);
    int addBlueprint(const std::string& name, const EntityTransform& transform);
    bool remove(int id);
    void clear();
    Entity* getEntity(int id);
    const std::vector<Entity>& entities() const { return m_entities; }

    // The one character and the one grid: created on the first call, moved on later ones.
    int placeCharacter(const Transform& transform);
    int placeGrid(const Transform& transform);
    int characterEntity() const { return m_characterEntity; }
    int gridEntity() const { return m_gridEntity; }
    Character* character() { return m_character.get(); }
    // A copy of an asset or blueprint (0 for the character and the grid).
    int duplicateEntity(const Entity& entity);

    // An object's placement through its system (identity for an unknown id).
    Transform getTransform(int id) const;
    void setTransform(int id, const Transform& transform);
    Bounds getBounds(int id) const;

    // The first entity whose pick sphere the ray meets, as the world reports them; 0 for none.
    int pickEntity(const glm::vec3& from, const glm::vec3& to) const;
    // Additive keeps the selection; an unknown id (or one below 1) only clears the primary one.
    void select(int id, bool additive);
    std::vector<Entity*> getSelectedEntities();
    const std::vector<int>& selection() const { return m_selection; }
    int primarySelection() const { return m_primarySelection; }
    const std::vector<Transform>& savedTransforms() const { return m_savedTransforms; }
    // Removes the selected objects (none while a drag runs) and empties the selection.
    void deleteSelection();
    bool selectionForcesSnap() const;
    // Flips the shown flag of every selected blueprint.
    void toggleSelectedBlueprints();
    // True for a blueprint shown (and for any without a blueprint manager).
    bool isBlueprintShown(int id) const;
    // The colour an asset has under a name; 0 when it has none of that name.
    std::uint32_t getEntityColor(int id, const std::string& colorName);
    // Gives every selected asset that has a colour of that name the colour.
    void setSelectionColor(const std::string& colorName, std::uint32_t color);
    // The primary selection's kind default under that name goes back to the selection; returned.
    std::uint32_t resetSelectionColor(const std::string& colorName);
    // Each frame: the selected records, as the editor's windows left them, go into their systems
    // (and, with no drag running, become the drag start); a record marked changed takes `color`
    // under `colorName` when its asset has a colour of that name.
    void applySelectionEdits(const std::string& colorName, std::uint32_t color);
    // Moves each pick sphere to its object and keeps the gizmo on the last selected one.
    void updateVisuals(bool local);

    // Dragging the gizmo: a press that grabs a handle starts a drag (copying the selection first
    // when `duplicate`), each step restarts from the transforms saved at selection or at the last
    // drag's end, and the release saves the new ones. Snapping moves by quarter units and turns
    // by quarter turns.
    bool beginDrag(int gizmoMode, const glm::mat4& view, bool duplicate, const glm::vec3& rayFrom,
                   const glm::vec3& rayTo);
    void updateDrag(const glm::vec3& rayFrom, const glm::vec3& rayTo, bool local);
    void endDrag();
    int dragPart() const { return m_dragPart; }
    static int getPartAxis(int part);
    TransformGizmo& gizmo() { return m_gizmo; }
    bool gridMode = false;

    // Records of one cell and size class; bytes written (0 and count 0 for none). Cell (cx, cy)
    // takes the objects in [64 cx, 64 cx + 64] along each axis not taken by an earlier cell, so an
    // object on a shared border is stored exactly once.
    std::size_t writeCellAssets(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int sizeClass,
                                std::uint32_t& count, int cellsX, int cellsY) const;
    std::size_t writeCellBlueprints(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, std::uint32_t& count,
                                    int cellsX, int cellsY) const;
    // The same writers taking the cell's members from `cellMembers`, for writing every cell of a
    // tile without going through all objects once per cell.
    using CellMembers = std::vector<std::vector<std::size_t>>;
    // Per cell (row after row), the indices of the objects it stores, in placing order.
    CellMembers cellMembers(int cellsX, int cellsY) const;
    std::size_t writeCellAssets(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int sizeClass,
                                std::uint32_t& count, const std::vector<std::size_t>& members) const;
    std::size_t writeCellBlueprints(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, std::uint32_t& count,
                                    const std::vector<std::size_t>& members) const;
    // False when the records run past the section's length; the records before stay added.
    bool readCellAssets(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count,
                        std::uint32_t version);
    bool readCellBlueprints(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count);

    // The cell that stores an object at (x, y, z), or false outside the tile.
    static bool cellOf(const Vec3f& position, int cellsX, int cellsY, int& cellX, int& cellY);

private:
    std::size_t indexOf(int id) const;
    // A record of the character or the grid, with the next id.
    int appendEntity(TileEditorSystemType system, const std::string& name, const Transform& transform);
    void createPickObject(int id, const Transform& transform);
    void movePickObject(int id, const glm::vec3& position);
    void removePickObject(int id);
    void refresh() const
    {
        if (m_refresh) m_refresh();
    }
    Transform dragDelta(const glm::vec3& rayFrom, const glm::vec3& rayTo, bool local, const Transform& pivot) const;

    int m_nextId = 1;
    std::vector<Entity> m_entities;
    AssetBoundsFunction m_assetBounds;
    btCollisionWorld* m_pPickWorld = nullptr;
    std::unique_ptr<btSphereShape> m_pickSphere;
    std::map<int, std::unique_ptr<btCollisionObject>> m_pickObjects;
    Grid* m_pGrid = nullptr;
    BlueprintManager* m_pBlueprints = nullptr;
    const AssetManager* m_pAssets = nullptr;
    std::unique_ptr<Character> m_character;
    int m_characterEntity = 0;
    int m_gridEntity = 0;
    std::vector<int> m_selection;
    std::vector<Transform> m_savedTransforms;
    int m_primarySelection = 0;
    TransformGizmo m_gizmo;
    glm::vec3 m_dragStart{0.0f};
    int m_dragPart = -1;
    glm::vec3 m_cameraPosition{0.0f};
    std::function<void()> m_refresh;
};

}  // namespace tilebuilder
