#pragma once
// Dynamics world whose per-body passes and simulation islands run in parallel.
#include <BulletCollision/CollisionDispatch/btUnionFind.h>
#include <btBulletDynamicsCommon.h>

class PartnerPairCache;

#include <cstdint>
#include <mutex>
#include <vector>

// One simulation island as the solver sees it. Arrays are null when their count is 0.
struct PhysicsIsland {
    btCollisionObject** bodies = nullptr;
    int numBodies = 0;
    btPersistentManifold** manifolds = nullptr;
    int numManifolds = 0;
    btTypedConstraint** constraints = nullptr;
    int numConstraints = 0;
    // Contact points over all the island's manifolds.
    int numContacts = 0;
    int islandId = -1;
};

// Estimated time to solve the island on one thread, in nanoseconds: its MLCP grows by three rows
// per contact point (normal and two friction directions) and up to six per constraint, and in
// islands of the sizes our scenes make the solve costs about the same per row.
std::int64_t islandWorkNs(const PhysicsIsland& island);

class PhysicsIslandCallback {
public:
    virtual ~PhysicsIslandCallback() = default;
    // Called concurrently for different islands.
    virtual void processIsland(const PhysicsIsland& island) = 0;
};

// Solves every island of the array through the callback, on as many threads as their estimated
// work is worth (on the calling thread when that is one); each thread takes the next island in
// array order whenever it is free.
void parallelIslandDispatch(std::vector<PhysicsIsland>& islands, PhysicsIslandCallback& callback);
// The threads that solved islands in the last dispatch of the process (any world).
std::int32_t lastIslandDispatchThreadCount();

class MyDiscreteDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    MyDiscreteDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                            btCollisionConfiguration* configuration);
    ~MyDiscreteDynamicsWorld() override;

    // The library build we link has no replaceable island dispatch, so the islands are gathered
    // and handed to parallelIslandDispatch here.
    void solveConstraints(btContactSolverInfo& solverInfo) override;

    // Islands solved in the last step (sleeping islands are not counted).
    std::int32_t getLastIslandCount() const { return m_lastIslandCount; }
    // The bodies of the islands the last step solved: every body the step can have moved on.
    const std::vector<btCollisionObject*>& getLastAwakeIslandBodies() const { return m_islandBodies; }
    // The moving (dynamic and kinematic) bodies, in no particular order. Each moving body's third
    // user index holds its place here while it is in the world: nothing else may set it.
    const btAlignedObjectArray<btRigidBody*>& getMovingBodies() const { return m_nonStaticRigidBodies; }
    // The last step found its islands from the awake bodies and collided only their pairs.
    bool lastStepWentByAwakeBodies() const { return m_lastStepListed; }
    // The most threads that solved this world's islands within one step, over its life.
    std::int32_t getMostIslandThreads() const { return m_mostIslandThreads; }

    // Bounding boxes are computed in parallel; the broadphase, which is not thread-safe, takes
    // them on this thread in world order.
    void updateAabbs() override;

    // Moves the plain bodies of a just-solved island on by one step (called for different
    // islands concurrently); integrateTransforms then leaves them alone. In a world without
    // actions it also updates their sleep timers and states, which updateActivationState then
    // leaves alone.
    void integrateIslandBodies(const PhysicsIsland& island, btScalar timeStep);

    // Joins the moving objects into simulation islands as the library does (over overlapping
    // pairs, predictive contacts and enabled constraints) and leaves every object with the same
    // island tag, companion id and hit fraction, but writes a field only where its value
    // changes: the objects belong to the threads that solved them last, and rewriting a field
    // the object already holds would hand its cache line to this thread every step.
    void calculateSimulationIslands() override;
    // Within a step of a world whose pair cache keeps each proxy's partners and most of whose
    // objects sleep, only the islands that hold an awake body are found, from those bodies
    // (sleeping islands keep what they had), and the narrow phase and the solver look only at
    // their pairs.
    void performDiscreteCollisionDetection() override;

    // As the library's, but the moving-body list keeps each body's position, so that removing a
    // body does not search the list: taking every body out of a world cost the square of their
    // number. The list keeps the library's order.
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

    // Bodies that may rest. Once such a body is asleep, stopped, free of forces and its box is
    // made from where it stands, the steps stop looking at it: a resting body costs a step
    // nothing until its island wakes or noteWritten is called for it. Whatever changes a body
    // that may rest from outside a step (places it, sets its velocity, applies a force or an
    // impulse, wakes it, changes its shape, flags or mass) must say so: one changed without
    // notice rests on as it was (setCheckResting finds such writers). The game's writers call
    // BodyPhysicsProxy::noteWritten (or noteBodyWritten), which tells this world and the passes
    // of its physics; noteWritten here is the world's own part of that.
    void letRest(const btCollisionObject* object);
    void noteWritten(const btCollisionObject* object);
    // Bodies resting now.
    std::int32_t getRestingCount() const { return m_restingCount; }
    // The objects the last step looked at (every object but the resting ones).
    std::int32_t getLastLookedAtCount() const { return m_lastLookedAt; }
    // Fills `bodies` with the moving bodies that are not resting: every awake one among them.
    void listUnrestingBodies(std::vector<btRigidBody*>& bodies);
    // Every resting body is looked at every step, and one found changed without notice is a
    // fatal error: for tests and audits of the writers (also on with VORLIX_CHECK_RESTING=1).
    static void setCheckResting(bool check);

    void addCollisionObject(btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
                            int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override;
    void removeCollisionObject(btCollisionObject* object) override;
    int stepSimulation(btScalar timeStep, int maxSubSteps = 1, btScalar fixedTimeStep = btScalar(1.) / btScalar(60.)) override;

    // As the library's passes over the moving bodies, but a sleeping body that has stopped (the
    // most a world holds) is only looked at, never written: clearing its forces, which are zero,
    // would hand its cache line to this thread every step.
    void saveKinematicState(btScalar timeStep) override;
    void applyGravity() override;
    void clearForces() override;
    void synchronizeMotionStates() override;

protected:
    // Bodies moved on with their islands had their sleep timers and states updated there, on
    // their islands' threads, when the world has no actions (which the library runs between
    // moving the bodies and this pass); the rest are updated here as the library does.
    void updateActivationState(btScalar timeStep) override;
    // Wakes the threads the step's first shared loop will want, then steps.
    void internalSingleStepSimulation(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;

private:
    // Bodies whose continuous collision sweeps read the broadphase's shared ray stack and append
    // to the shared predictive-manifold list: they are handled on the stepping thread. Sleeping
    // bodies are in neither list.
    // Orders the union-find by island in one counting pass (stable: bodies keep world order
    // within an island) and updates the islands' sleeping states as the library's island builder
    // does, waking what an awake kinematic body touches.
    void buildIslands(btDispatcher* dispatcher);

    // Splits the awake bodies of `bodies` (each once) by whether their continuous collision sweeps.
    PartnerPairCache* partnerCache() const;
    // The object on the other side of a pair of the proxy's (null when the pair holds none).
    static const btCollisionObject* otherObjectOf(const btBroadphasePair& pair, const btBroadphaseProxy* proxy);
    // The islands of the awake objects (and of what awake kinematic bodies touch), found through
    // the pair cache; the union-find and the objects' tags hold them as calculateAllIslands
    // leaves them for those objects.
    void floodIslands();
    // Every object's island, over all pairs, as the library finds them.
    void calculateAllIslands();
    // The island of the first of the two that is in one this step, or -1.
    int islandOf(const btCollisionObject* a, const btCollisionObject* b) const;
    void clearFloodedIslands();

    void splitContinuousBodies(const std::vector<btRigidBody*>& bodies, std::vector<btRigidBody*>& continuous,
                               std::vector<btRigidBody*>& plain);
    // The step's moving bodies that are not asleep and stopped, found once after the pre-tick
    // callback (in predictUnconstraintMotion): awake, kinematic, or sleeping with a velocity.
    // A sleeping body is woken within the step only by its island, so these and the bodies of
    // the islands the step solved are every body the rest of the step can change.
    void gatherStepBodies();
    // The moving bodies a pass of the step looks at: m_stepBodies and, once the islands have
    // been solved, their bodies, each once; every moving body when the pass is called outside a
    // step.
    const std::vector<btRigidBody*>& passBodies();
    // The body was moved on with its island this step.
    bool movedWithIsland(const btRigidBody* body) const;
    // One body's part of the activation pass.
    static void updateBodyActivation(btRigidBody* body, btScalar timeStep);

    struct ObjectAabb {
        btVector3 min;
        btVector3 max;
        // What the object's broadphase box was last made from.
        btTransform transform;
        btTransform interpolationTransform;
        const btCollisionObject* object = nullptr;
        const btCollisionShape* shape = nullptr;
        bool update = false;
    };
    // A body just pushed onto the moving-body list is recorded at its position there.
    void noteNonStaticAdded(int sizeBefore);

    // Per collision object (world index), what the resting lists know of it.
    enum RestFlags : std::uint8_t {
        kMayRest = 1,   // letRest was called for it
        kResting = 2,   // looked at in no step
        kListed = 4,    // in m_liveObjects (or m_notedObjects)
        kMoving = 8,    // on the moving-body list
    };
    // Takes the noted objects into the live list (checking the resting ones first, when asked
    // to) and leaves it in world order, each object once; with `settle`, the objects that now
    // stand still leave it and rest.
    void refreshLiveObjects(bool settle);
    // Calls f(btRigidBody*) for each moving body that is not resting, in world order.
    template <typename F>
    void forEachUnrestingBody(F f)
    {
        refreshLiveObjects(false);
        for (int i : m_liveObjects) {
            if (m_restFlags[static_cast<std::size_t>(i)] & kMoving) f(btRigidBody::upcast(m_collisionObjects[i]));
        }
    }
    // The object is asleep, stopped, free of forces and its box is made from where it stands;
    // `why` names what is not, when it is not.
    bool standsStill(int index, const char** why) const;
    // Takes the object out of the world, its rest flags and box following the object that takes
    // its place.
    void eraseObject(btCollisionObject* object);
    void resetRestFlags();

    std::vector<std::uint8_t> m_restFlags;
    // The objects the steps look at, ascending after each refresh.
    std::vector<int> m_liveObjects;
    // m_liveObjects is in world order, each object once, and names no place past the end.
    bool m_liveInOrder = false;
    std::vector<int> m_refreshScratch;
    // Objects woken or changed since the last refresh.
    std::mutex m_noteMutex;
    std::vector<int> m_notedObjects;
    std::int32_t m_restingCount = 0;
    std::int32_t m_lastLookedAt = 0;

    btAlignedObjectArray<ObjectAabb> m_objectAabbs;
    // The objects updateAabbs found awake (world indexes, ascending), those of them that are
    // awake kinematic bodies, and the boxes it made again; valid within the step.
    std::vector<int> m_awakeObjects;
    std::vector<int> m_kinematicWakers;
    std::vector<int> m_boxUpdates;
    bool m_awakeObjectsValid = false;
    // The last step collided and solved from the awake objects' lists.
    bool m_lastStepListed = false;
    // Per collision object (world index): in m_awakeObjects.
    std::vector<std::uint8_t> m_awakeFlags;
    std::vector<btBroadphasePair*> m_awakePairs;
    // This step's islands were found by floodIslands.
    bool m_floodedIslands = false;
    // Per collision object (world index): its island (root element) this step, or -1.
    std::vector<int> m_islandOfObject;
    std::vector<int> m_floodObjects;
    std::vector<btCollisionObject*> m_floodStack;
    std::vector<int> m_componentRoots;
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> m_joinLinks;
    std::vector<btPersistentManifold*> m_gatheredManifolds;
    btManifoldArray m_pairManifolds;
    std::vector<btRigidBody*> m_stepBodies;
    std::vector<btRigidBody*> m_stepAndIslandBodies;
    // Per collision object (world index): listed in m_stepAndIslandBodies (cleared after use).
    std::vector<std::uint8_t> m_listed;
    std::vector<btRigidBody*> m_allBodies;
    // Between gatherStepBodies and the end of the step.
    bool m_stepListsValid = false;
    // The step's islands have been solved (m_islandBodies holds their bodies).
    bool m_islandsSolved = false;
    // m_stepAndIslandBodies is built for this step.
    bool m_combinedBuilt = false;
    // m_stepAndIslandBodies holds what the step just taken can have moved.
    bool m_syncListValid = false;
    // Per collision object (world index): its element in the union-find, or -1.
    std::vector<int> m_unionIndex;
    std::vector<int> m_islandStarts;
    std::vector<btElement> m_sortedElements;
    std::vector<btCollisionObject*> m_islandBodies;
    std::vector<btPersistentManifold*> m_islandManifolds;
    std::vector<btTypedConstraint*> m_islandConstraints;
    std::vector<PhysicsIsland> m_islands;
    std::vector<PhysicsIsland> m_serialIslands;
    // Per collision object (world index): moved on with its island this step.
    std::vector<std::uint8_t> m_integratedWithIsland;
    // This step's islands updated their bodies' activation as well.
    bool m_activationWithIslands = false;
    // Per collision object (world index): where its island stood among last step's islands.
    std::vector<std::uint16_t> m_objectShareKeys;
    std::int32_t m_lastIslandCount = 0;
    std::int32_t m_mostIslandThreads = 0;
};
