/*
 * Runs the tile editor: owns the ground, grass, placed entities, grid, collision world and tool
 * settings, and turns mouse and key input into edits. Once per frame update() casts the pick ray,
 * applies placement, strokes or drags, then rebuilds what is marked dirty; preRender() follows
 * with drawing and at most one window refresh. Presses start picks and drags, update() carries
 * them on, and a release ends them, with pickState, placementDone and the entities' dragPart() as
 * the shared state. openTile() replaces the current tile, for new and loaded tiles alike. Saving
 * runs from saveTile() through saveTileAs() to writeTile(), which stages the files and commits
 * them together.
 */
#include "TileEditorCommon/TileEditor.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "TileEditorCommon/AssetManager.h"
#include "TileEditorCommon/BlueprintManager.h"
#include "TileEditorCommon/EditorCamera.h"
#include "TileEditorCommon/EditorInput.h"
#include "TileEditorCommon/EntityDrawing.h"
#include "TileEditorCommon/GrassDrawing.h"
#include "TileEditorCommon/Grid.h"
#include "TileEditorCommon/PlacedAssetDrawing.h"
#include "TileEditorCommon/Placement.h"
#include "TileEditorCommon/StagedFiles.h"
#include "TileEditorCommon/TerrainSurface.h"
#include "TileEditorCommon/TerrainSurfaceMesh.h"
#include "TileEditorCommon/TileEditorInterface.h"
#include "TileEditorCommon/TileIcon.h"
#include "VorlixCommon/Constants/StartupConstants.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"

namespace tilebuilder {

namespace fs = std::filesystem;

// Set by the editor's constructor and cleared by its destructor; with two editors alive it names
// the one built last.
TileEditor* g_vorlixTileEditor = nullptr;

// Built from the bottom up: the dispatcher needs the configuration, and the world keeps raw
// pointers to all three other parts, so none of them may be replaced or freed while the world
// lives.
EditorCollisionWorld::EditorCollisionWorld()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    broadphase = std::make_unique<btDbvtBroadphase>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    world = std::make_unique<btCollisionWorld>(dispatcher.get(), broadphase.get(), configuration.get());
}

// Torn down in an explicit order, so it does not depend on how the members are declared.
EditorCollisionWorld::~EditorCollisionWorld()
{
    // The world goes first: its destructor still uses the broadphase and dispatcher to drop the
    // proxies of objects left in it. The configuration goes last because the dispatcher uses its
    // pools.
    world.reset();
    dispatcher.reset();
    broadphase.reset();
    configuration.reset();
}

// The order of the steps matters: the parts receive raw pointers to one another, so each is made
// after what it points to. The camera is not owned and must outlive the editor. Without the render
// service no drawing object is made, and the later code tests those pointers for null.
TileEditor::TileEditor(EditorCamera* camera, bool keepForeignPaths, std::uint64_t creatorId,
                       std::unique_ptr<TileEditorInterface> interface, TileEditorServices services)
    : m_pCamera(camera),
      m_services(std::move(services)),
      m_creatorId(creatorId),
      m_bKeepForeignPaths(keepForeignPaths)
{
    // Library placement draws its headings from the shared generator.
    vorlixSrand(std::uint32_t(std::time(nullptr)));
    // Published before the parts below exist; code that reaches the editor through this pointer
    // during construction finds those members still null.
    g_vorlixTileEditor = this;
    m_input = std::make_unique<EditorInput>();
    m_interface = std::move(interface);
    m_toolSettings = std::make_unique<ToolSettings>();
    m_fileManager = std::make_unique<FileManager>();
    m_collisionWorld = std::make_unique<EditorCollisionWorld>();
    m_surface = std::make_unique<TerrainSurface>(m_collisionWorld->world.get());
    // With a renderer the clutter kinds are the clutter manager's, so sample indices are its own.
    if (m_services.render) m_grassDrawing = std::make_unique<GrassDrawing>();
    // Three cases: a clutter list given by the services wins; if it is empty, the drawing's own
    // kinds are used; with neither, the empty list is passed on. This is why the drawing is made
    // before the grass but attached to it afterwards.
    m_grass = std::make_unique<TerrainGrass>(m_surface.get(), m_services.clutter.empty() && m_grassDrawing
                                                                  ? m_grassDrawing->clutterKinds()
                                                                  : m_services.clutter);
    if (m_grassDrawing) m_grassDrawing->attach(m_grass.get());
    m_assets = std::make_unique<AssetManager>();
    m_assets->loadAssetSetList("$GAME_DATA/Terrain/Database/assetsets.json", expandEnginePath("$GAME_DATA") + "/Gui/AssetIcons/");
    m_blueprints = std::make_unique<BlueprintManager>();
    m_blueprints->initialize(g_localBlueprintsFolder, g_vorlixShapeManager);
    // Blueprint drawing needs both a renderer and the batch factory; with either missing,
    // blueprints are still managed but not started for drawing.
    if (m_services.render && m_services.makeBlueprintBatches) m_blueprints->startDrawing(m_services.makeBlueprintBatches);
    if (m_services.render) m_assetDrawing = std::make_unique<PlacedAssetDrawing>();
    m_entities = std::make_unique<Entities>();
    m_entities->setAssetBounds(m_services.assetBounds);
    m_entities->setPickWorld(m_collisionWorld->world.get());
    m_entities->setBlueprintManager(m_blueprints.get());
    m_entities->setAssetManager(m_assets.get());
    // The callback sets a flag instead of refreshing at once, so many changes in one frame cost a
    // single refresh in preRender().
    m_entities->setRefreshCallback([this] { m_bRefreshPending = true; });
    if (m_services.render) m_surfaceMesh = std::make_unique<TerrainSurfaceMesh>();
    // The grid exists even without a renderer, given an explicit null in place of its default
    // argument, because gridPlacement() reads its transform.
    m_grid = m_services.render ? std::make_unique<Grid>() : std::make_unique<Grid>(nullptr);
    m_grid->setupGrid();
    m_grid->remove();
    m_entities->setGrid(m_grid.get());
    m_interface->setCategories(m_assets->getCategories());
    bindShortcuts();
    // Shows the first set of windows, so it needs the interface and the tool settings made above.
    enterAssetsMode();
    m_bRefreshPending = true;
}

