/*
 * Steps a Bullet dynamics world in whole ticks and keeps two collision worlds for ray queries in
 * line with it. execute runs the owner's pre-pass, the ticks, the rescue of fallen objects, the
 * queued forces and then the owner's post-pass; updateInterpolation later moves the query objects.
 * Bodies sit in a dense array with a map from id to position, and weak lists name the ones a later
 * pass must still look at. Call initWorld before adding anything that has query objects, since the
 * ray worlds are used without a null check.
 */
#include "VorlixCommon/Physics/PhysicsBase.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Physics/ContactAddedCallback.h"
#include "VorlixCommon/Physics/MyCollisionDispatcher.h"
#include "VorlixCommon/Physics/MyConstraintSolverPool.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/ParallelRange.h"
#include "VorlixCommon/Physics/PartnerPairCache.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "platform/tasks/TaskLayer.h"

// stepTicks takes its tick count from here and updateInterpolation its times, so both must see the
// same frame's values.
PhysicsTickState g_physicsTickState;
// While this is null, creations that fall through the ground are not lifted back.
PhysicsObjectDirectory* g_physicsObjectDirectory = nullptr;
// While this is empty, getWorldPhysics returns null for any id.
std::function<std::shared_ptr<PhysicsBase>(std::uint16_t)> g_worldPhysicsLookup;

std::shared_ptr<PhysicsBase> getWorldPhysics(std::uint16_t worldId)
{
    return g_worldPhysicsLookup ? g_worldPhysicsLookup(worldId) : nullptr;
}

namespace {

// Height at which the rescue sweeps start. The character sweep also ends at its negative, so it
// covers z from 512 down to -512.
constexpr float kTunnelingSweepTop = 512.0f;

// Wraps a new expression, so the count rises only once the constructor has returned. Each pointer
// made this way has to go through deleteCounted, or the two counters drift apart.
template <typename T>
T* counted(T* object)
{
    countAllocation();
    return object;
}

// A null pointer returns before the counter is touched, so running destroyWorld twice counts each
// object once.
template <typename T>
void deleteCounted(T*& object)
{
    if (!object) return;
    delete object;
    object = nullptr;
    countDeallocation();
}

// Deleting null does nothing, and the pointer is null afterwards, so this may run again on the
// same member.
template <typename T>
void deletePlain(T*& object)
{
    delete object;
    object = nullptr;
}

// Boxes that only share a face count as overlapping: one ending at x = 1 and one starting at x = 1
// pass the test.
bool boxesOverlap(const btVector3& minA, const btVector3& maxA, const btVector3& minB, const btVector3& maxB)
{
    return minA.x() <= maxB.x() && maxA.x() >= minB.x() && minA.y() <= maxB.y() && maxA.y() >= minB.y() && minA.z() <= maxB.z() &&
           maxA.z() >= minB.z();
}

bool isStaticOrKinematic(const btRigidBody& body)
{
    return body.isStaticOrKinematicObject();
}

}  // namespace

// The library's tick callbacks are plain functions; they find this object through the world's
// user pointer.
struct PhysicsBaseTickHooks {
    // Runs inside stepSimulation, once for each internal step. m_currentSubTick was set just
    // before that call, so the callback receives the index of the tick within the frame, starting
    // at 0.
    static void pre(btDynamicsWorld* world, btScalar)
    {
        auto* self = static_cast<PhysicsBase*>(world->getWorldUserInfo());
        if (self->m_preTickCallback) self->m_preTickCallback(self->m_currentSubTick);
    }
    static void post(btDynamicsWorld* world, btScalar)
    {
        auto* self = static_cast<PhysicsBase*>(world->getWorldUserInfo());
        if (self->m_postTickCallback) self->m_postTickCallback(self->m_currentSubTick);
    }
};

// Sizes of zero or less select the defaults, and the chunk is capped at the pool size: a pool of
// 1000 with a chunk of 4000 gives a chunk of 1000. The second initializer reads m_contactPoolSize,
// so the class must declare that member ahead of m_contactPoolChunk.
PhysicsBase::PhysicsBase(std::int32_t contactPoolSize, std::int32_t contactPoolChunk)
    : m_contactPoolSize(contactPoolSize > 0 ? contactPoolSize : kContactPoolSize),
      m_contactPoolChunk(std::min(m_contactPoolSize, contactPoolChunk > 0 ? contactPoolChunk : kContactPoolChunk))
{
    // Done only when no other PhysicsBase is alive, so a mode that a test sets later lasts until
    // the last object is gone and a new one is made.
    if (g_physicsBaseCount == 0) g_physicsTaskApi = kPhysicsTaskApiParallel;
    ++g_physicsBaseCount;
}

PhysicsBase::~PhysicsBase()
{
    // Bullet objects left by an owner that never called destroyWorld are released here rather
    // than leaked; proxies (and their objects) outlive the worlds that referenced them.
    if (m_pDynamicsWorld || m_pTickRaycastWorld) destroyWorld();
    // Other holders may keep a proxy alive after this object; its owner pointer must not outlast
    // what it points to.
    for (const std::shared_ptr<BodyPhysicsProxy>& proxy : m_bodyProxies) {
        if (proxy->m_owner == this) proxy->m_owner = nullptr;
    }
    // Proxies outlive this: none may take a later physics at this address for the one that
    // listed it.
    const auto unlist = [this](ProxyList& list, PhysicsBase* BodyPhysicsProxy::*listed) {
        // The member pointer picks which of the three marks belongs to the list. A mark that names
        // another physics stays, because that one still has the proxy in its own list.
        for (const std::weak_ptr<BodyPhysicsProxy>& entry : list) {
            if (const std::shared_ptr<BodyPhysicsProxy> proxy = entry.lock(); proxy && (*proxy).*listed == this) (*proxy).*listed = nullptr;
        }
    };
    unlist(m_unshownProxies, &BodyPhysicsProxy::m_listedUnshown);
    unlist(m_unpulledProxies, &BodyPhysicsProxy::m_listedUnpulled);
    unlist(m_fixedProxies, &BodyPhysicsProxy::m_listedFixed);
    --g_physicsBaseCount;
}

