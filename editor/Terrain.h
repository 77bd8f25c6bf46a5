#pragma once
// The editor's document: the one tile being edited. It owns the parts that hold the tile's
// content (surface, grass, entities, procedural placement), the tool settings the interface edits
// and the collision world in which the cursor ray meets the ground and the pick spheres. Every
// frame `update` turns the mouse and the key bindings into edits (its own source).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "VorlixCommon/renderer/Transform.h"
#include "editor/Brush.h"
#include "editor/Collision.h"
#include "editor/EditorRandom.h"

namespace ordwright {

class EditorCamera;
class FileManager;
class Interface;
class TerrainEntities;
class TerrainGrass;
class TerrainProceduralGeneration;
class TerrainSurface;
struct TileRecord;
struct ToolSettings;

class Terrain {
public:
    struct Settings {
        std::string assetSets;
        std::string terrainMaterials;
        std::string blueprintFolder;
        std::string clutter;
        std::string procedural;
        std::function<std::string(const std::string&)> expand;
        // Seeds the random numbers; 0 takes the time.
        std::uint32_t seed = 0;
    };
    // What the renderer shows of the open tile: the sky dome on or off and the scene colour.
    using SceneHook = std::function<void(bool sky, const glm::vec3& sceneColour)>;
    // One white line of the brush outline, for the debug drawer.
    using LineSink = std::function<void(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour)>;
    // Asks before F6 replaces every placed object: the question goes to the user, and `proceed`
    // runs only when the answer is yes (which may come frames later, from a dialog).
    using Confirmation = std::function<void(const std::string& question, std::function<void()> proceed)>;

    static constexpr float kStepTime = 0.05f;
    static constexpr float kRayLength = 999999.0f;

    Terrain();
    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    void initialize(EditorCamera* camera, const Settings& settings);
    void setInterface(Interface* gui);
    void setFileManager(FileManager* files) { m_pFileManager = files; }
    void setSceneHook(SceneHook hook) { m_sceneHook = std::move(hook); }
    // Also the entities' sink: a turn of the gizmo draws its two arms.
    void setLineSink(LineSink sink);
    void setConfirmation(Confirmation confirm) { m_confirm = std::move(confirm); }
    void shutdown();

    int newTile(const TileRecord& record);
    // Corner levels 0-3; the surface's corner heights become 8 x the level.
    void setCorners(int ne, int nw, int sw, int se);
    void update(float dt);
    void fillLibraries();
    glm::vec3 getCursorWorldPosition();
    Transform getPlacementTransform(const RayHit& hit, const glm::vec3& start, const glm::vec3& end,
                                    const Transform& given);
    std::uint32_t colourAt(const glm::vec2& position) const;

    // Key handlers.
    void selectToolKey();
    void translateToolKey();
    void rotateToolKey();
    void scaleToolKey();
    void focusSelection();
    void deleteSelection();
    void toggleBlueprints();
    void toggleTerrainHelper();
    void placeProceduralAssets();
    // Procedural placement without asking: every placed object makes way for the new ones.
    void replaceWithProceduralAssets();

    // The cursor, written by the application: over the scene, and where in the viewport (0-1).
    void setCursor(bool inScene, float x, float y)
    {
        m_bCursorInScene = inScene;
        m_fCursorX = x;
        m_fCursorY = y;
    }
    bool isCursorInScene() const { return m_bCursorInScene; }

    const std::shared_ptr<ToolSettings>& getToolSettings() const { return m_toolSettings; }
    const std::shared_ptr<TerrainSurface>& getSurface() const { return m_surface; }
    const std::shared_ptr<TerrainGrass>& getGrass() const { return m_grass; }
    const std::shared_ptr<TerrainEntities>& getEntities() const { return m_entities; }
    const std::shared_ptr<Collision>& getCollision() const { return m_collision; }
    TerrainProceduralGeneration& procedural() { return *m_procedural; }
    bool isSurfaceActive() const { return m_bSurfaceActive; }
    bool isEntitiesActive() const { return m_bEntitiesActive; }
    int tileType() const { return m_iTileType; }
    float strokeTime() const { return m_fStrokeTime; }
    // Brush strokes applied so far, and the last of them.
    std::uint32_t strokeCount() const { return m_uStrokes; }
    const BrushStroke& lastStroke() const { return m_lastStroke; }
    EditorRandom& random() { return m_random; }

private:
    void applyStroke(int tool, const BrushStroke& stroke, bool control, const RayHit& hit, bool pressStart);
    void placeAsset(const glm::vec3& position, const glm::vec3& normal, bool control);
    void pick(const glm::vec3& eye, const glm::vec3& far, bool control, bool shift);
    void drawOutline(const glm::vec3& centre);
    bool isLooking();

    std::shared_ptr<Collision> m_collision;
    std::shared_ptr<ToolSettings> m_toolSettings;
    std::shared_ptr<TerrainSurface> m_surface;
    std::shared_ptr<TerrainGrass> m_grass;
    std::shared_ptr<TerrainEntities> m_entities;
    std::shared_ptr<TerrainProceduralGeneration> m_procedural;
    EditorCamera* m_pCamera = nullptr;
    Interface* m_pInterface = nullptr;
    FileManager* m_pFileManager = nullptr;
    SceneHook m_sceneHook;
    LineSink m_lineSink;
    Confirmation m_confirm;
    Settings m_settings;
    EditorRandom m_random;
    bool m_bSurfaceActive = false;
    bool m_bEntitiesActive = false;
    bool m_bCursorInScene = false;
    float m_fCursorX = 0.0f;
    float m_fCursorY = 0.0f;
    float m_fStrokeTime = 0.0f;
    bool m_bLeftWasDown = false;
    std::uint32_t m_uLastPropertyValue = 0xFFFFFFFFu;
    std::string m_lastPropertyKey;
    int m_iTileType = -1;
    std::uint32_t m_uStrokes = 0;
    BrushStroke m_lastStroke;
};

}  // namespace ordwright
