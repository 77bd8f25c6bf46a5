// The world's simulation islands: found over every pair or from the awake bodies, put to sleep
// and woken, gathered with their manifolds and constraints, and solved on as many threads as
// their work is worth.
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <LinearMath/btQuickprof.h>

#include <algorithm>
#include <atomic>
#include <tuple>

#include "VorlixCommon/Physics/MyCollisionDispatcher.h"
#include "VorlixCommon/Physics/PartnerPairCache.h"
#include "VorlixCommon/Physics/ParallelRange.h"

namespace {

int islandIdOf(const btCollisionObject* a, const btCollisionObject* b)
{
    return a->getIslandTag() >= 0 ? a->getIslandTag() : b->getIslandTag();
}

// Manifolds are made in whatever order the parallel narrow phase reaches its pairs. The solver's
// result depends on the order it sees them in, so each island's manifolds are put into an order
// that depends only on their content: both objects' places in the world, then the contacts.
bool manifoldBefore(const btPersistentManifold* a, const btPersistentManifold* b)
{
    const auto key = [](const btPersistentManifold* m) {
        return std::make_tuple(m->getBody0()->getWorldArrayIndex(), m->getBody1()->getWorldArrayIndex(), m->getNumContacts());
    };
    const auto ka = key(a);
    const auto kb = key(b);
    if (ka != kb) return ka < kb;
    for (int i = 0; i < a->getNumContacts(); ++i) {
        const btManifoldPoint& pa = a->getContactPoint(i);
        const btManifoldPoint& pb = b->getContactPoint(i);
        for (int axis = 0; axis < 3; ++axis) {
            if (pa.m_localPointA[axis] != pb.m_localPointA[axis]) return pa.m_localPointA[axis] < pb.m_localPointA[axis];
            if (pa.m_localPointB[axis] != pb.m_localPointB[axis]) return pa.m_localPointB[axis] < pb.m_localPointB[axis];
        }
    }
    return false;
}

bool touchesKinematic(const btCollisionObject* a, const btCollisionObject* b)
{
    return a->isKinematicObject() || b->isKinematicObject();
}

}  // namespace

