/*
 * Holds the edited world: the script generator with the tiles, the drawn terrain and sky, the
 * loaded content ids and the orbit camera. Loading runs collectTileContentIds, checkRequiredItems
 * and createTerrain in that order, since the later steps read the ids the first one gathers;
 * destroy takes it all down. Script changes reach the ground through refreshDirtyCells and
 * refreshCells, which serve the terrain and the m_cellsChanged callback. The camera update writes
 * the offset, targets and matrices that cameraPosition, screenToGround and projectToScreen read,
 * so those answer for the last update.
 */
#include "game/WorldBuilder/EditorWorld.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include <json/reader.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/EditorMath.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Terrain/Client/AssetRendering.h"
#include "VorlixCommon/Terrain/Client/WorldBuilderTerrain.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/Projection.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/SkyRenderable.h"
#include "game/Content/UserGeneratedContentAssetMod.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Services/ContentManager.h"
#include "game/Services/WorkshopManager.h"

namespace worldbuilder {
namespace {

constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 4500.0f;
constexpr float kScrollSpeed = 512.0f;

glm::vec3 toGlm(const Vec3f& v) { return {v.x, v.y, v.z}; }

}  // namespace

EditorWorld::EditorWorld()
    : m_scriptFolder(terrain::EditorScriptTerrainGenerator::kScriptFolder),
      m_scriptFile(terrain::EditorScriptTerrainGenerator::kScriptFile)
{
}

// The sky leaves the renderer's scene before it is freed. Content is not unloaded here; that takes
// destroy with a content manager.
EditorWorld::~EditorWorld()
{
    m_loadedContents.clear();
    if (m_sky) m_sky->remove();
    m_sky.reset();
    m_generator.reset();
    m_terrain.reset();
}

void EditorWorld::setScript(std::string folder, std::string file)
{
    m_scriptFolder = std::move(folder);
    m_scriptFile = std::move(file);
}

void EditorWorld::collectTileContentIds(const UserGeneratedContentManager& registry)
{
    m_loadedContents.clear();
    for (const auto& tile : registry.getTiles()) m_loadedContents.push_back(tile->getContentId());
}

LoadStepResult EditorWorld::checkRequiredItems(WorkshopManager* workshop)
{
    if (workshop == nullptr) return LoadStepResult::done();
    // The workshop gets a copy, so m_loadedContents stays as collected whatever happens to the
    // list.
    std::vector<ContentId> items = m_loadedContents;
    float progress = 0.0f;
    switch (workshop->checkRequiredItems(items, progress)) {
    case 0: return LoadStepResult::done();
    // The workshop's message names the item that cannot be had.
    case 2: return LoadStepResult::failed("a content item this world uses is not published and not here", true);
    case 3: return LoadStepResult::failed("a content item this world uses cannot be downloaded", true);
    default: return LoadStepResult::inProgress(progress * 100.0f * 0.01f);
    }
}

// Takes two calls: the first does all the work and still reports progress, the next finds
// m_generator set and reports done. A null generator is thus what marks the world as unbuilt, and
// destroy brings that state back.
LoadStepResult EditorWorld::createTerrain(ContentManager* content)
{
    if (m_generator) return LoadStepResult::done();
    if (content != nullptr && !m_loadedContents.empty()) content->loadContent(m_loadedContents);
    m_generator = std::make_shared<terrain::EditorScriptTerrainGenerator>(m_scriptFolder, m_scriptFile);
    m_generator->initialize();
    m_generator->create(0, m_bounds.minX, m_bounds.maxX, m_bounds.minY, m_bounds.maxY);
    std::vector<IntPos> cells;
    // Both bounds are inclusive: 0 to 1 on each axis gives four cells.
    for (std::int32_t y = m_bounds.minY; y <= m_bounds.maxY; ++y)
        for (std::int32_t x = m_bounds.minX; x <= m_bounds.maxX; ++x) cells.push_back({x, y});
    // Only a process with a frame draws ground, and only one with a started device the sky.
    rend::RenderableProcessor* processor = m_pProcessor;
    if (processor == nullptr && rend::g_vorlixRenderStateManager != nullptr)
        processor = &rend::g_vorlixRenderStateManager->processor(0);
    if (processor != nullptr) {
        m_terrain = std::make_shared<terrain::WorldBuilderTerrain>(processor);
        m_terrain->init();
        m_terrain->setGenerator(m_generator);
        if (const rend::GLDevice* device = rend::GLDevice::getCurrent(); device != nullptr && device->isStarted()) {
            m_sky = std::make_unique<rend::SkyRenderable>();
            m_sky->addTo(*processor);
        }
    }
    refreshCells(cells);
    return LoadStepResult::inProgress(1.0f);
}

void EditorWorld::refreshCells(const std::vector<IntPos>& cells)
{
    if (cells.empty()) return;
    if (m_terrain) m_terrain->refreshCells(cells);
    if (m_cellsChanged) m_cellsChanged(cells);
}

void EditorWorld::destroy(ContentManager* content)
{
    m_terrain.reset();
    m_generator.reset();
    if (m_sky) m_sky->remove();
    m_sky.reset();
    if (content != nullptr && !m_loadedContents.empty()) content->unloadContent(m_loadedContents);
    m_loadedContents.clear();
}

void EditorWorld::updateCamera(float scrollX, float scrollY, float dt, float orbitX, float orbitY)
{
    // The drag is laid over yaw and pitch without changing them: a full frame width adds half a
    // turn, a full height a quarter turn before clampPitch. Passing zero again returns to the
    // stored angles.
    const float orbitYaw = yaw + orbitX * float(M_PI);
    const float orbitPitch = clampPitch(pitch + orbitY * float(M_PI) * 0.5f);
    offset = orbitOffset(orbitYaw, orbitPitch, distance);

    const glm::vec3 forward = glm::normalize(-toGlm(offset));
    const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0, 0, 1)));
    // At 60 frames a second a full scroll moves the target 512 / 60, about 8.5 units.
    const float speed = kScrollSpeed * dt;
    glm::vec3 moved = toGlm(target) + scrollX * speed * right;
    // Flattened and normalized, so a forward scroll keeps its speed however steeply the camera
    // looks down.
    const glm::vec2 flat(forward.x, forward.y);
    if (glm::length(flat) > 0.0f) moved += scrollY * speed * glm::vec3(glm::normalize(flat), 0.0f);
    // The far edge of cell maxX lies at maxX + 1, so the target can reach the border of the last
    // cell but not leave the world.
    target = {std::clamp(moved.x, float(m_bounds.minX) * kCellSize, float(m_bounds.maxX + 1) * kCellSize),
              std::clamp(moved.y, float(m_bounds.minY) * kCellSize, float(m_bounds.maxY + 1) * kCellSize), 0.0f};

    // Closes a sixth of the gap each frame at 120 frames a second, whatever the frame rate.
    const float k = 1.0f - std::pow(0.8333333f, dt * 120.0f);
    // At 60 frames a second k is 1 - 0.8333 squared, about 0.31, the same as two steps at 120.
    smoothedTarget = {smoothedTarget.x + (target.x - smoothedTarget.x) * k,
                      smoothedTarget.y + (target.y - smoothedTarget.y) * k,
                      smoothedTarget.z + (target.z - smoothedTarget.z) * k};

    const glm::vec3 eye = toGlm(cameraPosition());
    m_viewMatrix = glm::lookAt(eye, eye - toGlm(offset), glm::vec3(0, 0, 1));
    m_projectionMatrix = rend::makePerspectiveMatrix(kFarPlane, kNearPlane, fieldOfView, frameWidth, frameHeight);
}

