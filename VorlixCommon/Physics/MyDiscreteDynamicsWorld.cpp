#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"

#include <LinearMath/btQuickprof.h>

#include <algorithm>

#include "VorlixCommon/Physics/MyCollisionDispatcher.h"
#include "VorlixCommon/Physics/PartnerPairCache.h"
#include "VorlixCommon/Physics/ParallelRange.h"
#include "platform/tasks/TaskLayer.h"

namespace {

// What each body costs a per-body pass, in nanoseconds of one thread (measured on the scenes of
// the physics benchmark): the passes of a few hundred bodies are not worth handing out.
constexpr std::int64_t kAabbNs = 60;
constexpr std::int64_t kPredictNs = 60;
constexpr std::int64_t kPredictiveContactNs = 40;
constexpr std::int64_t kIntegrateNs = 100;

std::int32_t threadsForBodies(std::int64_t count, std::int64_t perBodyNs)
{
    return threadsForWork(count * perBodyNs);
}

}  // namespace

const btCollisionObject* MyDiscreteDynamicsWorld::otherObjectOf(const btBroadphasePair& pair, const btBroadphaseProxy* proxy)
{
    const btBroadphaseProxy* other = pair.m_pProxy0 == proxy ? pair.m_pProxy1 : pair.m_pProxy0;
    return static_cast<const btCollisionObject*>(other->m_clientObject);
}

MyDiscreteDynamicsWorld::MyDiscreteDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                                 btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration)
{
}

MyDiscreteDynamicsWorld::~MyDiscreteDynamicsWorld()
{
    // The dispatcher may outlive the world: it must not keep reading this world's keys.
    if (auto* dispatcher = dynamic_cast<MyCollisionDispatcher*>(getDispatcher())) dispatcher->setObjectShareKeys(nullptr);
}

void MyDiscreteDynamicsWorld::noteNonStaticAdded(int sizeBefore)
{
    if (m_nonStaticRigidBodies.size() > sizeBefore) {
        const int index = m_nonStaticRigidBodies.size() - 1;
        m_nonStaticRigidBodies[index]->setUserIndex3(index);
        const int worldIndex = m_nonStaticRigidBodies[index]->getWorldArrayIndex();
        if (worldIndex >= 0 && static_cast<std::size_t>(worldIndex) < m_restFlags.size()) m_restFlags[static_cast<std::size_t>(worldIndex)] |= kMoving;
    }
}

void MyDiscreteDynamicsWorld::addRigidBody(btRigidBody* body)
{
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body);
    noteNonStaticAdded(before);
}

void MyDiscreteDynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask)
{
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    noteNonStaticAdded(before);
}

void MyDiscreteDynamicsWorld::removeRigidBody(btRigidBody* body)
{
    // A moving body carries its place among the moving bodies, so taking it out does not look it
    // up: in a large world a lookup table's every probe misses the caches.
    const int index = body->getUserIndex3();
    const int last = m_nonStaticRigidBodies.size() - 1;
    if (index >= 0 && index <= last && m_nonStaticRigidBodies[index] == body) {
        // The library's removal: the last body moves into the hole.
        if (index != last) {
            m_nonStaticRigidBodies.swap(index, last);
            m_nonStaticRigidBodies[index]->setUserIndex3(index);
        }
        m_nonStaticRigidBodies.pop_back();
    }
    body->setUserIndex3(-1);
    eraseObject(body);
}

void MyDiscreteDynamicsWorld::splitContinuousBodies(const std::vector<btRigidBody*>& bodies, std::vector<btRigidBody*>& continuous,
                                                    std::vector<btRigidBody*>& plain)
{
    const bool useContinuous = getDispatchInfo().m_useContinuous;
    for (btRigidBody* body : bodies) {
        // The library's passes leave sleeping bodies alone; they are not handed out at all.
        if (!body->isActive()) continue;
        if (useContinuous && body->getCcdSquareMotionThreshold() != btScalar(0)) {
            continuous.push_back(body);
        } else {
            plain.push_back(body);
        }
    }
}

