/*
 * Ties one attached world to the client's physics facade, creation drawing, build preview and
 * terrain. initialize must come first, since setWorld hands the world the callbacks bound there;
 * setWorld then detaches the old world, points the shared managers at the new one and loads its
 * ground. Each frame update steers the terrain by the player's position and preRender brings
 * finished work into the frame. The world itself is held by a plain pointer and is not freed here.
 */
#include "game/Session/ClientWorld.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"
#include "VorlixCommon/World/WorldManager.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Terrain/Client/ClientTerrainGenerator.h"
#include "VorlixCommon/Terrain/Client/Terrain3.h"
#include "VorlixCommon/Terrain/Client/Terrain3Clutter.h"
#include "game/Settings/GameSettings.h"
#include "VorlixCommon/renderer/CreationBatchManager.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/ShapeBatchSetUp.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "game/Player/MyPlayer.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Session/ShapeRenderSource.h"

ClientWorld* g_vorlixClientWorld = nullptr;


ClientWorld::ClientWorld()
{
    // One instance at a time may exist, as other code reaches it through the global pointer.
    VORLIX_ASSERT(g_vorlixClientWorld == nullptr);
    g_vorlixClientWorld = this;
}

ClientWorld::~ClientWorld()
{
    releaseTerrain();
    if (g_vorlixClientWorld == this)
        g_vorlixClientWorld = nullptr;
    // The callbacks capture this object, so the world must let go of them before the members they
    // use are destroyed.
    if (m_pWorld != nullptr)
        m_pWorld->clearCallbacks();
    m_worldCallbacks = WorldCallbacks{};
    m_physics.reset();
    m_creationManager.reset();
    if (m_visualization)
        m_visualization->destroy();
    m_visualization.reset();
}

void ClientWorld::initialize()
{
    m_physics = std::make_shared<Physics>();
    m_physics->initCollisionWorld();

    // Each callback holds a plain this pointer. They do nothing until setWorld passes them to a
    // world, and detach takes them back before another world gets them.
    m_worldCallbacks.update = [this](float dt) { onWorldUpdate(dt); };
    m_worldCallbacks.preTick = [this](std::uint32_t tick) { onWorldPreTick(tick); };
    m_worldCallbacks.postTick = [this](std::uint32_t tick) { onWorldPostTick(tick); };
    m_worldCallbacks.postUpdate = [this](float dt, std::uint32_t ticks) { onWorldPostUpdate(dt, ticks); };

    // Without a frame (a process that draws nothing) the registry still follows the objects.
    rend::RenderableProcessor* scene =
        rend::g_vorlixRenderStateManager != nullptr ? &rend::g_vorlixRenderStateManager->processor(0) : nullptr;
    CreationBatchManager::SetUp creations;
    creations.processor = scene;
    creations.transforms = g_vorlixTransformManager;
    if (g_vorlixShapeManager != nullptr) {
        creations.blockTypes = rend::gridBlockTableFromShapes(*g_vorlixShapeManager);
        creations.renderables = rend::shapeRenderableSource(*g_vorlixShapeManager);
    }
    if (scene != nullptr)
        creations.blockShader = rend::blockGridShader();
    // The preview's set-up is a copy of the finished creation set-up and differs in its mode
    // alone, so the shader and the tables must be filled in before this line.
    CreationBatchManager::SetUp previews = creations;
    previews.mode = rend::BatchManager::Mode_Visualization;
    // The returned function keeps its own copy of the set-up, so batches can be made from it after
    // initialize has returned.
    auto maker = [](const CreationBatchManager::SetUp& setUp) {
        return [setUp]() -> std::unique_ptr<CreationBatches> { return std::make_unique<CreationBatchManager>(setUp); };
    };
    // Reset first, so that on a repeated initialize the old manager is gone before the new one is
    // constructed; a plain assignment would have both alive for a moment.
    m_creationManager.reset();
    m_creationManager = std::make_unique<CreationManager>(maker(creations), g_vorlixTransformManager);

    m_visualization = std::make_shared<Visualization>();
    m_visualization->init(scene, maker(previews));
}