// Builds from the bottom up, since each constructor takes pointers to the objects made before it;
// destroyWorld takes them down from the world outwards. The members are overwritten
// unconditionally, so a second call has to follow destroyWorld.
void PhysicsBase::initWorld()
{
    // One solver per processor, and at least one even if the processor count comes back as 0.
    const std::int32_t solverCount = std::max<std::int32_t>(1, static_cast<std::int32_t>(platform::tasks::processorCount()));

    btDefaultCollisionConstructionInfo info;
    // With null here the configuration allocates and owns its pools, using the two sizes set
    // below.
    info.m_persistentManifoldPool = nullptr;
    info.m_collisionAlgorithmPool = nullptr;
    info.m_defaultMaxPersistentManifoldPoolSize = m_contactPoolChunk;
    info.m_defaultMaxCollisionAlgorithmPoolSize = m_contactPoolChunk;
    // Zero adds no demand of its own: the library then sizes a pool element by the largest of its
    // built-in algorithms.
    info.m_customCollisionAlgorithmMaxElementSize = 0;
    info.m_useEpaPenetrationAlgorithm = 1;
    m_pCollisionConfiguration = new btDefaultCollisionConfiguration(info);

    m_pDispatcher = new MyCollisionDispatcher(m_pCollisionConfiguration);
    // Exactly this flag: the pools never grow (the parallel narrow phase never allocates from a
    // shared growing pool), and the relative breaking threshold is off.
    m_pDispatcher->setDispatcherFlags(btCollisionDispatcher::CD_DISABLE_CONTACTPOOL_DYNAMIC_ALLOCATION);
    m_pDispatcher->setContactPoolSize(m_contactPoolSize);
    // A broadphase that is handed a pair cache does not delete it, so destroyWorld frees this one
    // separately, after the broadphase.
    m_pPairCache = new PartnerPairCache();
    m_pBroadphase = new btDbvtBroadphase(m_pPairCache);
    m_pSolver = new MyConstraintSolverPool(solverCount);
    m_pDynamicsWorld = new MyDiscreteDynamicsWorld(m_pDispatcher, m_pBroadphase, m_pSolver, m_pCollisionConfiguration);
    m_pDynamicsWorld->setGravity(btVector3(0, 0, -10));

    // The last argument chooses the slot, true for before the step and false for after it. Each
    // call also stores its second argument as the world's user pointer, which the hooks cast back
    // to PhysicsBase, so both calls must pass this.
    m_pDynamicsWorld->setInternalTickCallback(&PhysicsBaseTickHooks::pre, this, true);
    m_pDynamicsWorld->setInternalTickCallback(&PhysicsBaseTickHooks::post, this, false);
    m_pDynamicsWorld->setWorldUserInfo(this);

    btContactSolverInfo& solverInfo = m_pDynamicsWorld->getSolverInfo();
    solverInfo.m_numIterations = 10;
    solverInfo.m_erp = 0.5f;
    solverInfo.m_erp2 = 0.8f;
    // A body resting on a face has more contact rows than it has directions to move in, and a
    // creation whose joints close loops over the ground has more still: with no give at all the
    // direct solver's matrix is singular, its pivoting fails on about every other step and the
    // step falls back to the iterative solve, whose different impulses shook parked vehicles by
    // 0.1-0.3 m/s. This little give (4e-4 on each diagonal entry at 40 steps a second) keeps the
    // matrix definite and every step on the direct solve; nothing visibly softens.
    solverInfo.m_globalCfm = 1e-5f;
    // With split impulse off, penetration is corrected through the bodies' real velocities rather
    // than through separate push velocities.
    solverInfo.m_splitImpulse = 0;
    // Assigned rather than or-ed in, so the warm-starting flag that the library sets by default is
    // cleared.
    solverInfo.m_solverMode = SOLVER_SIMD;
    // In the library, islands are gathered into one solver call until they reach this size; at 1
    // nothing is gathered.
    solverInfo.m_minimumSolverBatchSize = 1;

    // Ghost objects learn their overlaps through this callback. Without it the tunnelling ghost's
    // own pair cache would stay empty and rescueTunneledObjects would find nothing.
    m_pGhostPairCallback = new btGhostPairCallback();
    m_pBroadphase->getOverlappingPairCache()->setInternalGhostPairCallback(m_pGhostPairCallback);

    // This is a global of the library, so it applies to all Bullet worlds in the process, not just
    // this one.
    gContactAddedCallback = &contactAddedCallback;

    // The two ray worlds are only queried, never stepped here. A null pair cache lets objects be
    // added and moved in them without the cost of recording overlaps, while the broadphase tree
    // still serves the rays.
    m_pTickRaycastConfiguration = counted(new btDefaultCollisionConfiguration());
    m_pTickRaycastPairs = counted(new btNullPairCache());
    m_pTickRaycastBroadphase = counted(new btDbvtBroadphase(m_pTickRaycastPairs));
    m_pTickRaycastDispatcher = counted(new btCollisionDispatcher(m_pTickRaycastConfiguration));
    m_pTickRaycastWorld = counted(new btCollisionWorld(m_pTickRaycastDispatcher, m_pTickRaycastBroadphase, m_pTickRaycastConfiguration));
    m_pInterpolatedRaycastConfiguration = counted(new btDefaultCollisionConfiguration());
    m_pInterpolatedRaycastPairs = counted(new btNullPairCache());
    m_pInterpolatedRaycastBroadphase = counted(new btDbvtBroadphase(m_pInterpolatedRaycastPairs));
    m_pInterpolatedRaycastDispatcher = counted(new btCollisionDispatcher(m_pInterpolatedRaycastConfiguration));
    m_pInterpolatedRaycastWorld = counted(new btCollisionWorld(m_pInterpolatedRaycastDispatcher, m_pInterpolatedRaycastBroadphase,
                                                               m_pInterpolatedRaycastConfiguration));
}

