/*
 * Builds the parts of the edited document, opens tiles in it and carries out its key commands.
 * initialize() has to run first, since newTile() and most handlers use the parts without checking
 * for them. newTile() clears whatever the two active flags say is in use, then sets up either
 * ground with entities (type 0) or entities alone (type 1). The interface, camera and file manager
 * are optional and are tested before use. Procedural placement may pass through a confirmation, so
 * its second half can run much later than the key press.
 */
#include "editor/Terrain.h"

#include <chrono>
#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "editor/EditorCamera.h"
#include "editor/FileManager.h"
#include "editor/Interface.h"
#include "editor/KeyBindingTable.h"
#include "editor/OrdwrightAssetManager.h"
#include "editor/TerrainEntities.h"
#include "editor/TerrainGrass.h"
#include "editor/TerrainProceduralGeneration.h"
#include "editor/TerrainSurface.h"
#include "editor/TileCorners.h"
#include "editor/ToolSettings.h"

namespace ordwright {

namespace {

constexpr float kPi = 3.14159265358979f;

// The base rotation of a placed asset, 90 degrees about X, turned by r x 2 pi / 32767 about Z.
glm::quat spunRotation(int r)
{
    // The arguments are w, x, y, z with half the angle, so 45 degrees here means a turn of 90.
    const glm::quat base(std::cos(kPi / 4.0f), std::sin(kPi / 4.0f), 0.0f, 0.0f);
    // Half the turn about Z: r = 32767 is a full circle and 8192 about 90 degrees. The base is the
    // right-hand factor below and so is applied first.
    const float h = float(r) * 2.0f * kPi / 32767.0f / 2.0f;
    return glm::quat(std::cos(h), 0.0f, 0.0f, std::sin(h)) * base;
}

}  // namespace

Terrain::Terrain() = default;
Terrain::~Terrain() = default;

// Entities get the sink only once initialize() has created them. The member takes its copy first
// because the argument is moved away afterwards.
void Terrain::setLineSink(LineSink sink)
{
    m_lineSink = sink;
    if (m_entities)
        m_entities->setLineSink(std::move(sink));
}

// The order matters: the surface needs the collision world, the grass the surface, and the
// entities the collision world and the tool settings.
void Terrain::initialize(EditorCamera* camera, const Settings& settings)
{
    m_pCamera = camera;
    m_settings = settings;
    // A fixed non-zero seed gives a repeatable sequence of random numbers.
    m_random.seed(settings.seed != 0 ? settings.seed
                                     : static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    m_toolSettings = std::make_shared<ToolSettings>();
    m_collision = std::make_shared<Collision>();
    m_collision->initialize();
    m_surface = std::make_shared<TerrainSurface>();
    m_surface->initialize(m_collision);
    m_grass = std::make_shared<TerrainGrass>();
    m_grass->initialize(m_surface.get());
    if (!settings.clutter.empty())
        m_grass->loadItems(settings.expand ? settings.expand(settings.clutter) : settings.clutter);
    m_entities = std::make_shared<TerrainEntities>();
    TerrainEntities::Paths paths{settings.assetSets, settings.terrainMaterials, settings.blueprintFolder, settings.expand};
    m_entities->initialize(camera, m_collision, m_toolSettings, paths);

    KeyBindingTable& keys = KeyBindingTable::getInstance();
    // The bound functions capture this, so the object has to outlive the dispatch of these keys.
    keys.bind(TranslateToolKey, [this] { translateToolKey(); });
    keys.bind(RotateToolKey, [this] { rotateToolKey(); });
    keys.bind(ScaleToolKey, [this] { scaleToolKey(); });
    keys.bind(SelectToolKey, [this] { selectToolKey(); });
    keys.bind(FocusSelection, [this] { focusSelection(); });
    keys.bind(DeleteSelection, [this] { deleteSelection(); });
    keys.bind(ToggleBlueprints, [this] { toggleBlueprints(); });
    keys.bind(ToggleTerrainHelper, [this] { toggleTerrainHelper(); });
    keys.bind(ProceduralPlacement, [this] { placeProceduralAssets(); });
    keys.bind(ToggleLocalSpace, [this] { m_entities->toggleLocalSpace(); });

    m_procedural = std::make_shared<TerrainProceduralGeneration>();
    if (!settings.procedural.empty())
        m_procedural->setConfigurationPath(settings.procedural);
}

void Terrain::setInterface(Interface* gui)
{
    m_pInterface = gui;
    if (m_entities)
        m_entities->setInterface(gui);
}

void Terrain::shutdown()
{
    if (m_surface)
        m_surface->destroy();
    if (m_entities)
        m_entities->shutdown();
}

bool Terrain::isLooking() { return KeyBindingTable::getInstance().isDown(CameraLook); }

// Replaces the open tile with the one the record describes and places the camera to view it. The
// result is 0 on every path, so it says nothing about whether the type was known.
int Terrain::newTile(const TileRecord& record)
{
    // A record counts its size in steps of 64 units: width 2 is 128 units.
    const float sizeX = float(record.width * 64), sizeY = float(record.height * 64);
    if (m_bSurfaceActive) {
        m_surface->destroy();
        m_grass->clear();
        m_bSurfaceActive = false;
        if (m_sceneHook)
            m_sceneHook(false, {0.631f, 1.0f, 1.0f});
    }
    if (m_bEntitiesActive) {
        m_entities->clear();
        m_bEntitiesActive = false;
    }
    glm::vec3 centre;
    if (record.type == 0) {
        if (m_pInterface != nullptr)
            m_pInterface->setTerrainToolsEnabled(true);
        m_entities->setTileType(0);
        m_surface->create(static_cast<int>(sizeX), static_cast<int>(sizeY));
        m_grass->resize(static_cast<int>(sizeX), static_cast<int>(sizeY));
        if (m_sceneHook)
            m_sceneHook(true, {0.631f, 1.0f, 1.0f});
        // Must be set before setCorners() below, which applies the corner heights only while the
        // surface is active.
        m_bSurfaceActive = m_bEntitiesActive = true;
        centre = {sizeX / 2.0f, sizeY / 2.0f, 0.0f};
        const TileCorners corners{record.corners[0], record.corners[1], record.corners[2], record.corners[3]};
        if (m_pInterface != nullptr) {
            m_pInterface->showTerrainHelper(true);
            m_pInterface->selectCornerEntry(corners.findIndex());
        }
        setCorners(record.corners[0], record.corners[1], record.corners[2], record.corners[3]);
    } else if (record.type == 1) {
        // Hidden, the helper still names the tile's corners for when it is shown again.
        const TileCorners corners{record.corners[0], record.corners[1], record.corners[2], record.corners[3]};
        if (m_pInterface != nullptr) {
            m_pInterface->setTerrainToolsEnabled(false);
            m_pInterface->showTerrainHelper(false);
            m_pInterface->selectCornerEntry(corners.findIndex());
        }
        m_entities->setTileType(1);
        if (m_sceneHook)
            m_sceneHook(false, {0.2f, 0.2f, 0.2f});
        m_bEntitiesActive = true;
        // Slightly off the origin: with a centre of zero the distance below would be 0, and the
        // camera would stand on the very point it looks at.
        centre = {0.1f, 0.1f, 0.1f};
    } else {
        return 0;
    }
    m_iTileType = record.type;
    if (m_pCamera != nullptr) {
        const float e = std::max(centre.x, centre.y);
        // Very wide views would make the sine vanish or change sign: the angle stays below 90 degrees.
        const float theta = std::min(m_pCamera->fov() * m_pCamera->width() / m_pCamera->height() * kPi / 180.0f, kPi / 2.0f);
        // A tile of 64 x 64 has e = 32. With a field of view of 45 degrees and a viewport twice as
        // wide as high, theta is 90 degrees and d is 16, so the camera goes to (-8, -8, 32).
        const float d = e / (2.0f * std::sin(theta));
        m_pCamera->setPosition({-d / 2.0f, -d / 2.0f, 2.0f * d});
        // The direction is measured from the position just set, so this has to come second.
        m_pCamera->lookAt(centre - m_pCamera->position(), {0.0f, 0.0f, 1.0f});
    }
    return 0;
}

void Terrain::setCorners(int ne, int nw, int sw, int se)
{
    // The surface takes the corners in another order than this method: sw, se, nw, ne. Level 3
    // becomes a height of 24.
    if (m_bSurfaceActive)
        m_surface->applyCorners(8.0f * sw, 8.0f * se, 8.0f * nw, 8.0f * ne);
    // The file manager is told even if no surface is active.
    if (m_pFileManager != nullptr)
        m_pFileManager->setCorners({ne, nw, sw, se});
}

void Terrain::fillLibraries()
{
    if (m_pInterface == nullptr)
        return;
    std::vector<std::string> grass;
    m_grass->getClutterNames(grass);
    m_pInterface->fillLibraries(m_entities->assetManager().getAssetNames(), grass);
}

// Returns the origin when there is no camera or the ray misses the ground, so callers cannot tell
// a miss from a hit at the origin.
glm::vec3 Terrain::getCursorWorldPosition()
{
    if (m_pCamera == nullptr)
        return glm::vec3(0.0f);
    const glm::vec3 eye = m_pCamera->position();
    const glm::vec3 direction = m_pCamera->screenRay(m_fCursorX, m_fCursorY);
    const RayHit hit = m_collision->rayTest(eye, eye + kRayLength * direction, GroundGroup, -1);
    return hit.hit ? hit.point : glm::vec3(0.0f);
}

// Keeps the given position unless a better one is found: the hit, else the ground under the ray on
// type 0, else the grid plane on type 1. Rotation and scale are reset in every case.
Transform Terrain::getPlacementTransform(const RayHit& hit, const glm::vec3& start, const glm::vec3& end,
                                         const Transform& given)
{
    Transform t = given;
    t.setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.setScale(glm::vec3(0.25f));
    if (hit.hit) {
        t.setPosition(hit.point);
    } else if (m_iTileType == 0) {
        const RayHit ground = m_collision->rayTest(start, end, GroundGroup, -1);
        if (ground.hit)
            t.setPosition(ground.point);
    } else if (m_iTileType == 1) {
        const glm::vec3 direction = end - start;
        const float plane = m_entities->gridHeight();
        // A ray almost parallel to the grid plane would divide by nearly zero.
        if (std::fabs(direction.z) > 1e-9f) {
            // Fraction of the way from start to end at which the plane is met: from z 10 with
            // direction.z -20 and the plane at 0, it is 0.5. A negative value means the plane lies
            // behind the start.
            const float s = (plane - start.z) / direction.z;
            if (s >= 0.0f)
                t.setPosition(start + s * direction);
        }
    }
    return t;
}

std::uint32_t Terrain::colourAt(const glm::vec2& position) const { return m_surface->colourAt(position.x, position.y); }

void Terrain::selectToolKey()
{
    if (!isLooking() && m_pInterface != nullptr)
        m_pInterface->selectTool(SelectTool);
}

// Like the rotate and scale keys, it needs a selected object and is ignored while the camera look
// key is held; the select key needs no selection.
void Terrain::translateToolKey()
{
    if (!isLooking() && m_entities->primaryId() > 0 && m_pInterface != nullptr)
        m_pInterface->selectTool(TranslateTool);
}

void Terrain::rotateToolKey()
{
    if (!isLooking() && m_entities->primaryId() > 0 && m_pInterface != nullptr)
        m_pInterface->selectTool(RotateTool);
}

void Terrain::scaleToolKey()
{
    if (!isLooking() && m_entities->primaryId() > 0 && m_pInterface != nullptr)
        m_pInterface->selectTool(ScaleTool);
}

void Terrain::focusSelection()
{
    EntityRef* primary = m_entities->findObject(m_entities->primaryId());
    if (primary == nullptr || m_pCamera == nullptr)
        return;
    const Bounds b = primary->system->getBounds(primary->id);
    // The diagonal of the bounds: a box of 3 x 4 x 12 gives 13. Empty bounds count as length 1.
    const float length = b.isEmpty() ? 1.0f : glm::length(b.max - b.min);
    m_pCamera->focusOn(primary->system->getTransform(primary->id).m_position, length);
}

void Terrain::deleteSelection()
{
    m_entities->deleteSelection();
    if (m_pInterface != nullptr)
        m_pInterface->selectTool(SelectTool);
    else
        m_toolSettings->tool = SelectTool;
}

void Terrain::toggleBlueprints() { m_entities->toggleSelectedBlueprints(); }

void Terrain::toggleTerrainHelper()
{
    if (m_pInterface != nullptr)
        m_pInterface->showTerrainHelper(!m_pInterface->isTerrainHelperShown());
}

// With a confirmation set and objects present, this returns at once and the replacement waits for
// the answer. Otherwise it runs immediately.
void Terrain::placeProceduralAssets()
{
    if (!m_bEntitiesActive)
        return;
    // Every placed object goes, hand-placed ones too: the user is asked first.
    if (!m_entities->objects().empty() && m_confirm) {
        m_confirm("Procedural placement removes every placed object of this tile. Go ahead?",
                  [this] { replaceWithProceduralAssets(); });
        return;
    }
    replaceWithProceduralAssets();
}

void Terrain::replaceWithProceduralAssets()
{
    // Checked again because the answer may arrive after the tile has changed.
    if (!m_bEntitiesActive)
        return;
    m_entities->clear();
    m_procedural->generate([this](const glm::vec2& p) { return colourAt(p); });
    for (int i = 0; i < m_procedural->gridCount(); ++i) {
        const TerrainProceduralGeneration::AssetConfiguration& asset = m_procedural->asset(i);
        const auto& samples = m_procedural->samples(i);
        LOG_WARNING(" Asset ", asset.name, " ", samples.size());
        for (const TerrainProceduralGeneration::Sample& sample : samples) {
            // Samples below the threshold are placed: at 0.3, a value of 0.2 passes and 0.3 does
            // not. The negated form also skips NaN.
            if (!(sample.value < asset.fSimplexThreshold))
                continue;
            // Samples are in world units and vertices stand 2 units apart, so x 10 is looked up at
            // 5.
            const float z = m_surface->heightAt(sample.x / 2.0f, sample.y / 2.0f);
            // A random number is drawn only for samples that pass, so changing a threshold also
            // changes the rotations of the assets placed after it.
            m_entities->addAsset(asset.name, {sample.x, sample.y, z}, spunRotation(m_random.next()), 0.25f, {});
        }
    }
}

}  // namespace ordwright