void MyDiscreteDynamicsWorld::gatherStepBodies()
{
    m_islandsSolved = false;
    m_combinedBuilt = false;
    m_syncListValid = false;
    m_stepBodies.clear();
    refreshLiveObjects(true);
    forEachUnrestingBody([&](btRigidBody* body) {
        if (body->isActive() || body->isKinematicObject() || !body->getLinearVelocity().isZero() ||
            !body->getAngularVelocity().isZero()) {
            m_stepBodies.push_back(body);
        }
    });
    m_stepListsValid = true;
}

const std::vector<btRigidBody*>& MyDiscreteDynamicsWorld::passBodies()
{
    if (!m_stepListsValid) {
        // A pass called on its own, outside a step: every moving body, as the library's.
        m_allBodies.assign(m_nonStaticRigidBodies.size() ? &m_nonStaticRigidBodies[0] : nullptr,
                           m_nonStaticRigidBodies.size() ? &m_nonStaticRigidBodies[0] + m_nonStaticRigidBodies.size() : nullptr);
        return m_allBodies;
    }
    if (!m_islandsSolved) return m_stepBodies;
    if (m_combinedBuilt) return m_stepAndIslandBodies;
    m_stepAndIslandBodies.clear();
    m_listed.resize(static_cast<std::size_t>(m_collisionObjects.size()), 0);
    const auto list = [&](btRigidBody* body) {
        const int index = body->getWorldArrayIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= m_listed.size() || m_listed[static_cast<std::size_t>(index)]) return;
        m_listed[static_cast<std::size_t>(index)] = 1;
        m_stepAndIslandBodies.push_back(body);
    };
    for (btRigidBody* body : m_stepBodies) list(body);
    for (btCollisionObject* object : m_islandBodies) {
        btRigidBody* body = btRigidBody::upcast(object);
        if (body && !body->isStaticObject()) list(body);
    }
    for (btRigidBody* body : m_stepAndIslandBodies) m_listed[static_cast<std::size_t>(body->getWorldArrayIndex())] = 0;
    m_combinedBuilt = true;
    return m_stepAndIslandBodies;
}

void MyDiscreteDynamicsWorld::saveKinematicState(btScalar timeStep)
{
    // Kinematic bodies are never static, so they are all on the moving-body list, and never rest.
    forEachUnrestingBody([&](btRigidBody* body) {
        if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
    });
}

void MyDiscreteDynamicsWorld::applyGravity()
{
    forEachUnrestingBody([&](btRigidBody* body) {
        if (body->isActive()) body->applyGravity();
    });
}

void MyDiscreteDynamicsWorld::clearForces()
{
    m_syncListValid = false;
    // A resting body is free of forces.
    forEachUnrestingBody([&](btRigidBody* body) {
        if (!body->getTotalForce().isZero() || !body->getTotalTorque().isZero()) body->clearForces();
    });
}

void MyDiscreteDynamicsWorld::synchronizeMotionStates()
{
    // Right after a step, the bodies it can have moved; otherwise (a world stepped by no time)
    // every body is looked at, as the library does.
    const bool afterStep = m_syncListValid;
    m_syncListValid = false;
    if (m_synchronizeAllMotionStates || !afterStep) {
        btDiscreteDynamicsWorld::synchronizeMotionStates();
        return;
    }
    for (btRigidBody* body : m_stepAndIslandBodies) {
        if (body->isActive()) synchronizeSingleMotionState(body);
    }
}