// Objects still in a world are not freed here, but the world's destructor visits them to release
// their broadphase handles. Bodies and query objects must therefore be alive when this runs. The
// pointers end up null, so a second call does nothing.
void PhysicsBase::destroyWorld()
{
    if (m_pTunnelingGhost) {
        // The ghost leaves the world before its memory goes. The library does not own shapes, so
        // the box from createTunnelingGhost is deleted by hand, while the ghost can still be asked
        // for it.
        if (m_pDynamicsWorld) m_pDynamicsWorld->removeCollisionObject(m_pTunnelingGhost);
        delete m_pTunnelingGhost->getCollisionShape();
        deletePlain(m_pTunnelingGhost);
    }
    // First among the dynamics objects, because its destructor still calls the broadphase and the
    // dispatcher.
    deletePlain(m_pDynamicsWorld);
    deletePlain(m_pSolver);
    deletePlain(m_pBroadphase);
    deletePlain(m_pPairCache);
    deletePlain(m_pGhostPairCallback);
    deletePlain(m_pDispatcher);
    deletePlain(m_pCollisionConfiguration);
    deleteCounted(m_pTickRaycastWorld);
    deleteCounted(m_pTickRaycastDispatcher);
    deleteCounted(m_pTickRaycastBroadphase);
    deleteCounted(m_pTickRaycastPairs);
    deleteCounted(m_pTickRaycastConfiguration);
    deleteCounted(m_pInterpolatedRaycastWorld);
    deleteCounted(m_pInterpolatedRaycastDispatcher);
    deleteCounted(m_pInterpolatedRaycastBroadphase);
    deleteCounted(m_pInterpolatedRaycastPairs);
    deleteCounted(m_pInterpolatedRaycastConfiguration);
}

// Places a large sensor box under the world, which rescueTunneledObjects reads after the ticks. It
// needs initWorld first; without a dynamics world, or when the ghost already exists, it does
// nothing.
void PhysicsBase::createTunnelingGhost()
{
    if (m_pTunnelingGhost || !m_pDynamicsWorld) return;
    m_pTunnelingGhost = new btPairCachingGhostObject();
    // These are half extents. Centred at z = -160 with a half height of 64, the box covers z from
    // -224 to -96, and x and y from -1024 to 1024.
    m_pTunnelingGhost->setCollisionShape(new btBoxShape(btVector3(1024, 1024, 64)));
    // Contacts with the box are still generated, which the rescue depends on, but they push
    // nothing.
    m_pTunnelingGhost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
    m_pTunnelingGhost->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -160)));
    // The mask leaves out the static group, so objects of that group form no pairs with the box.
    m_pDynamicsWorld->addCollisionObject(m_pTunnelingGhost, btBroadphaseProxy::StaticFilter, ~btBroadphaseProxy::StaticFilter);
}

// dt goes to the two owner hooks only. How many ticks run is decided by g_physicsTickState, and
// the post-pass is told that number.
void PhysicsBase::execute(float dt)
{
    VORLIX_ASSERT(m_pWorld);
    if (m_pWorld) m_pWorld->prePhysicsUpdate(dt);
    const std::uint32_t ticks = stepTicks();
    if (m_pWorld) m_pWorld->postPhysicsUpdate(dt, ticks);
}

// Runs the frame's ticks and then applies what was queued. With 0 ticks the queues are still
// emptied. The return value is the requested count, even when there is no dynamics world to step.
std::uint32_t PhysicsBase::stepTicks()
{
    const std::uint32_t ticks = g_physicsTickState.ticksThisFrame;
    if (m_pDynamicsWorld) {
        for (std::uint32_t i = 0; i < ticks; ++i) {
            // The tick hooks read this during the call below, so it has to be set first.
            m_currentSubTick = i;
            // With no sub-steps the library takes exactly one internal step of the given length.
            m_pDynamicsWorld->stepSimulation(kPhysicsTickSeconds, 0, 1.0f / 60.0f);
            // A body the step moved may be asleep again by the end of the frame's ticks (its
            // island can sleep in the next one): the passes after the ticks must look at it.
            for (btCollisionObject* object : m_pDynamicsWorld->getLastAwakeIslandBodies()) {
                // An awake object need not belong to a body proxy; the type check guards the cast.
                PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
                if (proxy && proxy->getProxyType() == PhysicsProxyType::Body) static_cast<BodyPhysicsProxy*>(proxy)->noteWritten();
            }
        }
        // The rescue comes first because it may teleport a character, and the query objects then
        // copy the place where the character ended up. Both run once a frame, on the poses after
        // the last tick.
        if (ticks > 0) {
            rescueTunneledObjects();
            placeCharacterQueryObjects();
        }
    }

    // Forces are applied after the ticks, so they first move a body in the next tick that runs. An
    // impulse queued before a frame of two ticks changes the velocity after both of them.
    std::vector<ForceRequest> impulses, torques;
    std::vector<float> gravities;
    {
        // The lock covers only the moves out of the queues. Threads that push wait briefly, and
        // applying a request does not happen under the mutex.
        std::lock_guard<std::mutex> guard(m_queueMutex);
        while (!m_impulseQueue.empty()) impulses.push_back(m_impulseQueue.pop());
        while (!m_torqueQueue.empty()) torques.push_back(m_torqueQueue.pop());
        while (!m_gravityQueue.empty()) gravities.push_back(m_gravityQueue.pop());
    }
    // All impulses go before all torques, whatever order they were pushed in; within one queue the
    // order of pushing is kept.
    for (const ForceRequest& request : impulses) applyForce(request, false);
    for (const ForceRequest& request : torques) applyForce(request, true);
    if (m_pDynamicsWorld) {
        // With several requests in one frame the last one stands. Without a dynamics world they
        // are dropped, having already left the queue.
        for (float g : gravities) m_pDynamicsWorld->setGravity(btVector3(0, 0, -g));
    }
    return ticks;
}

// The three push methods share one mutex with the drain in stepTicks, so they may be called from
// other threads. Nothing changes until that drain, and the body is looked up by id only then.
void PhysicsBase::pushImpulse(const ForceRequest& request)
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    m_impulseQueue.push(request);
}

void PhysicsBase::pushTorque(const ForceRequest& request)
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    m_torqueQueue.push(request);
}

// The value is a strength, not a z component: 10 becomes the vector (0, 0, -10), and a negative
// value pulls upwards.
void PhysicsBase::pushGravity(float magnitude)
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    m_gravityQueue.push(magnitude);
}

// Undoes the sign change of pushGravity, so a world pulled by (0, 0, -10) reports 10. A value
// still in the queue does not show yet.
float PhysicsBase::getGravity() const
{
    return m_pDynamicsWorld ? -m_pDynamicsWorld->getGravity().z() : 0.0f;
}