// Users go before what they use: the entities hold pointers to the blueprints, assets, grid and
// collision world, the grass drawing is attached to the grass, the grass points to the surface,
// and the surface to the collision world. A new part belongs before everything it points to.
TileEditor::~TileEditor()
{
    m_assetDrawing.reset();
    m_entities.reset();
    m_blueprints.reset();
    m_grassDrawing.reset();
    m_assets.reset();
    m_grid.reset();
    m_surfaceMesh.reset();
    m_grass.reset();
    m_surface.reset();
    m_collisionWorld.reset();
    m_fileManager.reset();
    m_toolSettings.reset();
    m_interface.reset();
    m_input.reset();
    // A later editor may have taken over the global pointer; that one must stay set.
    if (g_vorlixTileEditor == this) g_vorlixTileEditor = nullptr;
}

btCollisionWorld* TileEditor::collisionWorld() const { return m_collisionWorld->world.get(); }

// Ties actions to lambdas that capture this, so the input object may not call them after the
// editor is gone. Texture reload, the information window and delete also work while looking
// around; the others are wrapped to do nothing then.
void TileEditor::bindShortcuts()
{
    // Returns a wrapper holding its own copy of the action, because the binding outlives this
    // function. The look test runs at each key press, not at binding time.
    const auto unlessLooking = [this](std::function<void()> action) {
        return [this, action] {
            if (!m_input->isActionDown(Action_Look)) action();
        };
    };
    m_input->bindAction(Action_ReloadTextures, [] {
        if (g_vorlixResourceManager != nullptr) g_vorlixResourceManager->reloadTextures();
    });
    m_input->bindAction(Action_Information, [this] { m_interface->toggleInformation(); });
    // Choosing a gizmo from one of the terrain modes also returns to the assets mode, where gizmos
    // are used.
    const auto gizmo = [this](GizmoMode mode) {
        m_toolSettings->gizmoMode = mode;
        if (m_toolSettings->editMode != TileEditMode::Assets) enterAssetsMode();
        m_bRefreshPending = true;
    };
    m_input->bindAction(Action_GizmoMove, unlessLooking([gizmo] { gizmo(GizmoMode::Translate); }));
    m_input->bindAction(Action_GizmoRotate, unlessLooking([gizmo] { gizmo(GizmoMode::Rotate); }));
    m_input->bindAction(Action_GizmoScale, unlessLooking([gizmo] { gizmo(GizmoMode::Scale); }));
    m_input->bindAction(Action_GridSnap, unlessLooking([this] {
        m_bGridMode = !m_bGridMode;
        m_entities->gridMode = m_bGridMode;
        m_interface->setGridModeCaption(m_bGridMode ? "X" : "");
    }));
    m_input->bindAction(Action_BlueprintFlag, unlessLooking([this] { m_entities->toggleSelectedBlueprints(); }));
    m_input->bindAction(Action_Delete, [this] {
        // A placement under way is the selection: deleting it ends the placement too.
        const std::size_t before = storedObjectCount();
        m_entities->deleteSelection();
        // The id may still be 0 here, when the ray has not met the ground yet and nothing was
        // added; the placement is ended all the same.
        if (!m_toolSettings->placementDone) {
            m_entities->remove(m_toolSettings->placingObjectId);
            m_toolSettings->placingObjectId = 0;
            m_toolSettings->placementDone = true;
        }
        // The counts are compared because a delete may hit nothing, or only entities that are not
        // stored objects, and then the tile has not changed.
        if (storedObjectCount() != before) m_bUnsavedChanges = true;
    });
}

// Hides the windows of the given mode but leaves editMode as it is. Some windows belong to several
// modes: Brush to the four terrain modes, Color to both Assets and GroundColor. A caller must
// therefore show the new mode's windows after this call.
void TileEditor::leaveEditMode(TileEditMode mode)
{
    const auto hide = [this](std::initializer_list<EditorWindow> windows) {
        for (EditorWindow w : windows) m_interface->setWindowVisible(w, false);
    };
    switch (mode) {
    case TileEditMode::Assets: hide({EditorWindow::AssetLibrary, EditorWindow::Properties, EditorWindow::Color}); break;
    case TileEditMode::TerrainHeight: hide({EditorWindow::Brush, EditorWindow::TerrainBrush}); break;
    case TileEditMode::GroundTexture: hide({EditorWindow::Brush, EditorWindow::GroundMaterial}); break;
    case TileEditMode::GroundColor: hide({EditorWindow::Brush, EditorWindow::Color}); break;
    case TileEditMode::GrassClutter: hide({EditorWindow::Brush, EditorWindow::ClutterLibrary}); break;
    }
}

// Hiding comes before showing. Coming from GroundColor, leaveEditMode() hides Color and the loop
// shows it again; the other way round it would end up hidden. The same holds for all three windows
// when the mode is Assets already.
void TileEditor::enterAssetsMode()
{
    leaveEditMode(m_toolSettings->editMode);
    for (EditorWindow w : {EditorWindow::AssetLibrary, EditorWindow::Properties, EditorWindow::Color})
        m_interface->setWindowVisible(w, true);
    m_toolSettings->editMode = TileEditMode::Assets;
}

// ---- Picking -------------------------------------------------------------------------------------

