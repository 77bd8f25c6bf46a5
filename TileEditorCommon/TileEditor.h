#pragma once
// The spine of the tile editor: owns the editor's input, windows, tool settings, the description of
// the open tile, the collision world for picking, the surface, the grass and the entities, and
// runs them in a fixed order every frame. The game's tile editor state drives it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "TileEditorCommon/BlueprintManager.h"
#include "TileEditorCommon/Brush.h"
#include "TileEditorCommon/Entities.h"
#include "TileEditorCommon/FileManager.h"
#include "TileEditorCommon/StagedFiles.h"
#include "TileEditorCommon/TerrainGrass.h"
#include "TileEditorCommon/ToolSettings.h"

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionWorld;
class DebugDrawer;

namespace tilebuilder {

class AssetManager;
class BlueprintManager;
class EditorCamera;
class EditorInput;
class GrassDrawing;
class Grid;
class PlacedAssetDrawing;
class TerrainSurface;
class TerrainSurfaceMesh;
class TileEditorInterface;

// What the editor needs of the program around it.
struct TileEditorServices {
    // Shows an error to the user (title key, text).
    std::function<void(const std::string&, const std::string&)> showError;
    // The asynchronous key state: down now, or pressed since the previous query.
    std::function<bool(std::uint32_t virtualKey)> asyncKeyDown;
    std::vector<ClutterDefinition> clutter;
    Entities::AssetBoundsFunction assetBounds;
    // The content an asset kind comes from, as (local id text, file id); empty for the game's own.
    // Unset, the asset manager's record of where each asset came from answers.
    std::function<std::pair<std::string, std::uint64_t>(const Uuid&)> assetContent;
    // Whether icons and the ground are drawn (there is a frame renderer).
    bool render = true;
    // Where the gizmo, outlines and rings are drawn as lines; none when null.
    DebugDrawer* debugDrawer = nullptr;
    // The batches placed blueprints are drawn with; none: blueprints are not drawn.
    BlueprintManager::BatchFactory makeBlueprintBatches;
    // Told the folder of a tile once it is saved there, with its description and icon.
    std::function<void(const std::string& folder)> tileSaved;
};

struct EditorCollisionWorld {
    std::unique_ptr<btCollisionConfiguration> configuration;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btCollisionWorld> world;
    EditorCollisionWorld();
    ~EditorCollisionWorld();
};

struct SurfaceHit {
    bool hit = false;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 0.0f, 1.0f};
};

class TileEditor {
public:
    TileEditor(EditorCamera* camera, bool keepForeignPaths, std::uint64_t creatorId,
               std::unique_ptr<TileEditorInterface> interface, TileEditorServices services);
    ~TileEditor();
    TileEditor(const TileEditor&) = delete;
    TileEditor& operator=(const TileEditor&) = delete;

    void update(float dt);
    void preRender();
    void onKeyPress(std::uint32_t key);
    void onLeftPress();
    void onLeftRelease();
    // A click in the assets mode: grab the gizmo, or else pick the entity under the cursor.
    void pickAsset();

    void newTile(const TileDescription& description);
    void openTile(const TileDescription& description);
    bool loadTile(const std::string& path);
    void saveTile();
    // The name as the user typed it; the directory may be empty (new user content).
    bool saveTileAs(const std::string& name, const std::string& directory);
    bool deleteTile(const std::string& path);
    void importCreation(const std::string& blueprint);
    void leaveEditMode(TileEditMode mode);
    void enterAssetsMode();
    bool renderTileIcon(const std::string& path, bool small);

    SurfaceHit castSurfaceRay(const glm::vec3& origin, const glm::vec3& end) const;
    // The pick ray of the cursor: from the camera 999999 units along its pick direction.
    void pickRay(glm::vec3& origin, glm::vec3& end) const;

