#include "VorlixCommon/World/World.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Terrain/AlphaTerrainGenerator.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"
#include "VorlixCommon/Terrain/StaticAssetPhysics.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "platform/tasks/TaskLayer.h"

Barrier g_tickDoneBarrier(1);
Barrier g_tickResumeBarrier(1);

namespace {

// The centre of a fixed-size world, built once when the world is made: 22 x 22 cells reach past
// the borders at +-704.
constexpr terrain::CellRect kPreloadArea{-11, -11, 10, 10};

// A static rigid body and the two query objects over one shape, all carrying the proxy.
void fillStaticProxy(PhysicsProxy& proxy, btCollisionShape* shape, const btTransform& transform, int extraFlags)
{
    PhysicsObjectDescription description;
    description.shape = shape;
    description.startTransform = transform;
    description.bodyFlags = extraFlags;
    description.queryFlags = extraFlags;
    buildPhysicsObjects(proxy, description);
}

std::uint32_t generatorCount()
{
    const std::uint32_t count = g_vorlixTaskManager ? g_vorlixTaskManager->getProcessorCount() : platform::tasks::processorCount();
    return count > 0 ? count : 1;
}

}  // namespace

World::World(std::uint16_t worldId, std::int32_t contactPoolSize)
    : m_uWorldId(worldId), m_pPhysics(std::make_shared<PhysicsBase>(contactPoolSize))
{
    m_pPhysics->initWorld();
    m_pPhysics->m_pWorld = this;
    m_pPhysics->setPreTickCallback([this](std::uint32_t tick) { onPreTick(tick); });
    m_pPhysics->setPostTickCallback([this](std::uint32_t tick) { onPostTick(tick); });
    logInfo("Initializing world ", worldId);
}

World::~World()
{
    // The cells take their bodies out of the physics world while it still exists.
    m_pTerrainPhysics.reset();
    m_pAssetPhysics.reset();
    m_pPhysics->setPreTickCallback(nullptr);
    m_pPhysics->setPostTickCallback(nullptr);
    if (m_pPhysics->m_pWorld == this) m_pPhysics->m_pWorld = nullptr;
    // The worlds go first while every object they hold is still alive; then the objects, then
    // the shapes those objects used.
    m_pPhysics->destroyWorld();
    m_pPhysics.reset();
    m_borderProxies.clear();
    m_borderShapes.clear();
    m_generators.clear();
}

void World::createTerrain(const WorldData& data)
{
    init(data, true);
}

void World::loadTerrain(const WorldData& data)
{
    init(data, data.terrainType == TerrainType_Alpha);
}

void World::init(const WorldData& data, bool createTerrain)
{
    m_worldData = data;
    TerrainFeatures features;
    if (!getTerrainFeatures(data.terrainType, features)) LOG_ERROR("Unimplemented terrain type");

    m_cellBounds = data.terrainType == TerrainType_Overworld ? terrain::CellBounds{-256, 255, -64, 63}
                                                             : terrain::CellBounds{-17, 16, -17, 16};
    m_generators.clear();
    // A world without a script of its own and no tiles has no generated ground.
    if (data.terrainType == TerrainType_Alpha || !data.scriptFile.empty())
        createTerrainGenerators(createTerrain, generatorCount(), m_generators);
    createTerrainPhysics(features);

    // The per-world services hear of the world here, harvestables first, then the renderer's
    // creations, projectiles and area triggers. A terrain rebuilt after cleanUp keeps what they
    // hold for the world, so nothing is registered twice.
    if (g_vorlixHarvestableManager != nullptr && !g_vorlixHarvestableManager->hasWorld(m_uWorldId))
        g_vorlixHarvestableManager->addWorld(m_uWorldId);
    if (g_vorlixCreationManager != nullptr && g_vorlixCreationManager->findWorld(m_uWorldId) == nullptr)
        g_vorlixCreationManager->addWorld(m_uWorldId);
    if (g_vorlixProjectileManager != nullptr) g_vorlixProjectileManager->addWorld(m_uWorldId, m_pPhysics.get());
    if (g_vorlixAreaTriggerManager != nullptr && !g_vorlixAreaTriggerManager->hasWorld(m_uWorldId))
        g_vorlixAreaTriggerManager->addWorld(m_uWorldId);

    if (features.worldBorders) {
        createWorldBorders(kBorderInnerDistance);
        m_pPhysics->createTunnelingGhost();
    }
    // The centre's cells are built once everything that keeps their contents knows the world.
    if (features.preloadCenter && m_pTerrainPhysics) m_pTerrainPhysics->loadAreaAndFreeze(kPreloadArea);
}

void World::createTerrainGenerators(bool create, std::uint32_t count,
                                    std::vector<std::shared_ptr<terrain::ITerrainGenerator>>& out) const
{
    const bool alpha = m_worldData.terrainType == TerrainType_Alpha;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<terrain::ITerrainGenerator> generator;
        if (alpha)
            generator = std::make_shared<terrain::AlphaTerrainGenerator>();
        else
            generator = std::make_shared<terrain::ScriptTerrainGenerator>(m_worldData.scriptFolder, m_worldData.scriptFile,
                                                                          m_worldData.scriptArgument);
        generator->initialize();
        // Alpha terrain is generated from the seed by every generator; a scripted terrain is
        // generated once and read back by the others.
        if (alpha || (create && i == 0))
            generator->create(m_worldData.seed, m_cellBounds);
        else
            generator->load();
        out.push_back(std::move(generator));
    }
}