// Called by stepTicks for each drained request. The request holds an id rather than a pointer, so
// a body removed in the meantime is skipped.
void PhysicsBase::applyForce(const ForceRequest& request, bool torque)
{
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyPhysics(static_cast<std::uint32_t>(request.bodyId));
    if (!proxy || !proxy->getRigidBody()) return;  // the body may have gone since
    btRigidBody* rb = proxy->getRigidBody();
    const btTransform& rbTransform = rb->getWorldTransform();
    if (!torque) {
        if (request.isWorldSpace) {
            rb->applyImpulse(request.vector, request.point);
        } else {
            // The chain runs from the request's frame through the proxy's offset to the body and
            // then the world. The direction is only rotated; the point becomes a world position,
            // from which the body's origin is taken because applyImpulse wants an offset. With no
            // rotation, a body at (10, 0, 0), a zero offset and a point of (1, 0, 0), the position
            // is (11, 0, 0) and the offset (1, 0, 0).
            const btTransform frame = rbTransform * proxy->m_localOffset * request.localFrame;
            rb->applyImpulse(frame.getBasis() * request.vector, frame * request.point - rbTransform.getOrigin());
        }
    } else {
        if (request.isWorldSpace) {
            rb->applyTorqueImpulse(request.vector);
        } else {
            // A torque has no point of application, so only the rotations of the same chain are
            // used.
            rb->applyTorqueImpulse(rbTransform.getBasis() * proxy->m_localOffset.getBasis() * request.localFrame.getBasis() * request.vector);
        }
    }
    // An impulse does not wake a sleeping body by itself. Passing false leaves static and
    // kinematic bodies as they are.
    rb->activate(false);
    proxy->noteWritten();
}

// Drops entries whose proxy is gone, belongs elsewhere or is settled, and returns strong pointers
// to the rest. The result is the shared m_passProxies, so a caller must finish with it before the
// next call, and clears it afterwards so that removed proxies are not kept alive.
template <typename Settled>
std::vector<std::shared_ptr<BodyPhysicsProxy>>& PhysicsBase::pruneList(ProxyList& list, PhysicsBase* BodyPhysicsProxy::*listed, Settled settled)
{
    m_passProxies.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::shared_ptr<BodyPhysicsProxy> proxy = list[i].lock();
        if (!proxy) continue;
        if (proxy->m_owner != this || settled(*proxy)) {
            // Clearing the mark lets the proxy be listed again later. A mark naming another
            // physics is that one's to clear.
            if ((*proxy).*listed == this) (*proxy).*listed = nullptr;
            continue;
        }
        // Compacts in place and keeps the order. With A, B, C and B settled, C moves from index 2
        // to 1 and the list shrinks to two. kept does not pass i, so no unread entry is
        // overwritten.
        list[kept++] = list[i];
        m_passProxies.push_back(std::move(proxy));
    }
    list.resize(kept);
    return m_passProxies;
}

// Brings the query objects in the two ray worlds up to the frame's time. Fixed bodies are looked
// at in each pass and skipped if at rest; dynamic ones come from a list that shrinks as they fall
// asleep.
void PhysicsBase::updateInterpolation()
{
    const PhysicsTickState& time = g_physicsTickState;
    // Limits the time after a stall: 0.2 seconds since the last tick is treated as 0.05.
    const float since = std::min(time.timeSinceTick, 0.05f);
    const auto update = [&](BodyPhysicsProxy& proxy) {
        proxy.updateTransforms(time.tickNumber, time.ticksThisFrame, since, static_cast<float>(time.frameDeltaTime));
        // A body at rest leaves its query objects where their boxes were made: only the moved
        // ones are boxed again.
        btCollisionObject* tick = proxy.getTickQueryObject();
        // Checked after updateTransforms, which may have moved the object. One that is not in the
        // ray world has no broadphase handle, and so no box to update.
        if (tick && tick->getBroadphaseHandle() && proxy.m_tickBoxFrom.moved(*tick)) m_pTickRaycastWorld->updateSingleAabb(tick);
        btCollisionObject* shown = proxy.getInterpolatedQueryObject();
        if (shown && shown->getBroadphaseHandle() && proxy.m_interpolatedBoxFrom.moved(*shown)) {
            m_pInterpolatedRaycastWorld->updateSingleAabb(shown);
        }
    };
    // A sleeping body that nothing moved keeps its query objects and their boxes.
    for (const std::shared_ptr<BodyPhysicsProxy>& proxy :
         pruneList(m_fixedProxies, &BodyPhysicsProxy::m_listedFixed, [](const BodyPhysicsProxy&) { return false; })) {
        // The predicate above is constantly false, so a fixed proxy leaves this list only when it
        // dies or changes owner.
        if (!proxy->restsAsUpdated()) update(*proxy);
    }
    // A dynamic one is known to be unmoved from its sleep: one that slept at its last update
    // with nothing placing it since leaves the list, and comes back when it wakes or is placed.
    listAwakeProxies(m_unshownProxies, &BodyPhysicsProxy::m_listedUnshown, false);
    for (const std::shared_ptr<BodyPhysicsProxy>& proxy :
         pruneList(m_unshownProxies, &BodyPhysicsProxy::m_listedUnshown, [](const BodyPhysicsProxy& p) { return p.sleepsAsUpdated(); })) {
        update(*proxy);
    }
    // The strong pointers are released now; otherwise a body removed after this pass would live on
    // until the next one.
    m_passProxies.clear();
}

// Replaces the contents of bodyIds with the dynamic bodies whose state is still to be read. The
// woken ones are listed first, so that a body which left the list asleep is back in this same
// call.
void PhysicsBase::collectBodiesToPull(std::vector<std::int32_t>& bodyIds)
{
    bodyIds.clear();
    listAwakeProxies(m_unpulledProxies, &BodyPhysicsProxy::m_listedUnpulled, true);
    const auto settled = [](const BodyPhysicsProxy& proxy) {
        const btRigidBody* rb = proxy.getRigidBody();
        // Both conditions are needed: a body that has just fallen asleep without the mark is
        // returned again, and so is a marked one that is awake. A proxy without a rigid body stays
        // listed.
        return proxy.m_pulledAsleep && rb && rb->getActivationState() == ISLAND_SLEEPING;
    };
    for (const std::shared_ptr<BodyPhysicsProxy>& proxy : pruneList(m_unpulledProxies, &BodyPhysicsProxy::m_listedUnpulled, settled)) {
        bodyIds.push_back(proxy->m_bodyId);
    }
    m_passProxies.clear();
}