void TileEditor::pickRay(glm::vec3& origin, glm::vec3& end) const
{
    origin = m_pCamera->position;
    // The second result is a far point and not a direction; callers that need a direction subtract
    // the origin from it.
    end = origin + m_pCamera->getPickDirection(m_mouseX, m_mouseY) * 999999.0f;
}

// Returns the closest hit with its world point and normal, or a default SurfaceHit on a miss, so
// callers must test hit before using the point.
SurfaceHit TileEditor::castSurfaceRay(const glm::vec3& origin, const glm::vec3& end) const
{
    const btVector3 from(origin.x, origin.y, origin.z), to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    // Bullet checks the filter both ways: an object is met only if its group shares bit 1 with
    // this mask and its own mask accepts group 1. The entities pick in the same world, so the
    // filter matters here.
    result.m_collisionFilterGroup = 1;
    result.m_collisionFilterMask = 1;
    m_collisionWorld->world->rayTest(from, to, result);
    SurfaceHit hit;
    if (!result.hasHit()) return hit;
    hit.hit = true;
    hit.point = {result.m_hitPointWorld.x(), result.m_hitPointWorld.y(), result.m_hitPointWorld.z()};
    hit.normal = {result.m_hitNormalWorld.x(), result.m_hitNormalWorld.y(), result.m_hitNormalWorld.z()};
    return hit;
}

// ---- Frame ---------------------------------------------------------------------------------------

void TileEditor::update(float dt)
{
    // One frame of editing: input first, then the marks for unsaved changes, then the rebuilds, so
    // an edit made in this frame is rebuilt in the same frame. loadTile() also calls this with dt
    // 0.
    m_lastDt = dt;
    const bool lookHeld = m_input->isActionDown(Action_Look);
    m_interface->setLookHeld(lookHeld);
    // With no tile open there is nothing to edit or rebuild; only the look state has been passed
    // on to the windows.
    if (!m_bHasSurface && !m_bHasEntities) return;
    // While the camera is being turned, no placement, stroke or drag runs; the updates after this
    // block still do.
    if (!lookHeld) {
        // Rays are tested against the broadphase boxes, so objects moved since the last frame need
        // their boxes renewed before the casts below.
        m_collisionWorld->world->updateAabbs();
        m_collisionWorld->world->computeOverlappingPairs();
        const bool eraseHeld = m_input->isActionDown(Action_Modifier);
        const TileEditMode mode = m_toolSettings->editMode;
        if (mode == TileEditMode::Assets && !m_toolSettings->placementDone && m_bHasSurface) libraryPlacement();
        // A stroke waits for pickState 2. onLeftRelease() moves it from 1 to 2, so the click that
        // left it at 1 must end before painting starts.
        if (mode != TileEditMode::Assets && m_toolSettings->pickState == 2 && m_bHasSurface) terrainStroke(dt, eraseHeld);
        if (mode == TileEditMode::Assets && m_toolSettings->placementDone) {
            gizmoDrag();
            // Hover is left alone during a drag, so the handle being dragged does not change when
            // the pointer passes over another.
            if (m_entities->dragPart() == -1) {
                glm::vec3 origin, end;
                pickRay(origin, end);
                m_entities->gizmo().updateHover(int(m_toolSettings->gizmoMode), m_pCamera->getViewMatrix(), origin, end - origin);
            }
        }
        glm::vec3 at;
        // These are tests for a held action, not for a press: as long as it is down, the figure is
        // placed anew each frame and so follows the pointer.
        if (m_input->isActionDown(Action_PlaceCharacter) && gridPlacement(at))
            m_entities->placeCharacter(makeTransform(at, glm::quat(1, 0, 0, 0), glm::vec3(0.25f)));
        if (m_input->isActionDown(Action_PlaceGrid) && gridPlacement(at)) {
            // Whole blocks: each coordinate truncated towards zero to a multiple of 0.25.
            const auto block = [](float v) { return float(int(v / 0.25f)) * 0.25f; };
            // For example 1.9 / 0.25 = 7.6 becomes 7 and gives 1.75, while -0.3 / 0.25 = -1.2
            // becomes -1 and gives -0.25, not -0.5.
            m_entities->placeGrid(makeTransform({block(at.x), block(at.y), block(at.z)}, glm::quat(1, 0, 0, 0), glm::vec3(0.25f)));
            m_bGridPlaced = true;
        }
    }
    // A selected record marked changed carries an edit of the windows (colour, place, turn, size).
    for (const Entity* selected : m_entities->getSelectedEntities())
        if (selected->changed && isStoredObject(*selected)) m_bUnsavedChanges = true;
    m_entities->applySelectionEdits(m_toolSettings->colorName, packColour(m_toolSettings->assetColor));
    m_entities->setCameraPosition(m_pCamera->position);
    m_entities->updateVisuals(m_input->isActionDown(Action_Modifier));
    // Read afresh from the entities, so deleting the grid entity switches the grid's updates off
    // without any extra bookkeeping.
    m_bGridPlaced = m_entities->gridEntity() != 0;
    if (m_bGridPlaced) m_grid->updateGrid(m_pCamera->position.x, m_pCamera->position.y);
    // However many edits marked the ground dirty, it is rebuilt once here. rebuild() must come
    // before the mesh update, which writes the surface's current state to the GPU.
    if (m_bHasSurface && m_surface->m_bDirty) {
        m_surface->rebuild();
        if (m_surfaceMesh) m_surfaceMesh->update(*m_surface);
    }
    // Done after the ground, since the grass was built on that surface. The arguments are the
    // first and last cell index of each axis, which covers the whole tile.
    if (m_bHasSurface && m_grass->m_bDirty) {
        m_grass->refreshCells(0, m_grass->cellsX() - 1, 0, m_grass->cellsY() - 1);
        m_grass->m_bDirty = false;
    }
}