Vec3f EditorWorld::cameraPosition() const
{
    return {smoothedTarget.x + offset.x, smoothedTarget.y + offset.y, smoothedTarget.z + offset.z};
}

Vec3f EditorWorld::screenToGround(float fx, float fy) const
{
    // The fractions count from the top of the frame, the y given here from the bottom, hence 1 -
    // fy. Depth 1 gives a second point on the ray besides the camera.
    const Vec3f through = unprojectPoint({frameWidth * fx, (1.0f - fy) * frameHeight, 1.0f}, m_viewMatrix,
                                         m_projectionMatrix, {0.0f, 0.0f, frameWidth, frameHeight});
    const glm::vec3 origin = toGlm(cameraPosition());
    const glm::vec3 direction = toGlm(through) - origin;
    if (direction.z == 0.0f) return {};
    // Solves for height zero: from z 1000 with direction z -500, t is 2. A negative t would be
    // ground behind the camera, and the negated test below also turns down a NaN.
    const float t = -origin.z / direction.z;
    if (!(t >= 0.0f) || !std::isfinite(t)) return {};
    const glm::vec3 hit = origin + t * direction;
    return {hit.x, hit.y, hit.z};
}

// Clip coordinates of -1 to 1 map to the frame with y downwards: x / w of 0 on a 1920 pixel wide
// frame gives 960. The point has to lie in front of the camera, as w is not tested.
glm::vec2 EditorWorld::projectToScreen(const Vec3f& point, std::int32_t width, std::int32_t height) const
{
    const glm::vec4 clip = m_projectionMatrix * (m_viewMatrix * glm::vec4(point.x, point.y, point.z, 1.0f));
    return {(clip.x / clip.w + 1.0f) * 0.5f * float(width), (1.0f - clip.y / clip.w) * 0.5f * float(height)};
}

std::string EditorWorld::getTileAt(std::int32_t x, std::int32_t y) const
{
    return m_generator ? m_generator->getTileAt(x, y) : std::string("ERROR");
}

bool EditorWorld::refreshDirtyCells()
{
    if (!m_generator) return false;
    std::vector<IntPos> cells = m_generator->popDirtyCells();
    // Taken before the filter, so a change outside the bounds still counts although no cell is
    // rebuilt for it.
    const bool changed = !cells.empty();
    dropCellsOutside(cells, m_bounds);
    refreshCells(cells);
    return changed;
}

void EditorWorld::loadContent(const std::vector<ContentId>& ids, const UserGeneratedContentManager* registry)
{
    if (registry == nullptr) registry = g_vorlixUserGeneratedContentManager;
    const std::string materialsPath = terrain::StaticAssetRendering::kMaterialPath;
    const std::string text =
        readTextFile(g_vorlixDirectoryManager != nullptr ? g_vorlixDirectoryManager->expandPath(materialsPath) : materialsPath);
    Json::Value materials;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &materials, &errors))
        LOG_ERROR("Failed to parse terrain materials", errors);
    terrain::StaticAssetRendering* assets = m_terrain ? m_terrain->staticAssetRenderer() : nullptr;
    // Ids are recorded only once their assets have joined the terrain. Without a terrain or
    // registry nothing is recorded, so a later call can still take them.
    if (assets == nullptr || registry == nullptr) return;
    for (const ContentId& id : ids) {
        if (std::find(m_loadedContents.begin(), m_loadedContents.end(), id) != m_loadedContents.end()) continue;
        const auto content = registry->getContent(id);
        auto* mod = dynamic_cast<UserGeneratedContentAssetMod*>(content.get());
        if (mod == nullptr) continue;
        mod->addToSession();
        const std::vector<UserGeneratedContentAssetMod::AssetSet> sets = mod->getAssetSets();
        for (const auto& [category, document] : sets) assets->parseAssetList(document, materials, category);
        m_loadedContents.push_back(id);
    }
}

}  // namespace worldbuilder