// Adds dynamic bodies that are awake to one of the two lists. The member pointer must be the mark
// that belongs to that list, since it is what keeps a body from being entered twice.
void PhysicsBase::listAwakeProxies(ProxyList& list, PhysicsBase* BodyPhysicsProxy::*listed, bool pull)
{
    if (!m_pDynamicsWorld) return;
    // A body that wakes leaves its rest in the world first.
    m_pDynamicsWorld->listUnrestingBodies(m_unrestingBodies);
    for (const btRigidBody* rb : m_unrestingBodies) {
        // The two tests differ for a body whose simulation is disabled: it is not active, yet it
        // is not sleeping either, so it joins the pull list and not the other.
        if (pull ? rb->getActivationState() == ISLAND_SLEEPING : !rb->isActive()) continue;
        PhysicsProxy* found = PhysicsProxy::fromObject(rb);
        if (!found || found->getProxyType() != PhysicsProxyType::Body) continue;
        auto& proxy = static_cast<BodyPhysicsProxy&>(*found);
        // An already listed proxy is passed over before the map is searched, which keeps the pass
        // cheap while many bodies stay awake.
        if (proxy.*listed == this || proxy.m_owner != this || !proxy.m_isDynamic || proxy.getRigidBody() != rb) continue;
        const auto it = m_bodyPhysicsMap.find(static_cast<std::uint32_t>(proxy.m_bodyId));
        // The id must lead back to this very proxy; a replaced one could share it. The array also
        // supplies the shared pointer from which the weak entry is made.
        if (it == m_bodyPhysicsMap.end() || m_bodyProxies[it->second].get() != &proxy) continue;
        proxy.*listed = this;
        list.push_back(m_bodyProxies[it->second]);
    }
}

// Puts a body on both lists whether it is awake or not, so that a sleeping body which was placed
// by hand is still shown and pulled. Fixed proxies, and those not registered here, are ignored.
void PhysicsBase::listUnsettled(BodyPhysicsProxy& proxy)
{
    if (proxy.m_owner != this || !proxy.m_isDynamic) return;
    const auto it = m_bodyPhysicsMap.find(static_cast<std::uint32_t>(proxy.m_bodyId));
    if (it == m_bodyPhysicsMap.end() || m_bodyProxies[it->second].get() != &proxy) return;
    // Each list has its own mark because their passes let a body go at different times; it may
    // still be on one and already off the other.
    if (proxy.m_listedUnshown != this) {
        proxy.m_listedUnshown = this;
        m_unshownProxies.push_back(m_bodyProxies[it->second]);
    }
    if (proxy.m_listedUnpulled != this) {
        proxy.m_listedUnpulled = this;
        m_unpulledProxies.push_back(m_bodyProxies[it->second]);
    }
}

// The list marks stay as they are. If the proxy is added again before the next pass, its old entry
// is still valid and the mark prevents a second one.
void PhysicsBase::forgetProxy(BodyPhysicsProxy& proxy)
{
    // Its entries in the lists go at their next pass (their owner no longer matches).
    if (proxy.m_owner == this) proxy.m_owner = nullptr;
}

// Wakes what touched or rested on an object, so that it falls once the object is gone. Only the
// object's shape and transform are read, so this works after it has left the world.
void PhysicsBase::wakeBodiesOverlapping(btCollisionObject* object)
{
    if (!object || !object->getCollisionShape() || !m_pDynamicsWorld) return;
    btVector3 minA, maxA;
    object->getCollisionShape()->getAabb(object->getWorldTransform(), minA, maxA);
    // The broadphase tree finds the neighbours; its boxes are padded, so each is tested again on
    // its exact box. A scan of every object made removing n bodies cost n times the world.
    struct Wake : btBroadphaseAabbCallback {
        btVector3 min, max;
        bool process(const btBroadphaseProxy* handle) override
        {
            // These are the boxes stored in the handles, not the padded ones in the tree nodes.
            if (boxesOverlap(min, max, handle->m_aabbMin, handle->m_aabbMax)) {
                auto* object = static_cast<btCollisionObject*>(handle->m_clientObject);
                // With false, static and kinematic neighbours are not activated.
                object->activate(false);
                noteBodyWritten(object);
            }
            // True makes the tree go on to the next candidate.
            return true;
        }
    } wake;
    wake.min = minA;
    wake.max = maxA;
    m_pDynamicsWorld->getBroadphase()->aabbTest(minA, maxA, wake);
}

