#include "VorlixCommon/World/World.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Terrain/FlatTerrainGenerator.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "platform/tasks/TaskLayer.h"

Barrier g_tickDoneBarrier(1);
Barrier g_tickResumeBarrier(1);

namespace {

constexpr float kTerrainCellSize = 64.0f;
// Thickness of the ground slab below the surface, in world units.
constexpr float kGroundDepth = 64.0f;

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
    // The worlds go first while every object they hold is still alive; then the objects, then
    // the shapes those objects used.
    m_pPhysics->destroyWorld();
    m_pPhysics.reset();
    m_borderProxies.clear();
    m_borderShapes.clear();
    m_pGround.reset();
    m_pGroundShape.reset();
    m_pGroundTile.reset();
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

    // Resources and creations of the terrain are built only by the server; with the flat ground
    // only the surface is built.
    if (features.surface) createGround();

    // The per-world services hear of the world here, harvestables first, then the renderer's
    // creations, projectiles and area triggers. A terrain rebuilt after cleanUp keeps the
    // renderer's instance, so it is not made twice.
    if (g_vorlixCreationManager != nullptr && g_vorlixCreationManager->findWorld(m_uWorldId) == nullptr)
        g_vorlixCreationManager->addWorld(m_uWorldId);

    if (features.worldBorders) {
        createWorldBorders(kBorderInnerDistance);
        m_pPhysics->createTunnelingGhost();
    }
}

void World::createTerrainGenerators(bool create, std::uint32_t count,
                                    std::vector<std::shared_ptr<terrain::ITerrainGenerator>>& out) const
{
    const bool alpha = m_worldData.terrainType == TerrainType_Alpha;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto generator = std::make_shared<terrain::FlatTerrainGenerator>();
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

void World::createGround()
{
    if (m_pGround || m_generators.empty()) return;
    const float minX = float(m_cellBounds.minX) * kTerrainCellSize, maxX = float(m_cellBounds.maxX + 1) * kTerrainCellSize;
    const float minY = float(m_cellBounds.minY) * kTerrainCellSize, maxY = float(m_cellBounds.maxY + 1) * kTerrainCellSize;
    const float centreX = (minX + maxX) * 0.5f, centreY = (minY + maxY) * 0.5f;
    const float top = m_generators.front()->getHeightInterpolated(centreX, centreY, 0);
    m_pGroundTile = std::make_unique<btBoxShape>(btVector3(kTerrainCellSize * 0.5f, kTerrainCellSize * 0.5f, kGroundDepth * 0.5f));
    m_pGroundShape = std::make_unique<btCompoundShape>();
    for (float y = minY; y < maxY; y += kTerrainCellSize) {
        for (float x = minX; x < maxX; x += kTerrainCellSize) {
            const btVector3 tileCentre(x + kTerrainCellSize * 0.5f - centreX, y + kTerrainCellSize * 0.5f - centreY, 0.0f);
            m_pGroundShape->addChildShape(btTransform(btQuaternion::getIdentity(), tileCentre), m_pGroundTile.get());
        }
    }
    m_pGround = std::make_shared<TerrainSurfacePhysicsProxy>();
    fillStaticProxy(*m_pGround, m_pGroundShape.get(),
                    btTransform(btQuaternion::getIdentity(), btVector3(centreX, centreY, top - kGroundDepth * 0.5f)), 0);
    m_pPhysics->addStaticProxy(m_pGround);
}

void World::removeGround()
{
    if (!m_pGround) return;
    m_pPhysics->removeStaticProxy(m_pGround);
    m_pGround.reset();
    m_pGroundShape.reset();
    m_pGroundTile.reset();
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
    removeGround();
    m_generators.clear();
}

void World::beginPhysicsStep(float dt)
{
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

void World::update(float) {}

void World::synchronize(float) {}