// Applies one step of the brush at the point under the mouse. The stroke timer decides whether
// this frame does any work and how much; the edit mode decides which layer receives it.
void TileEditor::terrainStroke(float dt, bool eraseHeld)
{
    ToolSettings& settings = *m_toolSettings;
    glm::vec3 origin, end;
    pickRay(origin, end);
    // The button is read live from the service, not from m_input; without that service no stroke
    // is possible. A press that belongs to a window does not paint.
    const bool buttonHeld = m_services.asyncKeyDown && m_services.asyncKeyDown(vk::LeftButton) && !m_interface->isGuiFocused();
    if (!buttonHeld) return;
    const SurfaceHit hit = castSurfaceRay(origin, end);
    float amount = 0.0f;
    const int strength = clampBrushStrength(settings.strength);
    // The timer is called on a miss too, and is told of it through hit.hit. When it returns false,
    // amount is not used.
    if (!m_strokeTimer.advance(dt, hit.hit, strength, amount)) return;
    // Strength and size are both clamped before use, so a setting outside its range cannot reach
    // the brush; the radius also depends on the tile's width.
    const float radius = brushRadius(clampBrushSize(settings.size), m_fileManager->width);
    const BrushStroke stroke{hit.point.x, hit.point.y, radius, amount, settings.brush};
    // A stroke counts as an edit without a test of what it changed: painting a colour over itself
    // marks the tile as well.
    if (settings.editMode != TileEditMode::Assets) m_bUnsavedChanges = true;
    switch (settings.editMode) {
    case TileEditMode::TerrainHeight:
        if (settings.terrainBrushMode == TerrainBrushMode::Flatten) {
            m_surface->flatten(stroke);
        } else if (settings.terrainBrushMode == TerrainBrushMode::Smooth) {
            m_surface->smooth(stroke);
        } else {
            // Holding the modifier lowers the ground instead of raising it; flatten and smooth
            // take no account of it.
            m_surface->raiseLower(stroke, eraseHeld ? -1.0f : 1.0f);
        }
        break;
    case TileEditMode::GroundTexture: m_surface->paintMaterial(settings.groundMaterial, eraseHeld, stroke); break;
    case TileEditMode::GroundColor:
        // Erasing paints the default colour. Otherwise the colour goes through its packed form and
        // back, so the brush uses exactly a value that this form can hold.
        m_surface->paintColour(eraseHeld ? ColorValue{} : unpackColour(packColour(settings.paintColor)), stroke);
        break;
    case TileEditMode::GrassClutter: m_grass->paint(settings.clutterSelection, stroke, eraseHeld); break;
    case TileEditMode::Assets: break;
    }
}

// Runs each frame during a placement. The first frame that meets the ground adds the asset and
// selects it, later ones move it to the mouse point, and onLeftRelease() ends the placement.
void TileEditor::libraryPlacement()
{
    ToolSettings& settings = *m_toolSettings;
    glm::vec3 origin, end;
    pickRay(origin, end);
    const SurfaceHit hit = castSurfaceRay(origin, end);
    if (!hit.hit) return;
    // An id of 0 means nothing has been added yet. addAsset() can return 0 as well, and then the
    // next frame tries again.
    if (settings.placingObjectId == 0) {
        // A random heading about Z. A draw of 16384 gives about 3.1416, half a turn, and 32767
        // gives about 6.283, a full one. The quaternion below takes half the angle, with w first.
        const float a = float(vorlixRand()) * 0.00019175345f;
        // The game's asset models stand along +Z, as its tiles place them: a heading alone keeps
        // them upright.
        glm::quat rotation(std::cos(a / 2.0f), 0.0f, 0.0f, std::sin(a / 2.0f));
        float scale = 0.25f;
        if (m_input->isActionDown(Action_Modifier)) {
            // A draw of 0 gives a scale of 0.15, 16384 gives about 0.25 and 32767 about 0.35.
            scale = float(vorlixRand()) * 6.103702e-06f + 0.15f;
            const float length = glm::length(hit.normal);
            // Angle between +Z and the ground's normal. Rounding can push the quotient slightly
            // past 1, where acos would return NaN, hence the clamp.
            const float theta = std::acos(std::clamp(hit.normal.z / length, -1.0f, 1.0f));
            // On level ground the cross product is almost zero and could not be normalised, so the
            // tilt is skipped. For a normal of (0, 0.707, 0.707) theta is about 0.785 and the axis
            // (-1, 0, 0), which leans the asset's up direction by 45 degrees towards +Y.
            if (theta > 0.001f) {
                const glm::vec3 axis = glm::normalize(glm::cross(glm::vec3(0, 0, 1), hit.normal));
                // The right-hand factor acts first: the heading turns the asset about its upright
                // axis, then the tilt leans it onto the slope. Swapped, the heading would turn it
                // about the world's Z after leaning and point it away from the normal.
                rotation = glm::angleAxis(theta, axis) * rotation;
            }
        }
        settings.placingObjectId = m_entities->addAsset(settings.libraryAsset, {hit.point.x, hit.point.y, hit.point.z},
                                                        {rotation.x, rotation.y, rotation.z, rotation.w}, scale, {});
        if (settings.placingObjectId != 0) {
            m_entities->select(settings.placingObjectId, false);
            m_bUnsavedChanges = true;
        }
    } else if (m_entities->getEntity(settings.placingObjectId) != nullptr) {
        // Only the position changes, so the heading and scale drawn when the asset was added stay
        // the same while it follows the mouse.
        Transform t = m_entities->getTransform(settings.placingObjectId);
        t.setPosition(hit.point);
        m_entities->setTransform(settings.placingObjectId, t);
        m_bRefreshPending = true;
    }
}