void World::createTerrainPhysics(const TerrainFeatures& features)
{
    m_pTerrainPhysics.reset();
    m_pAssetPhysics.reset();
    if (m_generators.empty()) return;
    terrain::TerrainPhysicsSettings settings;
    settings.surface = features.surface;
    settings.assets = features.assets;
    // One-time contents are the server's: it spawns them and replicates them to the clients.
    settings.resources = features.resources && SharedCore::isServer();
    settings.creations = features.creations && SharedCore::isServer();
    settings.worldId = m_uWorldId;
    settings.minX = m_cellBounds.minX;
    settings.maxX = m_cellBounds.maxX;
    settings.minY = m_cellBounds.minY;
    settings.maxY = m_cellBounds.maxY;
    if (!(settings.surface || settings.assets || settings.resources || settings.creations)) return;
    if (settings.assets) {
        m_pAssetPhysics = std::make_shared<terrain::StaticAssetPhysics>();
        m_pAssetPhysics->loadAssetDatabase(terrain::StaticAssetPhysics::kDatabasePath);
    }
    m_pTerrainPhysics = std::make_shared<terrain::SimplePhysicsTerrain>(settings, m_generators, m_pPhysics.get(), m_pAssetPhysics);
}

bool World::hasGround() const { return m_pTerrainPhysics && m_pTerrainPhysics->getSettings().surface; }

std::vector<Vec3f> World::gatherObserverPositions() const
{
    std::vector<Vec3f> positions;
    if (g_vorlixGOMBase == nullptr) return positions;
    const bool server = SharedCore::isServer();
    const auto& characters = g_vorlixGOMBase->getCharacterMap();
    for (std::uint32_t i = 0; i < characters.count(); ++i) {
        const Character& character = *characters.valueAt(i);
        if (character.getWorldId() != m_uWorldId) continue;
        if (!server && character.getOwnerId() != Character::s_localUserId) continue;
        const btVector3& p = character.getPosition();
        positions.push_back(Vec3f{p.x(), p.y(), p.z()});
    }
    return positions;
}

void World::createWorldBorders(float innerDistance)
{
    const float d = innerDistance + 64.0f;
    const struct {
        btVector3 centre;
        btVector3 halfExtents;
    } boxes[] = {
        {{d, 0, 256}, {64, 1024, 1024}},
        {{0, d, 256}, {1024, 64, 1024}},
        {{-d, 0, 256}, {64, 1024, 1024}},
        {{0, -d, 256}, {1024, 64, 1024}},
        {{0, 0, 960}, {1024, 1024, 64}},
    };
    for (const auto& box : boxes) {
        auto shape = std::make_unique<btBoxShape>(box.halfExtents);
        auto proxy = std::make_shared<InvalidPhysicsProxy>();
        fillStaticProxy(*proxy, shape.get(), btTransform(btQuaternion::getIdentity(), box.centre),
                        btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
        m_pPhysics->addProxy(proxy);
        m_borderProxies.push_back(std::move(proxy));
        m_borderShapes.push_back(std::move(shape));
    }
}

void World::removeWorldBorders()
{
    for (const auto& proxy : m_borderProxies) m_pPhysics->removeProxy(proxy);
    m_borderProxies.clear();
    m_borderShapes.clear();
}

void World::cleanUp()
{
    // The bottom sensor stays with the physics world, which removes it when it is destroyed.
    removeWorldBorders();
    m_pTerrainPhysics.reset();
    m_pAssetPhysics.reset();
    m_generators.clear();
}

void World::beginPhysicsStep(float dt)
{
    if (m_pTerrainPhysics) m_pTerrainPhysics->updatePhysics();
    if (m_callbacks.update) m_callbacks.update(dt);
}

void World::onPreTick(std::uint32_t tick)
{
    if (g_vorlixAreaTriggerManager) g_vorlixAreaTriggerManager->prePhysics(m_uWorldId, *m_pPhysics);
    if (m_callbacks.preTick) m_callbacks.preTick(tick);
}

void World::onPostTick(std::uint32_t tick)
{
    if (g_vorlixAreaTriggerManager) g_vorlixAreaTriggerManager->postTick(m_uWorldId);
    if (m_callbacks.postTick) m_callbacks.postTick(tick);
    if (tick == 0 && g_physicsTickState.ticksThisFrame > 1) {
        g_tickDoneBarrier.wait();
        g_tickResumeBarrier.wait();
    }
}

void World::endPhysicsStep(float dt, std::uint32_t ticks)
{
    if (m_callbacks.postUpdate) m_callbacks.postUpdate(dt, ticks);
}

void World::update(float)
{
    if (!m_pTerrainPhysics || m_pTerrainPhysics->isFrozen()) return;
    m_pTerrainPhysics->setObserverPositions(gatherObserverPositions());
    m_pTerrainPhysics->updateAroundObservers();
}

void World::onGameTick()
{
    if (m_pTerrainPhysics) m_pTerrainPhysics->onGameTick();
}

void World::synchronize(float)
{
    if (m_pTerrainPhysics) m_pTerrainPhysics->synchronize();
}
