#include "VorlixCommon/World/World.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"
#include "VorlixCommon/Terrain/StaticAssetPhysics.h"
#include "VorlixCommon/World/FlatTerrainGenerator.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "platform/tasks/TaskLayer.h"

Barrier g_tickDoneBarrier(1);
Barrier g_tickResumeBarrier(1);

namespace {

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
    m_pPhysics->setPreTickCallback(nullptr);
    m_pPhysics->setPostTickCallback(nullptr);
    if (m_pPhysics->m_pWorld == this) m_pPhysics->m_pWorld = nullptr;
    // The cells take their bodies out of the physics while it still exists.
    m_pTerrain.reset();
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
    createTerrainGenerators(createTerrain, generatorCount(), m_generators);

    createGround(features);

    // The per-world services hear of the world here, harvestables first, then the renderer's
    // creations, projectiles and area triggers. A terrain rebuilt after cleanUp keeps the
    // renderer's instance, so it is not made twice.
    if (g_vorlixCreationManager != nullptr && g_vorlixCreationManager->findWorld(m_uWorldId) == nullptr)
        g_vorlixCreationManager->addWorld(m_uWorldId);

    if (features.worldBorders) {
        createWorldBorders(kBorderInnerDistance);
        m_pPhysics->createTunnelingGhost();
    }
    if (features.preloadCenter && m_pTerrain)
        m_pTerrain->loadAreaAndFreeze(terrain::CellRect{kPreloadMin, kPreloadMin, kPreloadMax, kPreloadMax});
}

void World::createTerrainGenerators(bool create, std::uint32_t count,
                                    std::vector<std::shared_ptr<terrain::ITerrainGenerator>>& out) const
{
    const bool alpha = m_worldData.terrainType == TerrainType_Alpha;
    // Every type but the alpha tiles is shaped by its terrain script. Without the script's data
    // folder (a world made outside the game) the ground stays level.
    const std::string& folder = m_worldData.scriptFolder;
    const std::string variable = folder.substr(0, folder.find('/'));
    const bool scripted = !alpha && !m_worldData.scriptFile.empty() && g_vorlixDirectoryManager != nullptr &&
                          !g_vorlixDirectoryManager->getPathVariable(variable).empty();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::shared_ptr<terrain::ITerrainGenerator> generator;
        if (scripted) {
            generator = std::make_shared<terrain::ScriptTerrainGenerator>(folder, m_worldData.scriptFile,
                                                                          m_worldData.scriptArgument);
        } else {
            generator = std::make_shared<terrain::FlatTerrainGenerator>();
        }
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

void World::createGround(const TerrainFeatures& features)
{
    if (m_pTerrain) return;
    // Harvestables and creations are spawned by the server alone; they reach clients as objects.
    const bool server = SharedCore::isServer();
    terrain::TerrainPhysicsSettings settings;
    settings.surface = features.surface;
    settings.assets = features.assets;
    settings.resources = features.resources && server;
    settings.creations = features.creations && server;
    settings.worldId = m_uWorldId;
    settings.minX = m_cellBounds.minX;
    settings.maxX = m_cellBounds.maxX;
    settings.minY = m_cellBounds.minY;
    settings.maxY = m_cellBounds.maxY;
    std::shared_ptr<terrain::StaticAssetPhysics> assets;
    // Like the terrain scripts, the asset database needs the game's data folder.
    if (settings.assets && g_vorlixDirectoryManager && !g_vorlixDirectoryManager->getPathVariable("$GAME_DATA").empty()) {
        assets = std::make_shared<terrain::StaticAssetPhysics>();
        assets->loadAssetDatabase(terrain::StaticAssetPhysics::kDatabasePath);
    }
    m_pTerrain = std::make_shared<terrain::SimplePhysicsTerrain>(settings, m_generators, m_pPhysics.get(), assets);
}

void World::removeGround() { m_pTerrain.reset(); }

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
    removeGround();
    m_generators.clear();
}

void World::beginPhysicsStep(float dt)
{
    if (m_pTerrain) m_pTerrain->updatePhysics();
    if (m_callbacks.update) m_callbacks.update(dt);
}

void World::onPreTick(std::uint32_t tick)
{
    if (m_callbacks.preTick) m_callbacks.preTick(tick);
}

void World::onPostTick(std::uint32_t tick)
{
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

// The cells follow the characters of this world; a client follows only its own user's.
void World::update(float)
{
    if (!m_pTerrain) return;
    std::vector<Vec3f> positions;
    if (g_vorlixGOMBase != nullptr) {
        const bool server = SharedCore::isServer();
        const auto& characters = g_vorlixGOMBase->getCharacterMap();
        for (std::uint32_t i = 0; i < characters.count(); ++i) {
            const std::shared_ptr<Character>& character = characters.valueAt(i);
            if (!character || character->getWorldId() != m_uWorldId) continue;
            if (!server && character->getOwnerId() != Character::s_localUserId) continue;
            const btVector3& p = character->getPosition();
            positions.push_back(Vec3f{p.x(), p.y(), p.z()});
        }
    }
    m_pTerrain->setObserverPositions(std::move(positions));
    m_pTerrain->updateAroundObservers();
}

void World::onGameTick()
{
    if (m_pTerrain) m_pTerrain->onGameTick();
}

void World::synchronize(float)
{
    if (m_pTerrain) m_pTerrain->synchronize();
}

bool World::hasGround() const { return m_pTerrain && m_pTerrain->getSettings().surface; }
