#pragma once
// The world the world builder edits: its cell bounds, the world script's generator that holds
// the tile layout, and the orbit camera over it. The world builder state builds it in its load
// steps and drives its camera each frame; the editing tools ask it to turn frame positions into
// ground points and back, and to rebuild the cells the script reports as changed. Where a frame
// renderer runs, the world's ground is drawn under the sky from the script's tiles.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Physics/IntPos.h"
#include "game/Application/ContentIdRef.h"
#include "game/States/GameState.h"
#include "game/WorldBuilder/WorldBuilderMath.h"

class ContentManager;
class UserGeneratedContentManager;
class WorkshopManager;

namespace rend {
class RenderableProcessor;
class SkyRenderable;
}  // namespace rend
namespace terrain {
class EditorScriptTerrainGenerator;
class WorldBuilderTerrain;
}  // namespace terrain

namespace worldbuilder {

class EditorWorld {
public:
    // Receives every cell the world's ground is built again for (besides the drawn terrain).
    using CellsChanged = std::function<void(const std::vector<IntPos>&)>;

    EditorWorld();
    ~EditorWorld();
    EditorWorld(const EditorWorld&) = delete;
    EditorWorld& operator=(const EditorWorld&) = delete;

    // The script the generator runs; the world builder's own unless a test names another.
    void setScript(std::string folder, std::string file);
    void setCellsChanged(CellsChanged cellsChanged) { m_cellsChanged = std::move(cellsChanged); }
    // Where the terrain's patches and assets go; unset, the frame renderer's scene (when one runs).
    void setProcessor(rend::RenderableProcessor* processor) { m_pProcessor = processor; }

    // Load steps.
    void collectTileContentIds(const UserGeneratedContentManager& registry);
    LoadStepResult checkRequiredItems(WorkshopManager* workshop);
    LoadStepResult createTerrain(ContentManager* content);
    void destroy(ContentManager* content);

    // The camera: scroll (-1..1 per axis), dt in seconds, orbit deltas in fractions of the frame.
    void updateCamera(float scrollX, float scrollY, float dt, float orbitX, float orbitY);
    // The ground point under a frame position given as fractions, (0, 0, 0) when the ray misses.
    Vec3f screenToGround(float fx, float fy) const;
    // A world point in frame pixels.
    glm::vec2 projectToScreen(const Vec3f& point, std::int32_t width, std::int32_t height) const;
    Vec3f cameraPosition() const;

    std::string getTileAt(std::int32_t x, std::int32_t y) const;
    // True when the script reported any changed cell.
    bool refreshDirtyCells();
    // The asset sets of the terrain asset mods among the ids (tile dependencies) join the drawn
    // terrain's assets, each mod once. Null registry: the game's.
    void loadContent(const std::vector<ContentId>& ids, const UserGeneratedContentManager* registry = nullptr);

    terrain::EditorScriptTerrainGenerator* generator() const { return m_generator.get(); }
    // Null where no frame renderer runs.
    terrain::WorldBuilderTerrain* terrain() const { return m_terrain.get(); }
    bool showsSky() const { return static_cast<bool>(m_sky); }
    const CellBounds& bounds() const { return m_bounds; }
    const std::vector<ContentId>& loadedContents() const { return m_loadedContents; }
    const glm::mat4& viewMatrix() const { return m_viewMatrix; }
    const glm::mat4& projectionMatrix() const { return m_projectionMatrix; }

    float fieldOfView = 45.0f;
    float viewRange = 3000.0f;
    float frameWidth = 1920.0f;
    float frameHeight = 1080.0f;
    float yaw = 2.3561945f;
    float pitch = 0.7853982f;
    float distance = 1600.0f;
    Vec3f target;
    Vec3f smoothedTarget;
    Vec3f offset{-640.0f, -640.0f, 1280.0f};

private:
    void refreshCells(const std::vector<IntPos>& cells);

    std::shared_ptr<terrain::WorldBuilderTerrain> m_terrain;
    std::shared_ptr<terrain::EditorScriptTerrainGenerator> m_generator;
    std::unique_ptr<rend::SkyRenderable> m_sky;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    CellBounds m_bounds;
    std::vector<ContentId> m_loadedContents;
    std::string m_scriptFolder;
    std::string m_scriptFile;
    CellsChanged m_cellsChanged;
    glm::mat4 m_viewMatrix{1.0f};
    glm::mat4 m_projectionMatrix{1.0f};
};

}  // namespace worldbuilder