    EditorInput& input() { return *m_input; }
    ToolSettings& toolSettings() { return *m_toolSettings; }
    FileManager& fileManager() { return *m_fileManager; }
    TerrainSurface& surface() { return *m_surface; }
    TerrainGrass& grass() { return *m_grass; }
    Entities& entities() { return *m_entities; }
    BlueprintManager& blueprints() { return *m_blueprints; }
    AssetManager& assets() { return *m_assets; }
    Grid& grid() { return *m_grid; }
    // What draws the placed assets and the grass; null without a renderer.
    PlacedAssetDrawing* assetDrawing() const { return m_assetDrawing.get(); }
    GrassDrawing* grassDrawing() const { return m_grassDrawing.get(); }
    bool isGridPlaced() const { return m_bGridPlaced; }
    // Gizmo moves snap to the block grid.
    bool isGridMode() const { return m_bGridMode; }
    void setGridMode(bool on)
    {
        m_bGridMode = on;
        m_entities->gridMode = on;
    }
    TileEditorInterface& interface() { return *m_interface; }
    btCollisionWorld* collisionWorld() const;
    // The logged-on user, the creator of the tiles this editor makes.
    std::uint64_t creatorId() const { return m_creatorId; }
    bool hasSurface() const { return m_bHasSurface; }
    bool hasEntities() const { return m_bHasEntities; }
    bool isRunning() const { return m_bRunning; }
    void requestExit() { m_bRunning = false; }
    float strokeTimer() const { return m_strokeTimer.value(); }

    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    bool m_bSuppressNextShortcut = false;
    bool m_bRefreshPending = true;
    bool m_bInterfaceDirty = false;
    // The open tile changed since it was made, opened or saved.
    bool m_bUnsavedChanges = false;

private:
    void terrainStroke(float dt, bool eraseHeld);
    void libraryPlacement();
    // Where the grid goes while G is held: the ground under the cursor, or on a dungeon tile the
    // grid's own plane; false when neither is hit.
    bool gridPlacement(glm::vec3& position);
    // Moves the selection along the grabbed handle while the button is held.
    void gizmoDrag();
    void bindShortcuts();
    bool writeDescription(const std::string& folder, const std::string& name, StagedFiles& staged) const;
    bool writeTile(const std::string& typedName, std::string directory);
    // The save-error pop-up, with the reason the user can act on when there is one.
    bool reportSaveFailure(const std::string& folder, const std::string& name, const std::string& reason,
                           StagedFiles::Step step = StagedFiles::Step::Write);
    bool isUserPath(const std::string& path) const;
    // The objects a tile file keeps: assets and blueprints (never the character or the grid).
    static bool isStoredObject(const Entity& entity);
    std::size_t storedObjectCount() const;

    std::unique_ptr<EditorInput> m_input;
    EditorCamera* m_pCamera;
    std::unique_ptr<TileEditorInterface> m_interface;
    std::unique_ptr<ToolSettings> m_toolSettings;
    std::unique_ptr<FileManager> m_fileManager;
    std::unique_ptr<EditorCollisionWorld> m_collisionWorld;
    std::unique_ptr<TerrainSurface> m_surface;
    std::unique_ptr<TerrainGrass> m_grass;
    std::unique_ptr<AssetManager> m_assets;
    std::unique_ptr<BlueprintManager> m_blueprints;
    std::unique_ptr<Entities> m_entities;
    std::unique_ptr<TerrainSurfaceMesh> m_surfaceMesh;
    std::unique_ptr<GrassDrawing> m_grassDrawing;
    std::unique_ptr<PlacedAssetDrawing> m_assetDrawing;
    std::unique_ptr<Grid> m_grid;
    bool m_bGridPlaced = false;
    bool m_bGridMode = false;
    TileEditorServices m_services;
    std::uint64_t m_creatorId;
    bool m_bHasSurface = false;
    bool m_bHasEntities = false;
    bool m_bRunning = true;
    bool m_bKeepForeignPaths;
    StrokeTimer m_strokeTimer;
    float m_lastDt = 0.0f;
    // The stored objects under the gizmo and where they were when the drag began.
    std::vector<std::pair<int, EntityTransform>> m_dragStart;
};

// The editor running now (null when none).
extern TileEditor* g_vorlixTileEditor;

}  // namespace tilebuilder