void MyDiscreteDynamicsWorld::updateAabbs()
{
    BT_PROFILE("updateAabbs");
    const int count = m_collisionObjects.size();
    for (int i : m_awakeObjects) {
        if (static_cast<std::size_t>(i) < m_awakeFlags.size()) m_awakeFlags[static_cast<std::size_t>(i)] = 0;
    }
    m_awakeObjects.clear();
    m_kinematicWakers.clear();
    m_boxUpdates.clear();
    m_awakeFlags.resize(static_cast<std::size_t>(count), 0);
    m_awakeObjectsValid = false;
    refreshLiveObjects(false);
    m_lastLookedAt = static_cast<std::int32_t>(m_liveObjects.size());
    if (count == 0) return;
    m_objectAabbs.resize(count);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    const bool useContinuous = getDispatchInfo().m_useContinuous;
    btCollisionObject** objects = &m_collisionObjects[0];
    ObjectAabb* boxes = &m_objectAabbs[0];
    // One look at every object that is not resting: the awake ones are listed for the rest of
    // the step, and an object that sleeps or never moves keeps the box it has while it stands
    // where that box was made from (anything that places it elsewhere shows in its transforms).
    for (int i : m_liveObjects) {
        const btCollisionObject* object = objects[i];
        const int state = object->getActivationState();
        const bool active = state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
        if (active) {
            m_awakeObjects.push_back(i);
            m_awakeFlags[static_cast<std::size_t>(i)] = 1;
        }
        // The same test as the island builder's: an awake kinematic body wakes what it touches.
        if (state != ISLAND_SLEEPING && object->isKinematicObject() && object->hasContactResponse()) m_kinematicWakers.push_back(i);
        if (!active) {
            if (!m_forceUpdateAllAabbs) continue;
            const ObjectAabb& box = boxes[i];
            if (box.object == object && box.shape == object->getCollisionShape() && box.transform == object->getWorldTransform() &&
                box.interpolationTransform == object->getInterpolationWorldTransform()) {
                continue;
            }
        }
        m_boxUpdates.push_back(i);
    }
    // Finding pairs through their objects costs a few lookups each: worth it while most of the
    // world sleeps, and the plain walk over every pair is cheaper past that.
    m_awakeObjectsValid = m_stepListsValid && m_awakeObjects.size() * 4 < static_cast<std::size_t>(count) && partnerCache() != nullptr;
    const int* updates = m_boxUpdates.data();
    const std::int32_t updateCount = static_cast<std::int32_t>(m_boxUpdates.size());
    parallelClaim(updateCount, threadsForBodies(updateCount, kAabbNs), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t k = first; k < last; ++k) {
            const btCollisionObject* object = objects[updates[k]];
            ObjectAabb& box = boxes[updates[k]];
            box.object = object;
            box.shape = object->getCollisionShape();
            box.transform = object->getWorldTransform();
            box.interpolationTransform = object->getInterpolationWorldTransform();
            object->getCollisionShape()->getAabb(object->getWorldTransform(), box.min, box.max);
            box.min -= threshold;
            box.max += threshold;
            // A body that moves this step covers where it will be as well.
            if (useContinuous && object->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
                !object->isStaticOrKinematicObject()) {
                btVector3 min2, max2;
                object->getCollisionShape()->getAabb(object->getInterpolationWorldTransform(), min2, max2);
                box.min.setMin(min2 - threshold);
                box.max.setMax(max2 + threshold);
            }
        }
    });
    for (int i : m_boxUpdates) {
        const ObjectAabb& box = boxes[i];
        btCollisionObject* object = objects[i];
        // A moving box this large means the body's state has blown up: it leaves the simulation
        // rather than dragging the broadphase down.
        if (object->isStaticObject() || (box.max - box.min).length2() < btScalar(1e12)) {
            m_broadphasePairCache->setAabb(object->getBroadphaseHandle(), box.min, box.max, m_dispatcher1);
        } else {
            object->setActivationState(DISABLE_SIMULATION);
            boxes[i].object = nullptr;
        }
    }
}

PartnerPairCache* MyDiscreteDynamicsWorld::partnerCache() const
{
    return dynamic_cast<PartnerPairCache*>(m_broadphasePairCache->getOverlappingPairCache());
}

void MyDiscreteDynamicsWorld::performDiscreteCollisionDetection()
{
    BT_PROFILE("performDiscreteCollisionDetection");
    updateAabbs();
    computeOverlappingPairs();
    if (!m_dispatcher1) return;
    auto* dispatcher = dynamic_cast<MyCollisionDispatcher*>(m_dispatcher1);
    PartnerPairCache* partners = partnerCache();
    // A pair of which neither side is awake needs no collision: only the awake objects' pairs
    // are handed to the narrow phase, found through the objects rather than among all pairs.
    const bool listed = dispatcher && partners && m_awakeObjectsValid;
    if (listed) {
        m_awakePairs.clear();
        for (int i : m_awakeObjects) {
            btBroadphaseProxy* proxy = m_collisionObjects[i]->getBroadphaseHandle();
            if (!proxy) continue;
            partners->forEachPairOf(proxy, [&](btBroadphasePair& pair) {
                const btCollisionObject* other = otherObjectOf(pair, proxy);
                const int j = other ? other->getWorldArrayIndex() : -1;
                // A pair of two awake objects is listed from the first of them.
                if (j >= 0 && j < i && static_cast<std::size_t>(j) < m_awakeFlags.size() && m_awakeFlags[static_cast<std::size_t>(j)]) return;
                m_awakePairs.push_back(&pair);
            });
        }
        // The solved islands' manifolds of the last step stand in for those of these pairs.
        dispatcher->setListedPairs(partners, &m_awakePairs, static_cast<int>(m_gatheredManifolds.size()));
    }
    {
        BT_PROFILE("dispatchAllCollisionPairs");
        m_dispatcher1->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(), getDispatchInfo(), m_dispatcher1);
    }
    if (listed) dispatcher->setListedPairs(nullptr, nullptr);
}