// Leaves m_pWorld as it is: the callers replace it or set it to null afterwards. The terrain goes
// even when no world is attached.
void ClientWorld::detach()
{
    releaseTerrain();
    if (m_pWorld == nullptr)
        return;
    m_pWorld->clearCallbacks();
    if (m_physics)
        m_physics->m_pBase = nullptr;
}

void ClientWorld::setWorld(World* world, const Vec3f& position)
{
    // Attaching the same world again does nothing, which is why recreateTerrain clears m_pWorld
    // before it calls back here.
    if (world == m_pWorld)
        return;
    detach();
    m_pWorld = world;
    if (world == nullptr) {
        if (g_vorlixWorldManager != nullptr)
            g_vorlixWorldManager->setCurrentWorld(nullptr);
        setVisibleWorld(-1);
        return;
    }
    world->setCallbacks(m_worldCallbacks);
    // The facade borrows the world's physics base without sharing ownership, so detach has to null
    // this pointer before the world goes.
    if (m_physics)
        m_physics->m_pBase = world->getPhysicsBase().get();
    if (g_vorlixWorldManager != nullptr)
        g_vorlixWorldManager->setCurrentWorld(world);
    // The renderer keeps one instance per world it has met.
    if (m_creationManager && m_creationManager->findWorld(world->getWorldId()) == nullptr)
        m_creationManager->addWorld(world->getWorldId());
    setVisibleWorld(world->getWorldId());
    createTerrain(position);
}

void ClientWorld::createTerrain(const Vec3f& position)
{
    releaseTerrain();
    // Only a process with a frame draws ground.
    if (m_pWorld == nullptr || rend::g_vorlixRenderStateManager == nullptr)
        return;
    TerrainFeatures features;
    if (!getTerrainFeatures(m_pWorld->getWorldData().terrainType, features)) {
        LOG_ERROR("Unimplemented terrain type");
        return;
    }
    // A terrain type with none of the three features draws nothing, so m_terrain stays null and
    // update and preRender skip it.
    if (!features.surface && !features.assets && !features.clutter)
        return;
    m_terrain = std::make_shared<terrain::Terrain3>();
    terrain::ClutterTable clutterTable;
    // The table goes through the terrain's init before it is moved into the generator below; after
    // the move it must not be used here.
    m_terrain->init(features.surface, features.assets, features.clutter, clutterTable);
    if (m_terrain->clutter()) {
        // The level is read from the settings whenever the source is called, not stored here. It
        // is 0 without settings.
        m_terrain->clutter()->setFoliageSource([] {
            std::int32_t level = 0;
            if (g_vorlixGameSettings != nullptr)
                g_vorlixGameSettings->getInt("Foliage", level);
            return level;
        });
    }
    std::shared_ptr<terrain::ITerrainGenerator> generator =
        terrain::makeClientTerrainGenerator(m_pWorld->getWorldData(), m_pWorld->getCellBounds());
    generator->setClutterTable(std::move(clutterTable));
    m_terrain->setSharedSource(std::move(generator));
    // The casts cut towards zero, so a position of (12.8, -3.7) starts loading at (12, -3).
    m_terrain->loadNow(static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y));
}

void ClientWorld::releaseTerrain()
{
    if (!m_terrain)
        return;
    m_terrain->release();
    m_terrain.reset();
}

void ClientWorld::setVisibleWorld(std::int32_t worldId)
{
    if (g_vorlixGameObjectManager != nullptr)
        g_vorlixGameObjectManager->setVisibleWorld(worldId);
    if (m_creationManager) {
        // A negative id stands for no world and has to become the renderer's own marker, because a
        // plain cast to 16 bits is meant for real ids. The change is passed on only when the
        // visible world differs.
        const auto id = worldId < 0 ? CreationManager::kNoWorld : static_cast<std::uint16_t>(worldId);
        if (id != m_creationManager->getVisibleWorld())
            m_creationManager->setVisibleWorld(id);
    }
    if (g_vorlixHarvestableManager != nullptr) {
        const std::int32_t id = worldId < 0 ? HarvestableManager::kNoWorld : worldId;
        if (id != g_vorlixHarvestableManager->getVisibleWorldId())
            g_vorlixHarvestableManager->setVisibleWorld(static_cast<std::uint16_t>(id));
    }
}

