/*
 * Keeps the projectiles of one world and advances them tick by tick. A shot is stamped with a
 * server tick, sent through the channel and added locally; addInstance turns a record into an
 * instance in local ticks, and step sweeps it along its path and passes classified hits to the
 * manager. An instance keeps its start position and velocity, and places on the path are computed
 * from those and the flight time. m_mutex guards the instance and hit lists, and step releases it
 * before hits are processed.
 */
#include "VorlixCommon/Projectiles/ProjectileWorldState.h"

#include <set>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Projectiles/ProjectileSweepCallbacks.h"

namespace {
// Below this squared length a tick's sweep has no length (the assertion below reports it).
constexpr float kFuzzyZero = 1.4210855e-14f;

// The tick difference a - b as a signed number, so that comparisons survive the counter wrapping.
std::int32_t tickDelta(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }
}  // namespace

ProjectileWorldState::ProjectileWorldState(ProjectileManager& manager, std::uint16_t worldId, PhysicsBase* physics)
    : m_manager(manager), m_physics(physics), m_worldId(worldId)
{
    m_instances.reserve(kReservedInstances);
}

// The shot is added locally at once, without waiting for an answer from the server. For a shape
// owner the positions and the velocity are still in the shape's frame here; simulate converts them
// at the first tick of flight.
void ProjectileWorldState::fire(std::uint32_t id, std::uint16_t definitionIndex, std::uint8_t ownerKind,
                                std::uint32_t ownerId, const btVector3& position, const btVector3& velocity,
                                const btVector3& remoteVisualStart, const btVector3& localVisualStart,
                                std::int32_t tickOffset)
{
    const bool server = SharedCore::isServer();
    std::uint32_t tick = server ? g_physicsTickState.tickNumber : m_manager.estimateServerTick();
    // The cast lets a negative offset wrap into a subtraction: tick 1000 with offset -2 gives 998.
    tick += static_cast<std::uint32_t>(tickOffset);

    ProjectileNetRecord record;
    record.definitionIndex = definitionIndex;
    record.ownerKind = ownerKind;
    record.ownerId = ownerId;
    record.position = position;
    record.velocity = velocity;
    record.visualStart = remoteVisualStart;
    record.tick = tick;

    if (ProjectileChannel* channel = m_manager.channel()) {
        const auto bytes = record.toBytes();
        // A client sends id 0, since ids are given out by the server.
        ProjectileBlob blob{server ? id : 0u, m_worldId, m_manager.services().localUserId(),
                            std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
        if (server) {
            channel->setData(blob, ProjectileChannel::kFlagsServerFired);
        } else {
            channel->sendToServer(blob);
        }
    }
    // The firing process draws its shot from its own visual start, everyone else from the remote one.
    record.visualStart = localVisualStart;
    addInstance(record);
}

void ProjectileWorldState::addInstance(const ProjectileNetRecord& record)
{
    // Records carry server ticks while step counts in local ones, so a client converts before
    // storing.
    const std::uint32_t spawnTick = SharedCore::isServer() ? record.tick : m_manager.serverTickToLocal(record.tick);
    std::lock_guard lock(m_mutex);
    // At the limit the new projectile is dropped and those in flight stay.
    if (m_instances.size() >= kMaxInstances) return;
    ProjectileInstance instance;
    instance.definitionIndex = record.definitionIndex;
    instance.ownerKind = record.ownerKind;
    instance.ownerId = record.ownerId;
    instance.position = record.position;
    instance.velocity = record.velocity;
    instance.visualStart = record.visualStart;
    instance.spawnTick = spawnTick;
    // Equal ticks mean that nothing has been swept yet, so simulate begins at the start of the
    // path even when the record arrives late.
    instance.lastTick = spawnTick;
    instance.lastRenderPosition = record.visualStart;
    m_instances.push_back(instance);
}

void ProjectileWorldState::step(std::uint32_t tickIndex)
{
    // tickNumber already counts all ticks of this frame: at 100 with 3 ticks, the indices 0, 1 and
    // 2 give 98, 99 and 100.
    const std::uint32_t targetTick = g_physicsTickState.tickNumber - g_physicsTickState.ticksThisFrame + tickIndex + 1;
    std::vector<ProjectileInstance> hits;
    {
        std::lock_guard lock(m_mutex);
        // Walking backwards means that erase shifts only entries already visited.
        for (std::size_t i = m_instances.size(); i-- > 0;) {
            ProjectileInstance& instance = m_instances[i];
            // An instance that hit stays listed until the next step removes it here. The signed
            // difference keeps the age right when the counter wraps: target 3 and spawn 0xFFFFFFFE
            // give 5.
            if (instance.hasHit || tickDelta(targetTick, instance.spawnTick) > static_cast<std::int32_t>(kLifeTicks)) {
                m_instances.erase(m_instances.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A spawn tick that is not yet past, as a positive tickOffset can give, leaves the
            // instance waiting in the list.
            if (tickDelta(targetTick, instance.spawnTick) <= 0) continue;
            simulate(instance, targetTick);
            instance.lastTick = targetTick;
        }
        // Taking the whole list leaves m_hits empty, so each hit is processed once.
        hits.swap(m_hits);
    }
    // Outside the lock: a hit may fire scripts' callbacks that fire again into this world.
    for (const ProjectileInstance& hit : hits) m_manager.processHit(hit);
}

// Sweeps the path in segments of one tick from lastTick to targetTick and stops at the first hit.
// A late record catches up in one call: spawned at 95 with target 100, it sweeps five segments, n
// = 95 to 99. The caller must hold m_mutex, because hits are appended to m_hits here.
bool ProjectileWorldState::simulate(ProjectileInstance& instance, std::uint32_t targetTick)
{
    btCollisionWorld* collisionWorld = m_physics ? m_physics->getTickRaycastWorld() : nullptr;
    for (std::uint32_t n = instance.lastTick; tickDelta(targetTick, n) > 0; ++n) {
        // True for the first segment only, as step moves lastTick past spawnTick afterwards.
        // Converting again would apply the frame twice.
        if (instance.ownerKind == ProjectileOwnerKind_Shape && n == instance.spawnTick) placeInShapeFrame(instance);
        const btVector3 from = projectilePathPosition(instance.position, instance.velocity, projectileFlightTime(instance, n));
        const btVector3 to = projectilePathPosition(instance.position, instance.velocity, projectileFlightTime(instance, n + 1));
        if ((to - from).length2() < kFuzzyZero) {
            ::assertFailed("!( vToPos - vFromPos ).fuzzyZero()", ::logSourceName(__FILE__), __LINE__);
        }
        // Without a raycast world the projectile meets nothing and flies until its lifetime ends.
        if (!collisionWorld) continue;

        const float radius = m_manager.getDefinitionByIndex(instance.definitionIndex).radius;
        btSphereShape sphere(radius);
        const btTransform fromTransform(btQuaternion::getIdentity(), from);
        const btTransform toTransform(btQuaternion::getIdentity(), to);

        // Declared before the callback, which keeps a pointer to it, so that the set is destroyed
        // last.
        std::set<const btCollisionObject*> ignoreSet;
        std::unique_ptr<ProjectileConvexResultCallback> callback;
        GOMBase* registry = g_vorlixGOMBase;
        if (instance.ownerKind == ProjectileOwnerKind_Player) {
            const btCollisionObject* rayObject = nullptr;
            if (m_manager.services().findCharacter(static_cast<std::int32_t>(instance.ownerId), rayObject)) {
                ignoreSet.insert(rayObject);
                callback = std::make_unique<ProjectileConvexResultCallbackWithIgnoreSet>(&ignoreSet);
            }
        } else if (instance.ownerKind == ProjectileOwnerKind_Shape && registry) {
            if (auto shape = registry->getChildShape(static_cast<std::int32_t>(instance.ownerId))) {
                const auto parent = shape->getParentBody();
                const std::int32_t bodyId = parent ? parent->getId() : -1;
                const auto proxy = m_physics->getBodyPhysics(static_cast<std::uint32_t>(bodyId));
                // The owner is looked up anew for each segment, so a changed child index or parent
                // body is followed.
                callback = std::make_unique<ProjectileIgnoreShapeConvexResultCallback>(
                    proxy ? proxy->getTickQueryObject() : nullptr, shape->getCurrentIdx());
            }
        }
        // When the owner cannot be found, the plain callback still finds solid hits, but the
        // sensors it passes are not triggered.
        const bool ownerKnown = callback != nullptr;
        if (!callback) callback = std::make_unique<ProjectileConvexResultCallback>();

        collisionWorld->convexSweepTest(&sphere, fromTransform, toTransform, *callback, 0.0f);

        if (ownerKnown && registry) {
            for (VisionPhysicsProxy* vision : callback->visionProxies) {
                auto controller = registry->getController(vision->m_controllerId);
                if (auto* sensor = dynamic_cast<SensorController*>(controller.get())) sensor->triggerFromProjectile();
            }
        }

        // Sensors and the ignored owner do not lower the fraction, so a value below 1 means a
        // solid hit.
        if (callback->m_closestHitFraction < 1.0f) {
            instance.hasHit = true;
            // Whole ticks flown plus the hit's share of this one, at 0.025 seconds a tick: halfway
            // through the fifth segment gives (4 + 0.5) * 0.025 = 0.1125.
            instance.hitTime = (static_cast<float>(n - instance.spawnTick) + callback->m_closestHitFraction) * 0.025f;
            instance.hitPoint = callback->m_hitPointWorld;
            instance.hitNormal = callback->m_hitNormalWorld;
            classifyHit(instance, *callback);
            // A hit that could not be classified still ends the flight through hasHit, but never
            // reaches processHit.
            if (instance.hitKind != ProjectileHitKind_None) m_hits.push_back(instance);
            return true;
        }
    }
    return false;
}

void ProjectileWorldState::placeInShapeFrame(ProjectileInstance& instance) const
{
    GOMBase* registry = g_vorlixGOMBase;
    if (!registry) return;
    auto shape = registry->getChildShape(static_cast<std::int32_t>(instance.ownerId));
    if (!shape) return;
    auto parent = shape->getParentBody();
    auto body = parent ? registry->getBody(parent->getId()) : nullptr;
    if (!body) return;
    auto physics = getWorldPhysics(body->getWorldId());
    auto proxy = physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(body->getId())) : nullptr;
    if (!proxy) return;
    // Applied right to left: from the shape to its body, then from the body to the world, with the
    // pose the proxy reports at this moment.
    const btTransform frame = proxy->getTickWorldTransform() * shape->getLocalTransform();
    instance.position = frame(instance.position);
    instance.visualStart = frame(instance.visualStart);
    // A velocity has no place, so only the rotation applies. With a frame at (10, 0, 0) turned 90
    // degrees about z, position (1, 0, 0) becomes (10, 1, 0) and velocity (5, 0, 0) becomes (0, 5,
    // 0).
    instance.velocity = frame.getBasis() * instance.velocity;
}

// hitKind tells what hitTarget points to and must be read first: the child shape for a body, the
// physics proxy for a character or terrain asset, null for the terrain surface. An object without
// a proxy, or with one of another type, leaves both fields unchanged.
void ProjectileWorldState::classifyHit(ProjectileInstance& instance, const ProjectileConvexResultCallback& callback) const
{
    PhysicsProxy* proxy = PhysicsProxy::fromObject(callback.m_hitCollisionObject);
    if (!proxy) return;
    switch (proxy->getProxyType()) {
    case PhysicsProxyType::Body: {
        if (callback.hitShapeIndex < 0) {
            ::assertFailed("hit.iShapeIndex >= 0", ::logSourceName(__FILE__), __LINE__);
            return;
        }
        GOMBase* registry = g_vorlixGOMBase;
        auto body = registry ? registry->getBody(static_cast<BodyPhysicsProxy*>(proxy)->m_bodyId) : nullptr;
        auto shape = body ? body->getShape(callback.hitShapeIndex) : nullptr;
        // A body or shape that is no longer registered leaves the hit unclassified.
        if (shape) {
            instance.hitKind = ProjectileHitKind_Shape;
            instance.hitTarget = shape.get();
        }
        return;
    }
    case PhysicsProxyType::Character:
        instance.hitKind = ProjectileHitKind_Character;
        instance.hitTarget = proxy;
        return;
    case PhysicsProxyType::TerrainAsset:
        instance.hitKind = ProjectileHitKind_TerrainAsset;
        instance.hitTarget = proxy;
        return;
    case PhysicsProxyType::TerrainSurface:
        instance.hitKind = ProjectileHitKind_TerrainSurface;
        instance.hitTarget = nullptr;
        return;
    default:
        return;
    }
}

std::size_t ProjectileWorldState::getInstanceCount() const
{
    std::lock_guard lock(m_mutex);
    return m_instances.size();
}

// Returns a copy made under the lock, so the caller can walk it while step changes the list.
std::vector<ProjectileInstance> ProjectileWorldState::copyInstances() const
{
    std::lock_guard lock(m_mutex);
    return m_instances;
}

// Besides emptying both lists and giving back their memory, this drops the physics pointer, so an
// instance added afterwards is simulated without collision sweeps.
void ProjectileWorldState::clear()
{
    std::lock_guard lock(m_mutex);
    m_instances.clear();
    m_instances.shrink_to_fit();
    m_hits.clear();
    m_hits.shrink_to_fit();
    m_physics = nullptr;
}