namespace {

// Each dispatch is a new round; a thread counts itself once per round in which it solved an island.
std::atomic<std::uint64_t> s_dispatchRound{0};
std::atomic<std::int32_t> s_threadsInRound{0};
thread_local std::uint64_t t_lastRound = 0;

void countIslandThread(std::uint64_t round)
{
    if (t_lastRound == round) return;
    t_lastRound = round;
    s_threadsInRound.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::int64_t islandWorkNs(const PhysicsIsland& island)
{
    constexpr std::int64_t kIslandNs = 700;
    constexpr std::int64_t kRowNs = 300;
    return kIslandNs + kRowNs * (3 * std::int64_t(island.numContacts) + 6 * std::int64_t(island.numConstraints));
}

void parallelIslandDispatch(std::vector<PhysicsIsland>& islands, PhysicsIslandCallback& callback)
{
    const std::uint64_t round = s_dispatchRound.fetch_add(1, std::memory_order_relaxed) + 1;
    s_threadsInRound.store(0, std::memory_order_relaxed);
    std::int64_t work = 0;
    for (const PhysicsIsland& island : islands) work += islandWorkNs(island);
    // One island at a time: they come largest first, so the big ones start at once and the small
    // ones fill in at the end; blocks of islands would give one thread the largest few together.
    parallelClaim(static_cast<std::int32_t>(islands.size()), threadsForWork(work), [&](std::int32_t first, std::int32_t last) {
        countIslandThread(round);
        for (std::int32_t i = first; i < last; ++i) callback.processIsland(islands[static_cast<std::size_t>(i)]);
    }, 1);
}

std::int32_t lastIslandDispatchThreadCount()
{
    return s_threadsInRound.load(std::memory_order_relaxed);
}

namespace {

class SolverIslandCallback : public PhysicsIslandCallback {
public:
    SolverIslandCallback(MyDiscreteDynamicsWorld* world, btConstraintSolver* solver, const btContactSolverInfo& info,
                         btIDebugDraw* debugDrawer, btDispatcher* dispatcher)
        : m_world(world), m_solver(solver), m_info(info), m_debugDrawer(debugDrawer), m_dispatcher(dispatcher)
    {
    }

    void processIsland(const PhysicsIsland& island) override
    {
        // Manifolds come in whatever order the narrow phase made them; each island puts its own
        // in order here, on the thread that solves it.
        if (island.numManifolds > 1) std::sort(island.manifolds, island.manifolds + island.numManifolds, manifoldBefore);
        m_solver->solveGroup(island.bodies, island.numBodies, island.manifolds, island.numManifolds, island.constraints,
                             island.numConstraints, m_info, m_debugDrawer, m_dispatcher);
        // The island's bodies move on here, on the thread whose cache holds their new velocities.
        m_world->integrateIslandBodies(island, m_info.m_timeStep);
    }

private:
    MyDiscreteDynamicsWorld* m_world;
    btConstraintSolver* m_solver;
    const btContactSolverInfo& m_info;
    btIDebugDraw* m_debugDrawer;
    btDispatcher* m_dispatcher;
};

}  // namespace

void MyDiscreteDynamicsWorld::calculateSimulationIslands()
{
    BT_PROFILE("calculateSimulationIslands");
    m_floodedIslands = m_awakeObjectsValid && partnerCache() != nullptr;
    if (m_floodedIslands) {
        floodIslands();
    } else {
        calculateAllIslands();
    }
}

void MyDiscreteDynamicsWorld::floodIslands()
{
    btUnionFind& unionFind = m_islandManager->getUnionFind();
    PartnerPairCache& partners = *partnerCache();
    const int objectCount = m_collisionObjects.size();
    m_islandOfObject.resize(static_cast<std::size_t>(objectCount), -1);
    // Enabled constraints and predictive contacts join moving bodies as overlapping pairs do;
    // both directions, sorted by the first body.
    m_joinLinks.clear();
    const auto joinLink = [&](const btCollisionObject* a, const btCollisionObject* b) {
        if (!a || !b || a->isStaticOrKinematicObject() || b->isStaticOrKinematicObject()) return;
        m_joinLinks.emplace_back(a, b);
        m_joinLinks.emplace_back(b, a);
    };
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) joinLink(m_predictiveManifolds[i]->getBody0(), m_predictiveManifolds[i]->getBody1());
    for (int i = 0; i < m_constraints.size(); ++i) {
        const btTypedConstraint* constraint = m_constraints[i];
        if (constraint->isEnabled()) joinLink(&constraint->getRigidBodyA(), &constraint->getRigidBodyB());
    }
    std::sort(m_joinLinks.begin(), m_joinLinks.end());

    // Each island that holds an awake body (or one an awake kinematic body touches) is found
    // from it through the pairs and links; islands all asleep are not looked at. They would
    // stay asleep, and nothing else reads their tags.
    m_floodObjects.clear();
    std::vector<btCollisionObject*>& stack = m_floodStack;
    int component = 0;
    const auto visit = [&](const btCollisionObject* object) {
        if (!object || object->isStaticOrKinematicObject()) return;
        const int index = object->getWorldArrayIndex();
        if (index < 0 || index >= objectCount || m_islandOfObject[static_cast<std::size_t>(index)] != -1) return;
        m_islandOfObject[static_cast<std::size_t>(index)] = component;
        m_floodObjects.push_back(index);
        stack.push_back(const_cast<btCollisionObject*>(object));
    };
    const auto flood = [&](const btCollisionObject* seed) {
        visit(seed);
        while (!stack.empty()) {
            btCollisionObject* object = stack.back();
            stack.pop_back();
            if (object->mergesSimulationIslands() && object->getBroadphaseHandle()) {
                btBroadphaseProxy* proxy = object->getBroadphaseHandle();
                partners.forEachPairOf(proxy, [&](btBroadphasePair& pair) {
                    const btCollisionObject* other = otherObjectOf(pair, proxy);
                    if (other && other->mergesSimulationIslands()) visit(other);
                });
            }
            const std::pair<const btCollisionObject*, const btCollisionObject*> from(object, nullptr);
            for (auto it = std::lower_bound(m_joinLinks.begin(), m_joinLinks.end(), from); it != m_joinLinks.end() && it->first == object; ++it) {
                visit(it->second);
            }
        }
        ++component;
    };
    for (int i : m_awakeObjects) {
        const btCollisionObject* object = m_collisionObjects[i];
        if (!object->isStaticOrKinematicObject() && m_islandOfObject[static_cast<std::size_t>(i)] == -1) flood(object);
    }
    for (int i : m_kinematicWakers) {
        btBroadphaseProxy* proxy = m_collisionObjects[i]->getBroadphaseHandle();
        if (!proxy) continue;
        partners.forEachPairOf(proxy, [&](btBroadphasePair& pair) {
            const btCollisionObject* other = otherObjectOf(pair, proxy);
            if (!other || other->isStaticOrKinematicObject()) return;
            const int index = other->getWorldArrayIndex();
            if (index >= 0 && index < objectCount && m_islandOfObject[static_cast<std::size_t>(index)] == -1) flood(other);
        });
    }

    // Elements in world order, as the library numbers them; each island's root is its first.
    std::sort(m_floodObjects.begin(), m_floodObjects.end());
    const int elementCount = static_cast<int>(m_floodObjects.size());
    m_componentRoots.assign(static_cast<std::size_t>(component), -1);
    unionFind.reset(elementCount);
    for (int e = 0; e < elementCount; ++e) {
        const int index = m_floodObjects[static_cast<std::size_t>(e)];
        int& root = m_componentRoots[static_cast<std::size_t>(m_islandOfObject[static_cast<std::size_t>(index)])];
        if (root < 0) root = e;
        btElement& element = unionFind.getElement(e);
        element.m_id = root;
        element.m_sz = index;
        m_islandOfObject[static_cast<std::size_t>(index)] = root;
        btCollisionObject* object = m_collisionObjects[index];
        if (object->getIslandTag() != root) object->setIslandTag(root);
        if (object->getCompanionId() != -1) object->setCompanionId(-1);
        if (object->getHitFraction() != btScalar(1)) object->setHitFraction(btScalar(1));
    }
}

int MyDiscreteDynamicsWorld::islandOf(const btCollisionObject* a, const btCollisionObject* b) const
{
    if (!m_floodedIslands) return islandIdOf(a, b);
    for (const btCollisionObject* object : {a, b}) {
        const int index = object->getWorldArrayIndex();
        if (index >= 0 && static_cast<std::size_t>(index) < m_islandOfObject.size() && m_islandOfObject[static_cast<std::size_t>(index)] >= 0)
            return m_islandOfObject[static_cast<std::size_t>(index)];
    }
    return -1;
}

void MyDiscreteDynamicsWorld::clearFloodedIslands()
{
    for (int index : m_floodObjects) {
        if (static_cast<std::size_t>(index) < m_islandOfObject.size()) m_islandOfObject[static_cast<std::size_t>(index)] = -1;
    }
    m_floodObjects.clear();
    m_floodedIslands = false;
}

void MyDiscreteDynamicsWorld::calculateAllIslands()
{
    btUnionFind& unionFind = m_islandManager->getUnionFind();
    const int objectCount = m_collisionObjects.size();
    // The moving objects are numbered in world order. The library keeps the number in each
    // object's island tag while it joins them; here it stays in our own array.
    m_unionIndex.assign(static_cast<std::size_t>(objectCount), -1);
    int elementCount = 0;
    for (int i = 0; i < objectCount; ++i) {
        if (!m_collisionObjects[i]->isStaticOrKinematicObject()) m_unionIndex[static_cast<std::size_t>(i)] = elementCount++;
    }
    unionFind.reset(elementCount);
    const auto elementOf = [&](const btCollisionObject* object) {
        const int index = object->getWorldArrayIndex();
        return index >= 0 && index < objectCount ? m_unionIndex[static_cast<std::size_t>(index)] : -1;
    };
    const auto join = [&](const btCollisionObject* a, const btCollisionObject* b) {
        const int ea = elementOf(a);
        const int eb = elementOf(b);
        if (ea >= 0 && eb >= 0) unionFind.unite(ea, eb);
    };
    btOverlappingPairCache* pairCache = getPairCache();
    const int pairCount = pairCache->getNumOverlappingPairs();
    btBroadphasePair* pairs = pairCount ? pairCache->getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < pairCount; ++i) {
        const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if (a && a->mergesSimulationIslands() && b && b->mergesSimulationIslands()) join(a, b);
    }
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
        const btPersistentManifold* manifold = m_predictiveManifolds[i];
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if (a && !a->isStaticOrKinematicObject() && b && !b->isStaticOrKinematicObject()) join(a, b);
    }
    for (int i = 0; i < m_constraints.size(); ++i) {
        const btTypedConstraint* constraint = m_constraints[i];
        if (!constraint->isEnabled()) continue;
        const btRigidBody& a = constraint->getRigidBodyA();
        const btRigidBody& b = constraint->getRigidBodyB();
        if (!a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject()) join(&a, &b);
    }
    for (int i = 0; i < objectCount; ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        const int element = m_unionIndex[static_cast<std::size_t>(i)];
        const int tag = element >= 0 ? unionFind.find(element) : -1;
        const int companion = element >= 0 ? -1 : -2;
        if (element >= 0) unionFind.getElement(element).m_sz = i;
        if (object->getIslandTag() != tag) object->setIslandTag(tag);
        if (object->getCompanionId() != companion) object->setCompanionId(companion);
        if (object->getHitFraction() != btScalar(1)) object->setHitFraction(btScalar(1));
    }
}