// Finds the point under the mouse: on the ground if the ray hits, else on the grid's plane for a
// tile of type 1. On false, position is left untouched.
bool TileEditor::gridPlacement(glm::vec3& position)
{
    glm::vec3 origin, end;
    pickRay(origin, end);
    const SurfaceHit hit = castSurfaceRay(origin, end);
    if (hit.hit) {
        position = hit.point;
        return true;
    }
    if (m_fileManager->type != 1) return false;
    // A dungeon tile has no ground: the ray meets the grid's own plane.
    const glm::vec3 d = glm::normalize(end - origin);
    // A ray almost parallel to the plane would make the division below blow up.
    if (std::fabs(d.z) < 1e-6f) return false;
    // Distance along the unit direction. With the camera at z 10, the grid at z 0 and d.z of -0.5,
    // t is (0 - 10) / -0.5 = 20. A negative value means the plane lies behind the camera.
    const float t = (m_grid->getTransform().position.z - origin.z) / d.z;
    if (t < 0.0f) return false;
    position = origin + d * t;
    return true;
}

// The middle of a drag: pickAsset() begins it, this moves it each frame while the button is down,
// and onLeftRelease() ends it.
void TileEditor::gizmoDrag()
{
    const bool held = m_services.asyncKeyDown && m_services.asyncKeyDown(vk::LeftButton);
    if (!held || m_entities->dragPart() == -1) return;
    glm::vec3 origin, end;
    pickRay(origin, end);
    m_entities->setCameraPosition(m_pCamera->position);
    m_entities->updateDrag(origin, end, m_input->isActionDown(Action_Modifier));
}

// Handles a click in the assets mode. The gizmo's handles are tried first, so a handle in front of
// an object wins; after that the entity under the mouse is picked, either to give its colour or to
// be selected.
void TileEditor::pickAsset()
{
    glm::vec3 origin, end;
    pickRay(origin, end);
    ToolSettings& settings = *m_toolSettings;
    const bool addHeld = m_input->isActionDown(Action_Modifier);
    const bool copyHeld = m_input->isActionDown(Action_Duplicate);
    m_entities->setCameraPosition(m_pCamera->position);
    // Counted before beginDrag(), which may add copies of the selection.
    const std::size_t before = storedObjectCount();
    m_entities->beginDrag(int(settings.gizmoMode), m_pCamera->getViewMatrix(), copyHeld, origin, end);
    if (m_entities->dragPart() != -1) {
        // Shift copies the selection as the drag starts; the copies are new objects of the tile.
        if (storedObjectCount() != before) m_bUnsavedChanges = true;
        // The start places are noted after beginDrag(), so they belong to the selection being
        // dragged, copies included. onLeftRelease() compares against them to see whether anything
        // moved.
        m_dragStart.clear();
        for (const Entity* selected : m_entities->getSelectedEntities())
            if (isStoredObject(*selected)) m_dragStart.emplace_back(selected->id, selected->transform);
        return;
    }
    const int winner = m_entities->pickEntity(origin, end);
    // A click on nothing: with the modifier held the selection is kept, so a missed click does not
    // lose a multiple selection. With pickState 0 the click just ends that state; otherwise it
    // clears the selection.
    if (winner == 0) {
        if (addHeld) return;
        if (settings.pickState == 0) {
            settings.pickState = 1;
        } else {
            m_entities->select(0, false);
        }
        return;
    }
    if (copyHeld || settings.pickState == 0) {
        // The clicked asset's colour goes to the selection instead.
        const Entity* source = m_entities->getEntity(winner);
        // The default iterator is a mere placeholder and may not be compared, which is why the
        // condition below tests source first. A stored colour of 0 is not copied.
        const auto colour = source != nullptr ? source->colors.find(settings.colorName) : std::map<std::string, std::uint32_t>::const_iterator{};
        if (source != nullptr && colour != source->colors.end() && colour->second != 0) {
            if (Entity* primary = m_entities->getEntity(m_entities->primarySelection())) {
                // The tool setting must follow, because update() hands assetColor to the selection
                // each frame and would otherwise pass the former colour.
                settings.assetColor = unpackColour(colour->second);
                primary->colors[settings.colorName] = colour->second;
                primary->changed = true;
                m_bUnsavedChanges = true;
                m_bRefreshPending = true;
            }
        }
        // Left at 1 even when no colour was copied, so the release that follows can move it on to
        // 2.
        settings.pickState = 1;
        return;
    }
    m_entities->select(winner, addHeld);
}

// Hands the state reached by update() to the drawing objects, so it belongs after update() in a
// frame.
void TileEditor::preRender()
{
    if (m_assetDrawing) m_assetDrawing->sync(*m_entities);
    m_blueprints->preRender();
    if (Character* figure = m_entities->character()) figure->preRender();
    if (m_services.debugDrawer != nullptr && m_bHasEntities) drawEntities(*m_services.debugDrawer, *m_entities, *m_toolSettings);
    // The flags are cleared after refresh(), so requests raised by the refresh itself do not cause
    // another one in the next frame.
    if (m_bRefreshPending || m_bInterfaceDirty) m_interface->refresh();
    m_bRefreshPending = false;
    m_bInterfaceDirty = false;
}

// ---- Keys and buttons ----------------------------------------------------------------------------

void TileEditor::onKeyPress(std::uint32_t key)
{
    // Tested before setKey(), so the key that begins the look does not set the flag itself.
    if (m_input->isActionDown(Action_Look)) m_bSuppressNextShortcut = true;
    // The key must be stored before the chords below, which read S, O and N from m_input. Control
    // and Shift come from the live service, and without it no chord fires.
    m_input->setKey(key, true);
    const auto async = [this](std::uint32_t k) { return m_services.asyncKeyDown && m_services.asyncKeyDown(k); };
    if (!async(vk::Control)) return;
    if (m_input->isKeyDown('S')) {
        if (async(vk::Shift)) {
            m_interface->openSaveAsWindow();
        } else {
            saveTile();
        }
    }
    if (m_input->isKeyDown('O')) m_interface->openLoadWindow();
    if (m_input->isKeyDown('N')) m_interface->openNewTileWindow();
}