void MyDiscreteDynamicsWorld::predictUnconstraintMotion(btScalar timeStep)
{
    BT_PROFILE("predictUnconstraintMotion");
    // The first pass of a step after the pre-tick callback, which may wake or push bodies.
    gatherStepBodies();
    btRigidBody** bodies = m_stepBodies.data();
    const std::int32_t count = static_cast<std::int32_t>(m_stepBodies.size());
    parallelClaim(count, threadsForBodies(count, kPredictNs), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t i = first; i < last; ++i) {
            btRigidBody* body = bodies[i];
            // A sleeping body without velocity would be damped and predicted to where it is.
            if (!body->isActive() && body->getLinearVelocity().isZero() && body->getAngularVelocity().isZero()) continue;
            if (!body->isStaticOrKinematicObject()) {
                body->applyDamping(timeStep);
                body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
            }
        }
    });
}

void MyDiscreteDynamicsWorld::createPredictiveContacts(btScalar timeStep)
{
    // The base single step does not drop last step's predictive manifolds when this is
    // overridden, so they are dropped here (they would otherwise pile up).
    releasePredictiveContacts();
    if (m_nonStaticRigidBodies.size() == 0) return;
    std::vector<btRigidBody*> continuous;
    std::vector<btRigidBody*> plain;
    splitContinuousBodies(passBodies(), continuous, plain);
    const std::int32_t count = static_cast<std::int32_t>(plain.size());
    parallelClaim(count, threadsForBodies(count, kPredictiveContactNs), [&](std::int32_t first, std::int32_t last) {
        createPredictiveContactsInternal(plain.data() + first, last - first, timeStep);
    });
    if (!continuous.empty()) createPredictiveContactsInternal(continuous.data(), static_cast<int>(continuous.size()), timeStep);
}

void MyDiscreteDynamicsWorld::integrateTransforms(btScalar timeStep)
{
    BT_PROFILE("integrateTransforms");
    if (m_nonStaticRigidBodies.size() == 0) return;
    // Bodies of the islands solved this step were moved on as soon as their island was solved;
    // what is left are continuous bodies, whose sweeps read the shared broadphase, and any other
    // body that was in no solved island.
    std::vector<btRigidBody*> continuous;
    std::vector<btRigidBody*> plain;
    splitContinuousBodies(passBodies(), continuous, plain);
    plain.erase(std::remove_if(plain.begin(), plain.end(), [&](const btRigidBody* body) { return movedWithIsland(body); }),
                plain.end());
    const std::int32_t count = static_cast<std::int32_t>(plain.size());
    parallelClaim(count, threadsForBodies(count, kIntegrateNs), [&](std::int32_t first, std::int32_t last) {
        integrateTransformsInternal(plain.data() + first, last - first, timeStep);
    });
    if (!continuous.empty()) integrateTransformsInternal(continuous.data(), static_cast<int>(continuous.size()), timeStep);
}