void ClientWorld::onGameTick(std::uint32_t uTickCount)
{
    if (uTickCount == 0)
        ::assertFailed("uTickCount > 0", VORLIX_LOG_FILE, __LINE__);
    VORLIX_ASSERT(m_pWorld);
    if (m_creationManager)
        m_creationManager->onGameTick(uTickCount);
}

void ClientWorld::update(float dt)
{
    VORLIX_ASSERT(m_pWorld);
    if (!m_terrain)
        return;
    // Without a character the terrain keeps its last centre, but it is still updated below.
    if (g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->getCharacter()) {
        const Vec3f at = g_vorlixMyPlayer->getPosition();
        m_terrain->setCenter(static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y));
    }
    m_terrain->update(dt);
}

void ClientWorld::preRender(float dt)
{
    VORLIX_ASSERT(m_pWorld);
    if (m_terrain)
        m_terrain->applyResults(dt);
    if (g_vorlixCreationManager != nullptr)
        g_vorlixCreationManager->preRender(dt);
    if (m_visualization)
        m_visualization->updateBatches();
}

Vec3f ClientWorld::getWorldVector() const
{
    if (m_pWorld == nullptr)
        return Vec3f{1.0f, 0.0f, 0.0f};
    // The world's vector is a Bullet type and is copied into the game's own by component.
    const btVector3& vector = m_pWorld->getWorldVector();
    return Vec3f{vector.x(), vector.y(), vector.z()};
}

void ClientWorld::recreateTerrain(const Vec3f& position)
{
    World* world = m_pWorld;
    if (world == nullptr) {
        VORLIX_ASSERT(m_pWorld);
        return;
    }
    // Drawing and callbacks are taken off the world before its contents are torn down. The local
    // pointer keeps hold of it while m_pWorld is null.
    detach();
    setVisibleWorld(-1);
    m_pWorld = nullptr;
    world->cleanUp();
    // A copy, so that createTerrain does not read its description from the very record of the
    // world it rebuilds.
    const WorldData description = world->getWorldData();
    world->createTerrain(description);
    setWorld(world, position);
    VORLIX_ASSERT(m_pWorld);
}

// Leaves m_pWorld and the callbacks alone, hence the world has to be detached beforehand. The
// destructor can follow, since it checks or resets the emptied members again without harm.
void ClientWorld::cleanUp()
{
    releaseTerrain();
    m_creationManager.reset();
    m_physics.reset();
    if (m_visualization)
        m_visualization->destroy();
    m_visualization.reset();
}

void ClientWorld::onWorldUpdate(float dt)
{
    // Objects move first; the tool step after it depends on their new places.
    if (g_vorlixGameObjectManager != nullptr)
        g_vorlixGameObjectManager->updateMovement(dt);
    // The held tool picks its target and tests its placement against the moved objects.
    if (g_vorlixMyPlayer != nullptr)
        g_vorlixMyPlayer->tools().onWorldStep(dt);
}

void ClientWorld::onWorldPreTick(std::uint32_t tickIndex)
{
    if (g_vorlixGameObjectManager != nullptr)
        g_vorlixGameObjectManager->applyTick(static_cast<std::int32_t>(tickIndex));
}

void ClientWorld::onWorldPostTick(std::uint32_t tickIndex)
{
    // Joints are updated before the ragdolls follow, and the player's build test and own ragdoll
    // come after both, so they see the objects as this tick left them.
    if (g_vorlixGameObjectManager != nullptr) {
        g_vorlixGameObjectManager->updateJoints(tickIndex);
        g_vorlixGameObjectManager->followRagDolls();
    }
    if (g_vorlixMyPlayer != nullptr) {
        g_vorlixMyPlayer->testBuildCollision();
        g_vorlixMyPlayer->updateRagDoll();
    }
}

void ClientWorld::onWorldPostUpdate(float, std::uint32_t) {}

rend::ShapeRenderableSource clientShapeRenderableSource(const ShapeManager& shapes) { return rend::shapeRenderableSource(shapes); }

ShaderResource* clientBlockGridShader() { return rend::blockGridShader(); }

CreationBatchManager::SetUp clientCreationBatchSetUp(rend::RenderableProcessor* processor, TransformManager* transforms,
                                                     const ShapeManager& shapes)
{
    return rend::creationBatchSetUp(processor, transforms, shapes);
}