// The press is recorded even when a window takes it, so the release finds matching key state.
// During a placement the click is no pick; its release sets the asset down.
void TileEditor::onLeftPress()
{
    m_input->setKey(vk::LeftButton, true);
    if (!m_bHasSurface || m_interface->isGuiFocused()) return;
    if (m_toolSettings->editMode == TileEditMode::Assets && m_toolSettings->placementDone) pickAsset();
}

void TileEditor::onLeftRelease()
{
    m_input->setKey(vk::LeftButton, false);
    m_interface->resetKeyFocus();
    if (m_entities->dragPart() != -1) {
        // The drag is ended before the tile checks further down, so no early return can leave it
        // open.
        m_entities->endDrag();
        // A press on a handle that moved nothing is no edit.
        for (const auto& [id, start] : m_dragStart) {
            // An object that no longer exists counts as changed too; its null test has to come
            // first, since the other comparisons read through the pointer.
            const Entity* now = m_entities->getEntity(id);
            if (now == nullptr || !(now->transform.position == start.position) || !(now->transform.rotation == start.rotation) ||
                now->transform.scale != start.scale)
                m_bUnsavedChanges = true;
        }
        m_dragStart.clear();
        if (const Entity* moved = m_entities->getEntity(m_entities->primarySelection())) {
            const Vec3f& at = moved->transform.position;
            logInfo("Gizmo drag ended: entity ", moved->id, " at (", at.x, ", ", at.y, ", ", at.z, ")");
        }
    }
    if (!m_bHasSurface || !m_bHasEntities) return;
    ToolSettings& settings = *m_toolSettings;
    if (!settings.placementDone) {
        if (const Entity* placed = m_entities->getEntity(settings.placingObjectId)) {
            const Vec3f& at = placed->transform.position;
            logInfo("Placed library asset {", placed->asset.toString(), "} as entity ", placed->id, " at (", at.x, ", ", at.y,
                    ", ", at.z, ")");
        }
        // Back to 0, so the next placement starts by adding an asset instead of moving this one.
        settings.placingObjectId = 0;
        settings.placementDone = true;
    } else if (settings.editMode != TileEditMode::Assets) {
        // Once the stroke is over, the grass of the whole tile is brought up to date, and the
        // timer starts fresh for the next stroke.
        m_grass->refreshCells(0, m_grass->cellsX() - 1, 0, m_grass->cellsY() - 1);
        m_strokeTimer.reset();
    }
    if (settings.pickState == 1) settings.pickState = 2;
}

// ---- Tiles ---------------------------------------------------------------------------------------

void TileEditor::newTile(const TileDescription& description)
{
    // The empty folder and file name make the first save ask for a name, and then writeTile()
    // creates a new folder for the tile.
    TileDescription copy = description;
    copy.uuid = Uuid::generateRandom();
    copy.creatorId = m_creatorId;
    copy.directory.clear();
    copy.fileName.clear();
    openTile(copy);
}

// Drops the current tile and sets up empty parts for the new one; loadTile() has them filled
// afterwards. Unsaved edits are discarded without a question, so asking the user is up to the
// caller.
void TileEditor::openTile(const TileDescription& description)
{
    // Assigns just the TileDescription part of the file manager.
    static_cast<TileDescription&>(*m_fileManager) = description;
    // The flags tell which parts the old tile had, so nothing is released before the first tile or
    // twice.
    if (m_bHasSurface) {
        m_surface->release();
        m_grass->release();
        if (m_surfaceMesh) m_surfaceMesh->release();
        m_bHasSurface = false;
    }
    if (m_bHasEntities) {
        m_entities->clear();
        m_bHasEntities = false;
    }
    m_grid->remove();
    m_bGridPlaced = false;
    m_bUnsavedChanges = false;
    // The windows showed the old tile's selection.
    m_bRefreshPending = true;
    // A tile of width 2 and height 1 becomes 128 by 64, and the camera is centred on (64, 32, 0).
    const int sizeX = description.width * 64, sizeY = description.height * 64;
    glm::vec3 centre(0.0f);
    // Type 0 gets ground, grass and entities, type 1 entities alone. Any other type gets neither
    // flag, and then update() and the saves return early.
    if (description.type == 0) {
        m_surface->create(sizeX, sizeY);
        m_grass->create(sizeX, sizeY);
        m_bHasSurface = m_bHasEntities = true;
        m_surface->m_bLockBorder = true;
        centre = {float(sizeX) / 2.0f, float(sizeY) / 2.0f, 0.0f};
    } else if (description.type == 1) {
        m_bHasEntities = true;
        centre = {0.1f, 0.1f, 0.1f};
    }
    m_pCamera->frame(centre);
}

// Tells which entities count as content of the tile. Adding or moving others, such as the grid,
// does not mark the tile as unsaved.
bool TileEditor::isStoredObject(const Entity& entity)
{
    return entity.system == TileEditorSystemType::Asset || entity.system == TileEditorSystemType::Blueprint;
}

// Callers compare this count before and after a step to see whether it added or removed objects.
// It walks all entities, so it is called on clicks and keys, not per frame.
std::size_t TileEditor::storedObjectCount() const
{
    const std::vector<Entity>& all = m_entities->entities();
    return std::size_t(std::count_if(all.begin(), all.end(), [](const Entity& e) { return isStoredObject(e); }));
}