void MyDiscreteDynamicsWorld::buildIslands(btDispatcher* dispatcher)
{
    BT_PROFILE("buildIslands");
    btUnionFind& unionFind = m_islandManager->getUnionFind();
    btCollisionObjectArray& objects = getCollisionObjectArray();
    const int elementCount = unionFind.getNumElements();

    // Every element points at its island's root; roots are element indexes, so a counting sort
    // by root puts the islands together.
    m_islandStarts.assign(static_cast<std::size_t>(elementCount) + 1, 0);
    for (int i = 0; i < elementCount; ++i) {
        const int root = unionFind.find(i);
        unionFind.getElement(i).m_id = root;
        ++m_islandStarts[static_cast<std::size_t>(root) + 1];
    }
    for (int i = 0; i < elementCount; ++i) m_islandStarts[i + 1] += m_islandStarts[i];
    m_sortedElements.resize(static_cast<std::size_t>(elementCount));
    for (int i = 0; i < elementCount; ++i) {
        const btElement& element = unionFind.getElement(i);
        m_sortedElements[static_cast<std::size_t>(m_islandStarts[element.m_id]++)] = element;
    }
    for (int i = 0; i < elementCount; ++i) unionFind.getElement(i) = m_sortedElements[static_cast<std::size_t>(i)];

    // An island all of whose bodies are ready to sleep goes to sleep; in any other island the
    // sleeping bodies wake, with their sleep timers restarted.
    for (int start = 0, end = 0; start < elementCount; start = end) {
        const int islandId = unionFind.getElement(start).m_id;
        for (end = start + 1; end < elementCount && unionFind.getElement(end).m_id == islandId; ++end) {
        }
        bool allSleeping = true;
        for (int k = start; k < end && allSleeping; ++k) {
            const btCollisionObject* object = objects[unionFind.getElement(k).m_sz];
            if (object->getIslandTag() != islandId) continue;
            const int state = object->getActivationState();
            if (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION) allSleeping = false;
        }
        for (int k = start; k < end; ++k) {
            btCollisionObject* object = objects[unionFind.getElement(k).m_sz];
            if (object->getIslandTag() != islandId) continue;
            if (allSleeping) {
                if (object->getActivationState() != ISLAND_SLEEPING) object->setActivationState(ISLAND_SLEEPING);
            } else if (object->getActivationState() == ISLAND_SLEEPING) {
                object->setActivationState(WANTS_DEACTIVATION);
                object->setDeactivationTime(btScalar(0));
            }
        }
    }

    // Kinematic bodies do not join islands, but an awake one wakes whatever it touches.
    if (m_floodedIslands) {
        // Through the awake kinematic bodies' own pairs (the islands of what they touch were
        // found from them).
        PartnerPairCache& partners = *partnerCache();
        for (int i : m_kinematicWakers) {
            btCollisionObject* kinematic = m_collisionObjects[i];
            partners.forEachPairOf(kinematic->getBroadphaseHandle(), [&](btBroadphasePair& pair) {
                if (!pair.m_algorithm) return;
                m_pairManifolds.resize(0);
                pair.m_algorithm->getAllContactManifolds(m_pairManifolds);
                for (int m = 0; m < m_pairManifolds.size(); ++m) {
                    btPersistentManifold* manifold = m_pairManifolds[m];
                    btCollisionObject* a = const_cast<btCollisionObject*>(manifold->getBody0());
                    btCollisionObject* b = const_cast<btCollisionObject*>(manifold->getBody1());
                    (a == kinematic ? b : a)->activate();
                }
            });
        }
        return;
    }
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int i = 0; i < manifoldCount; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        btCollisionObject* a = const_cast<btCollisionObject*>(manifold->getBody0());
        btCollisionObject* b = const_cast<btCollisionObject*>(manifold->getBody1());
        if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING) continue;
        if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
        if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    }
}

void MyDiscreteDynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    BT_PROFILE("solveConstraints");
    btCollisionWorld* world = getCollisionWorld();
    btDispatcher* dispatcher = world->getDispatcher();
    m_constraintSolver->prepareSolve(world->getNumCollisionObjects(), dispatcher->getNumManifolds());

    buildIslands(dispatcher);

    btUnionFind& unionFind = m_islandManager->getUnionFind();
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    const int elementCount = unionFind.getNumElements();

    // Awake islands in union-find order; slotOfIsland maps an island id to its place.
    std::vector<int> slotOfIsland(static_cast<std::size_t>(elementCount), -1);
    struct Span {
        int islandId;
        std::size_t bodyStart, bodyCount;
    };
    std::vector<Span> spans;
    m_islandBodies.clear();
    for (int start = 0, end = 0; start < elementCount; start = end) {
        const int islandId = unionFind.getElement(start).m_id;
        bool sleeping = true;
        const std::size_t bodyStart = m_islandBodies.size();
        for (end = start; end < elementCount && unionFind.getElement(end).m_id == islandId; ++end) {
            btCollisionObject* object = objects[unionFind.getElement(end).m_sz];
            m_islandBodies.push_back(object);
            if (object->isActive()) sleeping = false;
        }
        if (sleeping) {
            m_islandBodies.resize(bodyStart);
            continue;
        }
        slotOfIsland[static_cast<std::size_t>(islandId)] = static_cast<int>(spans.size());
        spans.push_back({islandId, bodyStart, m_islandBodies.size() - bodyStart});
    }

    // The same filter as the library's island builder: manifolds with an awake side that need a
    // response. Manifolds and constraints are bucketed by island in one counting pass.
    // The manifolds to look at: every one the dispatcher lists or, when the islands were found
    // from the awake bodies, those of the solved islands' own pairs and the predictive ones.
    m_gatheredManifolds.clear();
    if (m_floodedIslands) {
        PartnerPairCache& partners = *partnerCache();
        const auto solved = [&](const btCollisionObject* object) {
            const int island = islandOf(object, object);
            return island >= 0 && island < elementCount && slotOfIsland[static_cast<std::size_t>(island)] >= 0;
        };
        for (btCollisionObject* object : m_islandBodies) {
            btBroadphaseProxy* proxy = object->getBroadphaseHandle();
            if (!proxy) continue;
            const int index = object->getWorldArrayIndex();
            partners.forEachPairOf(proxy, [&](btBroadphasePair& pair) {
                if (!pair.m_algorithm) return;
                const btCollisionObject* other = otherObjectOf(pair, proxy);
                // A pair within the solved islands is taken from its first body.
                if (other && other->getWorldArrayIndex() < index && solved(other)) return;
                m_pairManifolds.resize(0);
                pair.m_algorithm->getAllContactManifolds(m_pairManifolds);
                for (int m = 0; m < m_pairManifolds.size(); ++m) m_gatheredManifolds.push_back(m_pairManifolds[m]);
            });
        }
        for (int i = 0; i < m_predictiveManifolds.size(); ++i) m_gatheredManifolds.push_back(m_predictiveManifolds[i]);
    } else {
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) m_gatheredManifolds.push_back(dispatcher->getManifoldByIndexInternal(i));
    }
    const int manifoldCount = static_cast<int>(m_gatheredManifolds.size());
    std::vector<int> manifoldSlot(static_cast<std::size_t>(manifoldCount), -1);
    std::vector<std::size_t> manifoldStart(spans.size() + 1, 0), constraintStart(spans.size() + 1, 0);
    std::vector<bool> hasKinematic(spans.size(), false);
    std::vector<int> contactCount(spans.size(), 0);
    const bool deterministicPairs = world->getDispatchInfo().m_deterministicOverlappingPairs;
    for (int i = 0; i < manifoldCount; ++i) {
        btPersistentManifold* manifold = m_gatheredManifolds[static_cast<std::size_t>(i)];
        if (deterministicPairs && manifold->getNumContacts() == 0) continue;
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING) continue;
        if (!dispatcher->needsResponse(a, b)) continue;
        const int islandId = islandOf(a, b);
        if (islandId < 0 || islandId >= elementCount) continue;
        const int slot = slotOfIsland[static_cast<std::size_t>(islandId)];
        if (slot < 0) continue;
        manifoldSlot[static_cast<std::size_t>(i)] = slot;
        ++manifoldStart[static_cast<std::size_t>(slot) + 1];
        contactCount[static_cast<std::size_t>(slot)] += manifold->getNumContacts();
        if (touchesKinematic(a, b)) hasKinematic[static_cast<std::size_t>(slot)] = true;
    }
    std::vector<int> constraintSlot(static_cast<std::size_t>(m_constraints.size()), -1);
    for (int i = 0; i < m_constraints.size(); ++i) {
        btTypedConstraint* constraint = m_constraints[i];
        const int islandId = islandOf(&constraint->getRigidBodyA(), &constraint->getRigidBodyB());
        if (islandId < 0 || islandId >= elementCount) continue;
        const int slot = slotOfIsland[static_cast<std::size_t>(islandId)];
        if (slot < 0) continue;
        constraintSlot[static_cast<std::size_t>(i)] = slot;
        ++constraintStart[static_cast<std::size_t>(slot) + 1];
        if (touchesKinematic(&constraint->getRigidBodyA(), &constraint->getRigidBodyB())) {
            hasKinematic[static_cast<std::size_t>(slot)] = true;
        }
    }
    for (std::size_t s = 0; s < spans.size(); ++s) {
        manifoldStart[s + 1] += manifoldStart[s];
        constraintStart[s + 1] += constraintStart[s];
    }
    m_islandManifolds.assign(manifoldStart.back(), nullptr);
    m_islandConstraints.assign(constraintStart.back(), nullptr);
    {
        std::vector<std::size_t> next(manifoldStart.begin(), manifoldStart.end() - 1);
        for (int i = 0; i < manifoldCount; ++i) {
            const int slot = manifoldSlot[static_cast<std::size_t>(i)];
            if (slot >= 0) m_islandManifolds[next[static_cast<std::size_t>(slot)]++] = m_gatheredManifolds[static_cast<std::size_t>(i)];
        }
        std::vector<std::size_t> nextConstraint(constraintStart.begin(), constraintStart.end() - 1);
        for (int i = 0; i < m_constraints.size(); ++i) {
            const int slot = constraintSlot[static_cast<std::size_t>(i)];
            if (slot >= 0) m_islandConstraints[nextConstraint[static_cast<std::size_t>(slot)]++] = m_constraints[i];
        }
    }

    // Kinematic bodies can sit in several islands at once, and the library's solver marks every
    // body it converts (companion id) without synchronisation: islands that touch one are solved
    // one after another on this thread.
    m_islands.clear();
    m_serialIslands.clear();
    for (std::size_t s = 0; s < spans.size(); ++s) {
        PhysicsIsland island;
        island.islandId = spans[s].islandId;
        island.bodies = m_islandBodies.data() + spans[s].bodyStart;
        island.numBodies = static_cast<int>(spans[s].bodyCount);
        island.numManifolds = static_cast<int>(manifoldStart[s + 1] - manifoldStart[s]);
        island.manifolds = island.numManifolds ? m_islandManifolds.data() + manifoldStart[s] : nullptr;
        island.numConstraints = static_cast<int>(constraintStart[s + 1] - constraintStart[s]);
        island.constraints = island.numConstraints ? m_islandConstraints.data() + constraintStart[s] : nullptr;
        island.numContacts = contactCount[s];
        (hasKinematic[s] ? m_serialIslands : m_islands).push_back(island);
    }
    // Largest first, so that the last island handed out is a small one. Islands are independent:
    // the order they are solved in does not change their results.
    std::stable_sort(m_islands.begin(), m_islands.end(), [](const PhysicsIsland& a, const PhysicsIsland& b) {
        return islandWorkNs(a) > islandWorkNs(b);
    });
    m_lastIslandCount = static_cast<std::int32_t>(spans.size());
    // Island k of n goes to the thread whose even share holds k: its bodies' pairs go to the same
    // thread in the next step's narrow phase.
    m_objectShareKeys.resize(static_cast<std::size_t>(objects.size()), 0);
    for (std::size_t k = 0; k < m_islands.size(); ++k) {
        const auto key = static_cast<std::uint16_t>((std::uint64_t(k) << 16) / m_islands.size());
        const PhysicsIsland& island = m_islands[k];
        for (int b = 0; b < island.numBodies; ++b) {
            const int index = island.bodies[b]->getWorldArrayIndex();
            if (index >= 0 && static_cast<std::size_t>(index) < m_objectShareKeys.size()) m_objectShareKeys[static_cast<std::size_t>(index)] = key;
        }
    }
    if (auto* myDispatcher = dynamic_cast<MyCollisionDispatcher*>(dispatcher)) myDispatcher->setObjectShareKeys(&m_objectShareKeys);

    m_integratedWithIsland.assign(static_cast<std::size_t>(objects.size()), 0);
    m_activationWithIslands = m_actions.size() == 0;
    m_islandsSolved = true;
    SolverIslandCallback callback(this, m_constraintSolver, solverInfo, getDebugDrawer(), dispatcher);
    parallelIslandDispatch(m_islands, callback);
    m_mostIslandThreads = std::max(m_mostIslandThreads, lastIslandDispatchThreadCount());
    for (const PhysicsIsland& island : m_serialIslands) callback.processIsland(island);

    m_constraintSolver->allSolved(solverInfo, getDebugDrawer());
}