void MyDiscreteDynamicsWorld::integrateIslandBodies(const PhysicsIsland& island, btScalar timeStep)
{
    // Only plain bodies: a continuous body's sweep reads the broadphase, which another island's
    // thread may not share.
    const bool useContinuous = getDispatchInfo().m_useContinuous;
    btRigidBody* bodies[64];
    int count = 0;
    // With no actions to run in between, each body's sleep timer and state follow its move on
    // this thread, whose cache holds its new velocities.
    const auto flush = [&] {
        if (count > 0) integrateTransformsInternal(bodies, count, timeStep);
        if (m_activationWithIslands) {
            for (int i = 0; i < count; ++i) updateBodyActivation(bodies[i], timeStep);
        }
        count = 0;
    };
    for (int i = 0; i < island.numBodies; ++i) {
        btRigidBody* body = btRigidBody::upcast(island.bodies[i]);
        if (!body || body->isStaticOrKinematicObject()) continue;
        if (useContinuous && body->getCcdSquareMotionThreshold() != btScalar(0)) continue;
        const int index = body->getWorldArrayIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= m_integratedWithIsland.size()) continue;
        m_integratedWithIsland[static_cast<std::size_t>(index)] = 1;
        bodies[count++] = body;
        if (count == 64) flush();
    }
    flush();
}

bool MyDiscreteDynamicsWorld::movedWithIsland(const btRigidBody* body) const
{
    const int index = body->getWorldArrayIndex();
    return index >= 0 && static_cast<std::size_t>(index) < m_integratedWithIsland.size() &&
           m_integratedWithIsland[static_cast<std::size_t>(index)];
}

void MyDiscreteDynamicsWorld::updateBodyActivation(btRigidBody* body, btScalar timeStep)
{
    // A sleeping body that has stopped would only have its zero velocities set again.
    if (body->getActivationState() == ISLAND_SLEEPING && !body->isStaticOrKinematicObject() &&
        body->getLinearVelocity().isZero() && body->getAngularVelocity().isZero() && !gDisableDeactivation &&
        gDeactivationTime != btScalar(0)) {
        return;
    }
    body->updateDeactivation(timeStep);
    if (!body->wantsSleeping()) {
        if (body->getActivationState() != DISABLE_DEACTIVATION) body->setActivationState(ACTIVE_TAG);
        return;
    }
    if (body->isStaticOrKinematicObject()) {
        body->setActivationState(ISLAND_SLEEPING);
        return;
    }
    if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
    if (body->getActivationState() == ISLAND_SLEEPING) {
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
    }
}

void MyDiscreteDynamicsWorld::updateActivationState(btScalar timeStep)
{
    BT_PROFILE("updateActivationState");
    const bool withIslands = m_activationWithIslands;
    m_activationWithIslands = false;
    for (btRigidBody* body : passBodies()) {
        if (withIslands && movedWithIsland(body)) continue;
        updateBodyActivation(body, timeStep);
    }
}


void MyDiscreteDynamicsWorld::internalSingleStepSimulation(btScalar t)
{
    // The first loop worth sharing is usually the narrow phase: its helpers are woken now, so
    // that they are up by the time it comes.
    // A world at rest collides only its awake objects' pairs: last step's stand in for them.
    if (auto* dispatcher = dynamic_cast<MyCollisionDispatcher*>(getDispatcher())) {
        const bool listed = partnerCache() != nullptr && m_lastStepListed;
        wakeLoopHelpers(threadsForWork(listed ? dispatcher->collisionWorkNs(static_cast<int>(m_awakePairs.size()), static_cast<int>(m_gatheredManifolds.size()))
                                              : dispatcher->collisionWorkNs(getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs())));
    }
    btDiscreteDynamicsWorld::internalSingleStepSimulation(t);
    // The bodies of the islands the step solved were woken with them.
    if (m_islandsSolved) {
        for (const btCollisionObject* object : m_islandBodies) {
            const int index = object->getWorldArrayIndex();
            if (index >= 0 && static_cast<std::size_t>(index) < m_restFlags.size() && (m_restFlags[static_cast<std::size_t>(index)] & kResting)) {
                noteWritten(object);
            }
        }
    }
    clearFloodedIslands();
    m_lastStepListed = m_awakeObjectsValid;
    m_awakeObjectsValid = false;
    // What the step can have moved, for the motion states' pass that follows it; the passes
    // called on their own from here on look at every body again.
    if (m_stepListsValid) {
        if (m_islandsSolved) {
            passBodies();
        } else {
            m_stepAndIslandBodies = m_stepBodies;
        }
        m_syncListValid = true;
    }
    m_stepListsValid = false;
    m_islandsSolved = false;
}