// True for a path strictly inside the user's folder; the folder itself does not count, and an
// unset folder contains nothing.
bool TileEditor::isUserPath(const std::string& path) const
{
    if (g_userFolder.empty()) return false;
    std::error_code error;
    // Resolves links and ".." first, so differently spelled paths compare alike; the last parts
    // need not exist yet. If this fails the result is empty and fails the length test below, since
    // error is overwritten by the second call.
    const std::string real = fs::weakly_canonical(path, error).generic_string();
    const std::string user = fs::weakly_canonical(g_userFolder, error).generic_string();
    // The separator check keeps "/data/user2/a" from passing as inside "/data/user". The length
    // test comes first, so the character after the prefix exists.
    return !error && real.size() > user.size() && real.compare(0, user.size(), user) == 0 && real[user.size()] == '/';
}

bool TileEditor::loadTile(const std::string& path)
{
    // The file manager calls back with the description, and openTile() then creates parts of the
    // right size before they are handed over as raw pointers for loading. The editor keeps
    // ownership.
    const bool ok = m_fileManager->load(path, [this](const TileDescription& description) {
        openTile(description);
        return TileParts{m_surface.get(), m_grass.get(), m_entities.get()};
    });
    // Rebuilds the loaded ground, mesh and grass at once instead of waiting for the next frame;
    // with dt 0 no time passes.
    update(0.0f);
    // A tile from outside the user's own folder is never overwritten in place.
    if (ok && !m_bKeepForeignPaths && !isUserPath(path)) m_fileManager->fileName.clear();
    m_bRefreshPending = true;
    return ok;
}

// An empty file name means a new tile, or one from a foreign folder that loadTile() stripped of
// its name; both go through the Save As window.
void TileEditor::saveTile()
{
    if (!m_bHasSurface && !m_bHasEntities) return;
    if (m_fileManager->fileName.empty()) {
        m_interface->openSaveAsWindow();
        return;
    }
    saveTileAs(m_fileManager->fileName, m_fileManager->directory);
}

// Updates the existing description instead of writing a new one, so members unknown to this code
// survive. The result goes to the staged files and replaces nothing until the commit.
bool TileEditor::writeDescription(const std::string& folder, const std::string& name, StagedFiles& staged) const
{
    Json::Value description(Json::objectValue);
    const std::string path = folder + "/description.json";
    {
        // The enclosing braces close the file before the same path is handed to the staged write.
        // A missing or unreadable description is no error: the object simply starts empty.
        std::ifstream in(path);
        Json::CharReaderBuilder reader;
        std::string errors;
        Json::Value existing;
        if (in && Json::parseFromStream(reader, in, &existing, &errors) && existing.isObject()) description = existing;
    }
    // An empty name keeps the stored title; writeTile() passes a name for a newly made folder
    // only.
    if (!name.empty()) description["name"] = name;
    description["type"] = "Tile";
    if (!description.isMember("version")) description["version"] = 0;
    if (!description.isMember("localId")) description["localId"] = fs::path(folder).filename().string();
    // The asset mods the tile's assets come from, each once.
    std::set<std::pair<std::string, std::uint64_t>> dependencies;
    for (const Entity& e : m_entities->entities()) {
        if (e.system != TileEditorSystemType::Asset) continue;
        const AssetDefinition* definition = m_assets->definition(e.asset);
        // The service's answer comes first, then the asset's definition; an unknown asset gets an
        // empty content, which adds no dependency below.
        const AssetContent content = m_services.assetContent ? m_services.assetContent(e.asset)
                                     : definition != nullptr ? definition->content
                                                             : AssetContent();
        if (!content.first.empty() || content.second != 0) dependencies.insert(content);
    }
    Json::Value list(Json::arrayValue);
    // The set is sorted by localId and then fileId, so saving the same assets again gives the same
    // list whatever their order in the tile.
    for (const auto& [localId, fileId] : dependencies) {
        Json::Value entry(Json::objectValue);
        entry["localId"] = localId;
        entry["fileId"] = Json::UInt64(fileId);
        list.append(entry);
    }
    // Replaces the old list whole, so mods the tile no longer uses drop out.
    description["dependencies"] = list;
    Json::StreamWriterBuilder writer;
    const std::string text = Json::writeString(writer, description);
    if (staged.write(path, text.data(), text.size())) return true;
    LOG_ERROR("Could not open file '", path, "' for writing.");
    return false;
}

// Checks the name and settles the folder before writeTile() does the work. False does not always
// mean failure: it is also returned when the user is asked first, and the save then happens in the
// confirmation callback.
bool TileEditor::saveTileAs(const std::string& typedName, const std::string& directoryIn)
{
    if (!m_bHasSurface && !m_bHasEntities) return false;
    std::string directory = directoryIn;
    std::error_code error;
    // A folder that has vanished is treated as none given, so writeTile() will make a new one. The
    // error argument keeps a bad path from throwing.
    if (!directory.empty() && !fs::is_directory(expandEnginePath(directory), error)) directory.clear();
    if (!FileManager::isValidSaveName(typedName))
        return reportSaveFailure(directory, typedName, "a tile name cannot hold '/', '\\', ':' or control characters");
    const std::string name = FileManager::normaliseTileName(typedName);
    std::string found;
    if (FileManager::findUserTileFolder(name, found) && found != directory) {
        // That name belongs to a tile in another folder: replace it only when the user agrees.
        const bool ownFile = found == m_fileManager->directory && name == m_fileManager->fileName;
        // Saving the open tile under its own name needs no question: with no folder given, it is
        // found in its own folder and written there again.
        if (!ownFile) {
            // The name and folder are captured by value, because the answer comes after this
            // function has returned.
            m_interface->askConfirmation("Replace the tile '" + name + "'?",
                                         [this, typedName, found] { writeTile(typedName, found); });
            return false;
        }
        directory = found;
    }
    return writeTile(typedName, directory);
}