// Enters each object the proxy has into its own world: the body into the dynamics world, the query
// objects into the two ray worlds. Query objects get the default group, so a ray must have that
// group in its mask to hit them.
void PhysicsBase::addProxy(const std::shared_ptr<PhysicsProxy>& proxy)
{
    if (!proxy) return;
    if (proxy->getRigidBody() && m_pDynamicsWorld) m_pDynamicsWorld->addRigidBody(proxy->getRigidBody());
    if (proxy->getTickQueryObject()) {
        m_pTickRaycastWorld->addCollisionObject(proxy->getTickQueryObject(), btBroadphaseProxy::DefaultFilter,
                                                btBroadphaseProxy::AllFilter);
    }
    if (proxy->getInterpolatedQueryObject()) {
        m_pInterpolatedRaycastWorld->addCollisionObject(proxy->getInterpolatedQueryObject(),
                                                        btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
}

// The counterpart of addProxy. The caller passes false for wake when another proxy takes this
// one's place at once, and true when the support really goes away.
void PhysicsBase::removeProxyObjects(PhysicsProxy& proxy, bool wake)
{
    if (proxy.getRigidBody() && m_pDynamicsWorld) {
        m_pDynamicsWorld->removeRigidBody(proxy.getRigidBody());
        // After the removal, so that the body itself is no longer in the tree and is not found
        // among its own neighbours.
        if (wake) wakeBodiesOverlapping(proxy.getRigidBody());
    }
    if (proxy.getTickQueryObject()) m_pTickRaycastWorld->removeCollisionObject(proxy.getTickQueryObject());
    if (proxy.getInterpolatedQueryObject()) {
        m_pInterpolatedRaycastWorld->removeCollisionObject(proxy.getInterpolatedQueryObject());
    }
}

void PhysicsBase::removeProxy(const std::shared_ptr<PhysicsProxy>& proxy)
{
    if (proxy) removeProxyObjects(*proxy, true);
}

void PhysicsBase::addBodyPhysics(const std::shared_ptr<BodyPhysicsProxy>& proxy)
{
    if (!proxy) return;
    const auto key = static_cast<std::uint32_t>(proxy->m_bodyId);
    auto it = m_bodyPhysicsMap.find(key);
    VORLIX_ASSERT(it == m_bodyPhysicsMap.end());
    if (it != m_bodyPhysicsMap.end()) {
        // A second registration under one id replaces the first. The first proxy's objects leave
        // the worlds now: left there, they would dangle once their owner frees them.
        std::shared_ptr<BodyPhysicsProxy>& old = m_bodyProxies[it->second];
        if (old != proxy) {
            removeProxyObjects(*old, false);
            forgetProxy(*old);
        }
        addProxy(proxy);
        old = proxy;
    } else {
        addProxy(proxy);
        // The current size is the index that the push on the next line fills.
        m_bodyPhysicsMap.emplace(key, m_bodyProxies.size());
        m_bodyProxies.push_back(proxy);
    }
    proxy->m_owner = this;
    if (proxy->m_isDynamic && m_pDynamicsWorld) m_pDynamicsWorld->letRest(proxy->getRigidBody());
    // Only fixed proxies go on this list; dynamic ones are found through their waking. The mark
    // may still be set from an earlier registration whose entry is in the list, and then no second
    // entry is made.
    if (!proxy->m_isDynamic && proxy->m_listedFixed != this) {
        proxy->m_listedFixed = this;
        m_fixedProxies.push_back(proxy);
    }
    // A proxy taken out and added again may have been placed while it was out.
    proxy->noteWritten();
}

// Takes the body's objects out of the worlds, then closes the gap in the array with its last
// element, so the cost does not grow with the number of bodies. Positions in m_bodyProxies are
// therefore not stable across a removal.
void PhysicsBase::removeBodyPhysics(const std::shared_ptr<BodyPhysicsProxy>& proxy)
{
    if (!proxy) return;
    removeProxyObjects(*proxy, true);
    forgetProxy(*proxy);
    const auto key = static_cast<std::uint32_t>(proxy->m_bodyId);
    auto it = m_bodyPhysicsMap.find(key);
    const bool count = it != m_bodyPhysicsMap.end();
    VORLIX_ASSERT(count);
    if (!count) return;
    const std::size_t hole = it->second;
    m_bodyPhysicsMap.erase(it);
    const std::size_t last = m_bodyProxies.size() - 1;
    // With ids 5, 7, 9 at positions 0, 1, 2, removing 7 moves 9 to position 1 and sets its map
    // entry to 1. When the hole is the last element this must be skipped, as the map assignment
    // would bring back the id just erased.
    if (hole != last) {
        m_bodyProxies[hole] = std::move(m_bodyProxies[last]);
        // The id is read from the moved proxy, so m_bodyId must not change while the proxy is
        // registered.
        m_bodyPhysicsMap[static_cast<std::uint32_t>(m_bodyProxies[hole]->m_bodyId)] = hole;
    }
    m_bodyProxies.pop_back();
}

// Returns null for an unknown id. The shared pointer keeps the proxy alive for the caller even if
// it is removed meanwhile.
std::shared_ptr<BodyPhysicsProxy> PhysicsBase::getBodyPhysics(std::uint32_t bodyId) const
{
    auto it = m_bodyPhysicsMap.find(bodyId);
    return it == m_bodyPhysicsMap.end() ? nullptr : m_bodyProxies[it->second];
}

namespace {

// A joint between two bodies that cannot be moved has nothing to solve and is kept out of the
// world. Adding and removing both ask this, so neither body may switch between fixed and dynamic
// while the joint is registered, or the two answers would differ.
bool constraintInWorld(const JointPhysicsProxy& proxy)
{
    const btTypedConstraint* c = proxy.m_constraint;
    return c && !(isStaticOrKinematic(c->getRigidBodyA()) && isStaticOrKinematic(c->getRigidBodyB()));
}

}  // namespace

// Registers a joint by id. A different proxy under the same id is replaced, the same proxy again
// changes nothing, and a joint kept out of the world is still recorded, so getJointPhysics finds
// it.
void PhysicsBase::addJointPhysics(const std::shared_ptr<JointPhysicsProxy>& proxy)
{
    if (!proxy) return;
    auto it = m_jointPhysicsMap.find(proxy->m_jointId);
    VORLIX_ASSERT(it == m_jointPhysicsMap.end());
    if (it != m_jointPhysicsMap.end() && it->second != proxy) {
        // The replaced joint's constraint leaves the world with its proxy, so that it cannot
        // dangle there.
        if (constraintInWorld(*it->second) && m_pDynamicsWorld) m_pDynamicsWorld->removeConstraint(it->second->m_constraint);
        m_jointPhysicsMap.erase(it);
    } else if (it != m_jointPhysicsMap.end()) {
        return;
    }
    if (constraintInWorld(*proxy) && m_pDynamicsWorld) {
        // False leaves collisions between the two joined bodies on.
        m_pDynamicsWorld->addConstraint(proxy->m_constraint, false);
        proxy->m_constraint->getRigidBodyB().activate();
        noteBodyWritten(&proxy->m_constraint->getRigidBodyB());
    }
    m_jointPhysicsMap.emplace(proxy->m_jointId, proxy);
}

// Both bodies must still exist here, since the constraint is asked for them before and after it
// leaves the world. They are woken because either may have been held up by the joint.
void PhysicsBase::removeJointPhysics(const std::shared_ptr<JointPhysicsProxy>& proxy)
{
    if (!proxy) return;
    if (constraintInWorld(*proxy) && m_pDynamicsWorld) {
        m_pDynamicsWorld->removeConstraint(proxy->m_constraint);
        proxy->m_constraint->getRigidBodyA().activate();
        proxy->m_constraint->getRigidBodyB().activate();
        noteBodyWritten(&proxy->m_constraint->getRigidBodyA());
        noteBodyWritten(&proxy->m_constraint->getRigidBodyB());
    }
    const std::size_t count = m_jointPhysicsMap.erase(proxy->m_jointId);
    VORLIX_ASSERT(count);
}

std::shared_ptr<JointPhysicsProxy> PhysicsBase::getJointPhysics(std::int32_t jointId) const
{
    auto it = m_jointPhysicsMap.find(jointId);
    return it == m_jointPhysicsMap.end() ? nullptr : it->second;
}

// Adds the objects and records the proxy under its rigid body's address, for hasStaticPenetration
// to walk. An entry without a body gets a null key, which that walk skips.
void PhysicsBase::addStaticProxy(const std::shared_ptr<PhysicsProxy>& proxy)
{
    if (!proxy) return;
    addProxy(proxy);
    m_staticProxyMap.emplace(proxy->getRigidBody(), proxy);
}

// Goes through removeProxy, so bodies lying against the static object are woken.
void PhysicsBase::removeStaticProxy(const std::shared_ptr<PhysicsProxy>& proxy)
{
    if (!proxy) return;
    m_staticProxyMap.erase(proxy->getRigidBody());
    removeProxy(proxy);
}

// Works from bare pointers, each of which may be null. Unlike removeStaticProxy, it wakes no
// neighbours.
void PhysicsBase::removeStaticObjects(btRigidBody* rb, btCollisionObject* tickObject, btCollisionObject* interpolatedObject)
{
    m_staticProxyMap.erase(rb);
    if (rb && m_pDynamicsWorld) m_pDynamicsWorld->removeRigidBody(rb);
    if (tickObject) m_pTickRaycastWorld->removeCollisionObject(tickObject);
    if (interpolatedObject) m_pInterpolatedRaycastWorld->removeCollisionObject(interpolatedObject);
}

// Tells whether the proxy's body touches a registered static body. A cheap box test against each
// of them comes first, and the exact contact test runs only where the boxes meet. Without a body
// or a dynamics world the answer is false.
bool PhysicsBase::hasStaticPenetration(const std::shared_ptr<PhysicsProxy>& proxy)
{
    if (!proxy || !proxy->getRigidBody() || !m_pDynamicsWorld) return false;
    // A body resting on a static object touches it at a distance of zero, which rounding leaves a
    // hair either side; so contacts up to this far apart count as touching, and the test finds
    // them even where the boxes only meet face to face.
    constexpr btScalar kTouchTolerance = btScalar(0.05);
    const btVector3 tolerance(kTouchTolerance, kTouchTolerance, kTouchTolerance);
    btCollisionObject* object = proxy->getRigidBody();
    btVector3 minA, maxA;
    object->getCollisionShape()->getAabb(object->getWorldTransform(), minA, maxA);
    // Grows the box on each side: one from 0 to 1 becomes -0.05 to 1.05, so a static body 0.03
    // away still reaches the exact test.
    minA -= tolerance;
    maxA += tolerance;
    for (auto& [rb, staticProxy] : m_staticProxyMap) {
        if (!rb || !rb->getCollisionShape()) continue;
        btVector3 minB, maxB;
        rb->getCollisionShape()->getAabb(rb->getWorldTransform(), minB, maxB);
        if (!boxesOverlap(minA, maxA, minB, maxB)) continue;
        PenetrationCountContactResultCallback callback(true, {}, -kTouchTolerance);
        // The library's contact test reports only contacts within this distance, and its default
        // is zero; without this line the small gaps would not reach the callback.
        callback.m_closestDistanceThreshold = kTouchTolerance;
        m_pDynamicsWorld->contactPairTest(object, rb, callback);
        // One touching contact settles the question, so the remaining static bodies are not
        // tested.
        if (callback.count > 0) return true;
    }
    return false;
}

// Registers a controller under its character id; adding the same one again changes nothing. The
// world keeps a bare pointer to it as an action, so removeCharacterController must run before the
// controller is freed.
void PhysicsBase::addCharacterController(const std::shared_ptr<CharacterControllerBase>& controller)
{
    if (!controller || !m_pDynamicsWorld) return;
    auto it = m_characterControllerMap.find(controller->getCharacterId());
    if (it != m_characterControllerMap.end() && it->second != controller) {
        // The controller being replaced takes its objects out first; otherwise the worlds would
        // keep pointers to objects its owner is about to free.
        removeCharacterController(it->second);
    } else if (it != m_characterControllerMap.end()) {
        return;
    }
    m_pDynamicsWorld->addCollisionObject(controller->getGhostObject(), btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::AllFilter);
    m_pDynamicsWorld->addAction(controller.get());
    if (controller->getRayObject()) {
        // Placed before it is added, so that its first box in the ray world is already at the
        // character.
        controller->getRayObject()->setWorldTransform(controller->getGhostObject()->getWorldTransform());
        m_pTickRaycastWorld->addCollisionObject(controller->getRayObject(), btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::AllFilter);
    }
    m_characterControllerMap[controller->getCharacterId()] = controller;
}

// Copies each ghost's pose to the object that rays hit. Called after the ticks and the rescue, so
// tick rays meet characters where the frame left them.
void PhysicsBase::placeCharacterQueryObjects()
{
    for (const auto& [id, controller] : m_characterControllerMap) {
        btCollisionObject* query = controller->getRayObject();
        // No query object, or one that is not in the ray world at the moment.
        if (query == nullptr || query->getBroadphaseHandle() == nullptr)
            continue;
        query->setWorldTransform(controller->getGhostObject()->getWorldTransform());
        m_pTickRaycastWorld->updateSingleAabb(query);
    }
}

void PhysicsBase::removeCharacterController(const std::shared_ptr<CharacterControllerBase>& controller)
{
    if (!controller || !m_pDynamicsWorld) return;
    m_pDynamicsWorld->removeAction(controller.get());
    m_pDynamicsWorld->removeCollisionObject(controller->getGhostObject());
    if (controller->getRayObject()) m_pTickRaycastWorld->removeCollisionObject(controller->getRayObject());
    auto it = m_characterControllerMap.find(controller->getCharacterId());
    // Erasing comes last because the parameter may refer to the map's own pointer, as it does when
    // addCharacterController replaces an entry; nothing may use it after this. A different
    // controller registered under the id keeps its entry.
    if (it != m_characterControllerMap.end() && it->second == controller) m_characterControllerMap.erase(it);
}

// Looks for anything that has sunk into the box made by createTunnelingGhost and brings it back
// above ground. Without that box it does nothing.
void PhysicsBase::rescueTunneledObjects()
{
    if (!m_pTunnelingGhost) return;
    std::set<std::int32_t> handled;
    btBroadphasePairArray& pairs = m_pTunnelingGhost->getOverlappingPairCache()->getOverlappingPairArray();
    btManifoldArray manifolds;
    for (int p = 0; p < pairs.size(); ++p) {
        // The ghost's own cache lists who overlaps it but has no collision algorithms. The world's
        // pair for the same two proxies has one, once the narrow phase has handled it.
        btBroadphasePair* worldPair = m_pDynamicsWorld->getPairCache()->findPair(pairs[p].m_pProxy0, pairs[p].m_pProxy1);
        if (!worldPair || !worldPair->m_algorithm) continue;
        // getAllContactManifolds appends, so the previous pair's manifolds must be dropped first.
        manifolds.resize(0);
        worldPair->m_algorithm->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m) {
            btPersistentManifold* manifold = manifolds[m];
            // The ghost may stand on either side of a manifold.
            const btCollisionObject* other = manifold->getBody0() == m_pTunnelingGhost ? manifold->getBody1() : manifold->getBody0();
            for (int c = 0; c < manifold->getNumContacts(); ++c) {
                // Only real penetration counts; contacts at zero or positive distance are near
                // misses.
                if (!(manifold->getContactPoint(c).getDistance() < 0)) continue;
                // Both are tried, as each ignores what is not its kind. handled lasts for this
                // call, so a creation with many bodies in the box is lifted once.
                liftTunneledCreation(other, handled);
                dropTunneledCharacter(other);
            }
        }
    }
}

void PhysicsBase::liftTunneledCreation(const btCollisionObject* object, std::set<std::int32_t>& handled)
{
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
    if (!proxy || proxy->getProxyType() != PhysicsProxyType::Body) return;
    const std::int32_t bodyId = static_cast<const BodyPhysicsProxy*>(proxy)->m_bodyId;
    std::vector<std::int32_t> creation;
    // No directory, or no creation known for the body, means nothing is moved.
    if (handled.count(bodyId) || !g_physicsObjectDirectory || !g_physicsObjectDirectory->getCreationBodyIds(bodyId, creation)) return;
    std::vector<btRigidBody*> bodies;
    std::vector<std::shared_ptr<BodyPhysicsProxy>> members;
    handled.insert(bodyId);
    for (std::int32_t id : creation) {
        // Marks the other members too, including those without physics here, so that a contact of
        // theirs does not lift the creation again.
        handled.insert(id);
        std::shared_ptr<BodyPhysicsProxy> member = getBodyPhysics(static_cast<std::uint32_t>(id));
        if (member && member->getRigidBody()) {
            bodies.push_back(member->getRigidBody());
            members.push_back(member);
        }
    }
    if (bodies.empty()) return;
    // Starts inside out, so that the first body's box replaces both corners and later ones extend
    // them.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (btRigidBody* rb : bodies) {
        btVector3 bmin, bmax;
        rb->getAabb(bmin, bmax);
        lo.setMin(bmin);
        hi.setMax(bmax);
    }
    // The creation's bounding box is swept down from high above; it lands one unit above the
    // first thing it meets.
    const btVector3 half = (hi - lo) * 0.5f;
    const btVector3 centre = (hi + lo) * 0.5f;
    btBoxShape box(half);
    const btVector3 top(centre.x(), centre.y(), kTunnelingSweepTop);
    btCollisionWorld::ClosestConvexResultCallback callback(top, centre);
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    m_pDynamicsWorld->convexSweepTest(&box, btTransform(btQuaternion::getIdentity(), top),
                                      btTransform(btQuaternion::getIdentity(), centre), callback);
    VORLIX_ASSERT(callback.hasHit());
    const float f = callback.m_closestHitFraction;
    // The height of the box's centre where the sweep stopped. With the centre at -128 and a
    // fraction of 0.75 it is 0.25 * 512 + 0.75 * -128 = 32, so the lift is 32 + 128 + 1 = 161 and
    // the centre ends at 33. Without a hit it ends at 513.
    const float landing = callback.hasHit() ? (1.0f - f) * kTunnelingSweepTop + f * centre.z() : kTunnelingSweepTop;
    const float lift = landing - centre.z() + 1.0f;
    // The same lift for each member keeps their relative positions, so joints between them are not
    // strained. Speeds are cleared so that the fall does not continue from the new place.
    for (btRigidBody* rb : bodies) {
        btTransform transform = rb->getWorldTransform();
        transform.getOrigin().setZ(transform.getOrigin().z() + lift);
        rb->setWorldTransform(transform);
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    // A sleeping member is moved without being woken.
    for (const std::shared_ptr<BodyPhysicsProxy>& member : members) member->noteWritten();
}

// Finds the character by its ghost's address; an object that is no character's ghost falls through
// the loop without effect.
void PhysicsBase::dropTunneledCharacter(const btCollisionObject* object)
{
    for (auto& [characterId, controller] : m_characterControllerMap) {
        btPairCachingGhostObject* ghost = controller->getGhostObject();
        if (ghost != object) continue;
        const btVector3 origin = ghost->getWorldTransform().getOrigin();
        const btVector3 from(origin.x(), origin.y(), kTunnelingSweepTop);
        // The sweep runs down the whole column rather than stopping at the character, so ground
        // below its present height is found as well.
        const btVector3 to(origin.x(), origin.y(), -kTunnelingSweepTop);
        // The character's own ghost is not ground to land on.
        CollisionObjectSet ignore{ghost};
        ClosestConvexResultCallbackWithIgnoreSet callback(from, to, &ignore);
        m_pDynamicsWorld->convexSweepTest(controller->getConvexShape(), btTransform(btQuaternion::getIdentity(), from),
                                          btTransform(btQuaternion::getIdentity(), to), callback);
        // A fraction of 0.5 lands at 512 - 1024 * 0.5 = 0. With nothing below, the character is
        // put at the top, z = 512.
        controller->teleport(callback.hasHit() ? from + (to - from) * callback.m_closestHitFraction : from);
        // The hook may be unset. It runs while the controller map is being walked, so it must not
        // add or remove controllers.
        if (playerWarningHook) playerWarningHook(characterId, "WARNING_TUNNELING");
    }
}