// Shows why a save failed and returns false, so callers can return its result directly.
bool TileEditor::reportSaveFailure(const std::string& folder, const std::string& name, const std::string& reason,
                                   StagedFiles::Step step)
{
    const std::string file = "'" + folder + "/" + name + "'";
    std::string text = step == StagedFiles::Step::KeepOld ? "Could not keep the old file " + file + " while the tile was saved."
                       : step == StagedFiles::Step::PutInPlace
                           ? "Could not put the new file " + file + " in place; every file of the tile is as it was."
                       : step == StagedFiles::Step::Sync ? "Could not make sure the disk keeps the new file " + file + "."
                                                         : "Could not open file " + file + " for writing.";
    // The reason becomes a sentence: "disk full" turns into "Disk full." after the text. The cast
    // is needed because toupper is undefined for negative char values.
    if (!reason.empty()) text += " " + std::string(1, char(std::toupper(static_cast<unsigned char>(reason[0])))) + reason.substr(1) + ".";
    if (m_services.showError) m_services.showError("ERROR_MESSAGE", text);
    return false;
}

// Writes the tile, its icon and its description as one save: all are staged first, then committed
// together. A failure before or during the commit goes through fail(), which discards the staged
// files and restores the old name, folder and id.
bool TileEditor::writeTile(const std::string& typedName, std::string directory)
{
    const std::string name = FileManager::normaliseTileName(typedName);
    // A save that fails leaves the tile where it was: the next Save tries the same place again.
    const std::string oldName = m_fileManager->fileName, oldDirectory = m_fileManager->directory;
    const Uuid oldUuid = m_fileManager->uuid;
    std::error_code error;
    bool created = false;
    // An empty directory asks for a new item: a fresh tile id, and a folder named by a second,
    // separate id.
    if (directory.empty()) {
        // A new tile content item in a folder of its own.
        m_fileManager->uuid = Uuid::generateRandom();
        if (m_fileManager->creatorId == 0) m_fileManager->creatorId = m_creatorId;
        directory = g_tilesFolder + "/" + Uuid::generateRandom().toString();
        fs::create_directories(directory, error);
        created = !error;
        if (!created) {
            m_fileManager->uuid = oldUuid;
            return reportSaveFailure(directory, name, StagedFiles::reasonFor(error.value()));
        }
    }
    // Every file of the save is written before any old one is replaced.
    StagedFiles staged;
    // Shared exit for a failed step. The reason is copied before discard(), while failedPath() and
    // failedStep() are read after it and so must outlast that call.
    const auto fail = [&](const std::string& file) {
        const std::string reason = staged.reason();
        staged.discard();
        // A first save that fails leaves no empty content item behind.
        if (created) fs::remove_all(directory, error);
        m_fileManager->fileName = oldName;
        m_fileManager->directory = oldDirectory;
        m_fileManager->uuid = oldUuid;
        // The file whose write failed, not the one the step began with.
        const std::string failed = staged.failedPath().empty() ? file : fs::path(staged.failedPath()).filename().string();
        return reportSaveFailure(directory, failed, reason, staged.failedStep());
    };
    if (!m_fileManager->save(name, directory, {m_surface.get(), m_grass.get(), m_entities.get()}, staged)) return fail(name);
    bool iconKept = false;
    if (m_services.render) {
        // Named after the tile's id, so this has to come after a new id was drawn above.
        const std::string icon = directory + "/" + m_fileManager->uuid.toString() + ".png";
        // A picture that cannot be made leaves the old one; the tile is still saved.
        if (!renderTileIcon(staged.stage(icon, true), true)) {
            LOG_WARNING("The tile's icon could not be written: '", icon, "' stays as it was");
            // Takes just the icon out of the save, so the commit does not replace the old picture
            // with a failed one.
            staged.unstage(icon);
            iconKept = true;
        }
    }
    // The description (the mods its assets need) belongs to the save as much as the tile does.
    if ((isUserPath(directory + "/" + name) || created) && !writeDescription(directory, created ? typedName : "", staged))
        return fail("description.json");
    if (!staged.commit()) return fail(name);
    // Cleared after the commit, so a failed save leaves the tile marked as unsaved. The listener
    // is told once the files are in place.
    m_bUnsavedChanges = false;
    if (m_services.tileSaved) m_services.tileSaved(directory);
    m_interface->showNotice(iconKept ? "Tile saved: " + name + " (its icon could not be written; the old one stays)"
                                     : "Tile saved: " + name);
    return true;
}

bool TileEditor::deleteTile(const std::string& path)
{
    // If the open tile is deleted, its name is forgotten and the next Save asks for one. The
    // comparison is by exact text, so the path must be spelled as folder, slash and file name.
    if (path == m_fileManager->directory + "/" + m_fileManager->fileName) m_fileManager->fileName.clear();
    return FileManager::deleteTile(path);
}

void TileEditor::importCreation(const std::string& blueprint)
{
    if (!m_bHasSurface && !m_bHasEntities) return;
    // Added at the origin with scale 1; an id of 0 means nothing was added, and the tile stays
    // unchanged.
    if (m_entities->addBlueprint(blueprint, {{0, 0, 0}, {}, 1.0f}) != 0) m_bUnsavedChanges = true;
}

bool TileEditor::renderTileIcon(const std::string& path, bool small)
{
    // The namespace is spelled out because the member's name hides the free function; without it
    // the call would look up the member itself.
    return tilebuilder::renderTileIcon(path, small, m_fileManager->width, m_fileManager->height, int(m_pCamera->width),
                                       int(m_pCamera->height));
}

}  // namespace tilebuilder
