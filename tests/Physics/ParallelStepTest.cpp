// The parallel step: the range loop's inline rule, the solver pool, and independent islands
// that give the same results stepped in parallel as stepped serially, also on one core, and the
// island pass that matches the library's.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include "PhysicsTestSupport.h"
#include "support/FreshProcess.h"

#include "VorlixCommon/Physics/MyCollisionDispatcher.h"
#include "VorlixCommon/Physics/MyConstraintSolverPool.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/ParallelRange.h"
#include "platform/tasks/TaskLayer.h"

using namespace physicstest;

namespace {

// Restores the process-wide loop mode after a test.
class TaskApiScope {
public:
    explicit TaskApiScope(std::int32_t mode) : m_previous(g_physicsTaskApi) { g_physicsTaskApi = mode; }
    ~TaskApiScope() { g_physicsTaskApi = m_previous; }

private:
    std::int32_t m_previous;
};

std::vector<std::pair<int, int>> rangesOf(std::int32_t n, std::int32_t grain, std::uint64_t& dispatched)
{
    std::mutex lock;
    std::vector<std::pair<int, int>> ranges;
    const std::uint64_t before = parallelRangeDispatchCount();
    parallelRange(n, grain, [&](std::int32_t first, std::int32_t last) {
        std::lock_guard<std::mutex> guard(lock);
        ranges.emplace_back(first, last);
    });
    dispatched = parallelRangeDispatchCount() - before;
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

TEST(ParallelRange, SmallCountsRunInlineLargerOnesInGrainSizedBlocks)
{
    TaskApiScope parallel(kPhysicsTaskApiParallel);
    std::uint64_t dispatched = 0;
    EXPECT_EQ(rangesOf(8, 8, dispatched), (std::vector<std::pair<int, int>>{{0, 8}}));
    EXPECT_EQ(dispatched, 0u);
    EXPECT_EQ(rangesOf(9, 8, dispatched), (std::vector<std::pair<int, int>>{{0, 8}, {8, 9}}));
    EXPECT_EQ(dispatched, 1u);
    EXPECT_TRUE(rangesOf(0, 8, dispatched).empty());
    EXPECT_EQ(dispatched, 0u);
}

TEST(ParallelRange, AnyOtherModeRunsOnceOnTheCallingThread)
{
    TaskApiScope serial(0);
    std::uint64_t dispatched = 0;
    EXPECT_EQ(rangesOf(100, 8, dispatched), (std::vector<std::pair<int, int>>{{0, 100}}));
    EXPECT_EQ(dispatched, 0u);
}

TEST(ConstraintSolverPool, OneSolverSerialisesConcurrentIslandsAndReportsMlcp)
{
    MyConstraintSolverPool pool(1);
    EXPECT_EQ(pool.getSolverType(), BT_MLCP_SOLVER);
    EXPECT_EQ(MyConstraintSolverPool(0).getSolverType(), BT_SEQUENTIAL_IMPULSE_SOLVER);

    // Many threads solve empty groups at once through the single record; every call returns.
    btContactSolverInfo info;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                pool.solveGroup(nullptr, 0, nullptr, 0, nullptr, 0, info, nullptr, nullptr);
                done.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(done.load(), 800);
    pool.reset();
}

// Records which islands were solved, by id, from whichever thread solves them.
class RecordingIslands : public PhysicsIslandCallback {
public:
    void processIsland(const PhysicsIsland& island) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(island.numManifolds));
        std::lock_guard<std::mutex> guard(m_lock);
        solved.push_back(island.islandId);
    }
    std::vector<int> solved;

private:
    std::mutex m_lock;
};

TEST(IslandDispatch, EveryIslandIsSolvedOnceInParallelOrInline)
{
    struct Case {
        std::int32_t mode;
        int islands;
        int contactsEach;
        bool shared;
    };
    // Parallel with plenty of work, parallel with many islands of too little work in all, and
    // serial mode.
    for (const Case c : {Case{kPhysicsTaskApiParallel, 300, 100, true}, Case{kPhysicsTaskApiParallel, 20, 1, false},
                         Case{0, 300, 100, false}}) {
        TaskApiScope mode(c.mode);
        std::vector<PhysicsIsland> islands(static_cast<std::size_t>(c.islands));
        for (int i = 0; i < c.islands; ++i) {
            islands[static_cast<std::size_t>(i)].islandId = i;
            islands[static_cast<std::size_t>(i)].numManifolds = (c.contactsEach + 3) / 4;
            islands[static_cast<std::size_t>(i)].numContacts = c.contactsEach;
        }
        RecordingIslands callback;
        parallelIslandDispatch(islands, callback);
        std::sort(callback.solved.begin(), callback.solved.end());
        std::vector<int> expected(static_cast<std::size_t>(c.islands));
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(callback.solved, expected) << c.islands << " islands, mode " << c.mode;
        if (!c.shared) EXPECT_EQ(lastIslandDispatchThreadCount(), 1);
        if (c.shared && platform::tasks::currentConcurrency() >= 2) EXPECT_GE(lastIslandDispatchThreadCount(), 2);
    }
}

TEST(IslandDispatch, WorkGrowsWithContactsAndConstraints)
{
    PhysicsIsland empty;
    PhysicsIsland contacts;
    contacts.numContacts = 10;
    PhysicsIsland constraints;
    constraints.numConstraints = 10;
    EXPECT_GT(islandWorkNs(empty), 0);
    EXPECT_GT(islandWorkNs(contacts), islandWorkNs(empty));
    EXPECT_GT(islandWorkNs(constraints), islandWorkNs(contacts));  // up to six rows each, not three
}

// Every item of a claimed loop is visited exactly once, by however many threads the loop was
// given, and a loop given one thread (or run outside parallel mode) is never handed to the pool.
TEST(ParallelClaim, EveryItemOnceAndOneThreadRunsInline)
{
    struct Case {
        std::int32_t mode;
        std::int32_t n;
        std::int32_t threads;
        std::int32_t chunk;
        bool handedOut;
    };
    const Case cases[] = {
        {kPhysicsTaskApiParallel, 1000, 4, 0, true},  {kPhysicsTaskApiParallel, 1000, 3, 1, true},
        {kPhysicsTaskApiParallel, 7, 8, 0, true},      {kPhysicsTaskApiParallel, 1000, 1, 0, false},
        {kPhysicsTaskApiParallel, 1, 8, 0, false},     {kPhysicsTaskApiParallel, 0, 8, 0, false},
        {0, 1000, 8, 0, false},
    };
    for (const Case& c : cases) {
        TaskApiScope mode(c.mode);
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(c.n));
        std::atomic<int> calls{0};
        const std::uint64_t before = parallelRangeDispatchCount();
        parallelClaim(c.n, c.threads, [&](std::int32_t first, std::int32_t last) {
            calls.fetch_add(1);
            for (std::int32_t i = first; i < last; ++i) visits[static_cast<std::size_t>(i)].fetch_add(1);
        }, c.chunk);
        const std::uint64_t dispatched = parallelRangeDispatchCount() - before;
        for (std::int32_t i = 0; i < c.n; ++i) EXPECT_EQ(visits[static_cast<std::size_t>(i)].load(), 1) << "item " << i << " of " << c.n;
        EXPECT_EQ(dispatched, c.handedOut ? 1u : 0u) << c.n << " items on " << c.threads;
        if (!c.handedOut) EXPECT_EQ(calls.load(), c.n > 0 ? 1 : 0);
        if (c.chunk == 1) EXPECT_EQ(calls.load(), c.n);
    }
}

// Shares of any size, empty ones too: each item once, however the threads take from each other.
TEST(ParallelClaim, GivenSharesCoverEveryItemOnce)
{
    TaskApiScope parallel(kPhysicsTaskApiParallel);
    const std::vector<std::vector<std::int32_t>> cases = {
        {0, 100}, {0, 50, 100}, {0, 0, 0, 100}, {0, 97, 98, 99, 100}, {0, 10, 10, 200, 300}, {0, 0}, {0, 3, 3},
    };
    for (const std::vector<std::int32_t>& starts : cases) {
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(starts.back()));
        for (std::int32_t chunk : {0, 1, 7}) {
            for (auto& v : visits) v.store(0);
            parallelClaimShares(starts, [&](std::int32_t first, std::int32_t last) {
                for (std::int32_t i = first; i < last; ++i) visits[static_cast<std::size_t>(i)].fetch_add(1);
            }, chunk);
            for (std::size_t i = 0; i < visits.size(); ++i)
                EXPECT_EQ(visits[i].load(), 1) << "item " << i << " of " << starts.back() << " in " << starts.size() - 1 << " shares";
        }
    }
}

// Each thread in a loop has a place of its own below the loop's thread count, the thread that
// started the loop place 0 (as it has outside any loop): per-place lists need no lock.
TEST(ParallelClaim, EachThreadHasItsOwnPlaceInALoop)
{
    TaskApiScope parallel(kPhysicsTaskApiParallel);
    EXPECT_EQ(currentLoopPlace(), 0);
    constexpr std::int32_t kThreads = 4;
    std::mutex lock;
    std::vector<std::pair<std::int32_t, std::thread::id>> seen;
    const std::thread::id caller = std::this_thread::get_id();
    parallelClaim(4000, kThreads, [&](std::int32_t first, std::int32_t last) {
        volatile double sink = 0;
        for (std::int32_t i = first; i < last; ++i) sink = sink + std::sqrt(double(i));
        std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back(currentLoopPlace(), std::this_thread::get_id());
    });
    std::map<std::int32_t, std::thread::id> threadOfPlace;
    for (const auto& [place, thread] : seen) {
        EXPECT_GE(place, 0);
        EXPECT_LT(place, kThreads);
        if (place == 0) EXPECT_EQ(thread, caller);
        const auto [it, added] = threadOfPlace.emplace(place, thread);
        if (!added) EXPECT_EQ(it->second, thread) << "place " << place << " was taken by two threads";
    }
    EXPECT_EQ(currentLoopPlace(), 0);
}

// A helper may be held up for a long time (busy in another loop, or not given a processor): a
// loop must not wait for helpers that have not started, and one that starts after the loop has
// returned must not run its body.
TEST(ParallelClaim, FinishesWhileEveryHelperIsHeldInAnotherLoop)
{
    TaskApiScope parallel(kPhysicsTaskApiParallel);
    std::atomic<bool> release{false};
    std::atomic<int> holding{0};
    // Every item of this loop blocks until released: each helper that joins it is held there.
    std::thread holder([&] {
        parallelClaim(64, 64, [&](std::int32_t, std::int32_t) {
            holding.fetch_add(1);
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }, 1);
    });
    // Bounds against a hang, not speed limits.
    for (int waited = 0; waited < 2000 && holding.load() < 2; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::atomic<int> visits{0};
    std::atomic<bool> finished{false};
    std::thread caller([&] {
        parallelClaim(64, 8, [&](std::int32_t first, std::int32_t last) { visits.fetch_add(last - first); });
        finished.store(true);
    });
    for (int waited = 0; waited < 10000 && !finished.load(); ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool finishedWhileHeld = finished.load();
    release.store(true);
    caller.join();
    holder.join();
    EXPECT_TRUE(finishedWhileHeld);
    EXPECT_EQ(visits.load(), 64);
}

// Worlds step on threads of their own, each with its own loops at the same time as the others:
// every loop sees each of its items exactly once, however the helpers move between them, and
// helpers that come late to a loop that has been replaced by another one touch neither.
TEST(ParallelClaim, LoopsFromSeveralThreadsAtOnceEachSeeEveryItemOnce)
{
    TaskApiScope parallel(kPhysicsTaskApiParallel);
    constexpr int kCallers = 4;
    constexpr int kLoops = 400;
    std::atomic<int> faults{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            std::vector<std::atomic<int>> visits(200);
            for (int loop = 0; loop < kLoops; ++loop) {
                const std::int32_t n = 1 + (loop * 37 + c * 11) % 200;
                for (std::int32_t i = 0; i < n; ++i) visits[static_cast<std::size_t>(i)].store(0);
                parallelClaim(n, 2 + (loop + c) % 7, [&](std::int32_t first, std::int32_t last) {
                    for (std::int32_t i = first; i < last; ++i) visits[static_cast<std::size_t>(i)].fetch_add(1);
                }, loop % 3);
                for (std::int32_t i = 0; i < n; ++i)
                    if (visits[static_cast<std::size_t>(i)].load() != 1) faults.fetch_add(1);
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST(ParallelClaim, ThreadsFollowTheWorkUpToThePool)
{
    TaskApiScope parallel(kPhysicsTaskApiParallel);
    const std::int32_t pool = static_cast<std::int32_t>(platform::tasks::currentConcurrency());
    EXPECT_EQ(threadsForWork(0), 1);
    EXPECT_EQ(threadsForWork(2 * kWorkPerThreadNs - 1), 1);
    EXPECT_EQ(threadsForWork(2 * kWorkPerThreadNs), std::min(2, pool));
    EXPECT_EQ(threadsForWork(1000 * kWorkPerThreadNs), pool);
    TaskApiScope serial(0);
    EXPECT_EQ(threadsForWork(1000 * kWorkPerThreadNs), 1);
}

// Steps a parallel world of boxes falling far apart from each other (no pairs, no contacts, no
// islands to solve together) once and returns how many loops went to the pool.
std::uint64_t dispatchesOfOneStep(int boxes)
{
    TaskApiScope parallel(kPhysicsTaskApiParallel);
    g_physicsTickState = PhysicsTickState{};
    PhysicsBase physics(1024);
    physics.initWorld();
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    shape.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < boxes; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
        info.m_startWorldTransform = at(float(i % 40) * 3.0f, float(i / 40) * 3.0f, 50.0f);
        bodies.emplace_back(new btRigidBody(info));
        physics.getDynamicsWorld()->addRigidBody(bodies.back().get());
    }
    const std::uint64_t before = parallelRangeDispatchCount();
    stepFrames(physics, 1);
    const std::uint64_t dispatched = parallelRangeDispatchCount() - before;
    for (auto& body : bodies) physics.getDynamicsWorld()->removeRigidBody(body.get());
    physics.destroyWorld();
    return dispatched;
}

TEST(ParallelStep, FewBodiesStepOnTheCallingThreadManyAreHandedOut)
{
    // Every lone body is still an island of its own for the solver (its gravity is applied
    // there), so a few dozen make a step too small to hand out; hundreds do not.
    EXPECT_EQ(dispatchesOfOneStep(40), 0u);
    EXPECT_GT(dispatchesOfOneStep(800), 0u);
}

// Many creations, each an L of blocks dropped onto a unit block standing on the ground, far
// enough apart to form separate islands.
struct IslandScene {
    static constexpr int kIslands = 48;

    explicit IslandScene(std::int32_t mode) : scope(mode), physics(8192)
    {
        g_physicsTaskApi = mode;  // the first PhysicsBase switches the process to parallel loops
        g_physicsTickState = PhysicsTickState{};
        physics.initWorld();
        ground = std::make_unique<Ground>(physics, btVector3(200, 200, 1));
        auto shape = block();
        for (int i = 0; i < kIslands; ++i) {
            const float x = float(i % 8) * 4.0f - 16.0f, y = float(i / 8) * 4.0f - 12.0f;
            std::vector<std::shared_ptr<TestChildShape>> ell{std::make_shared<TestChildShape>(shape, Vec3i(0, 0, 0)),
                                                             std::make_shared<TestChildShape>(shape, Vec3i(1, 0, 0)),
                                                             std::make_shared<TestChildShape>(shape, Vec3i(0, 1, 0))};
            auto base = bodies.build(2 * i + 1, BodyBuilder::row(2), at(x, y, 0.02f), 2.0f);
            auto top = bodies.build(2 * i + 2, ell, btTransform(btQuaternion(btVector3(0, 0, 1), 0.1f * float(i)), btVector3(x, y, 0.6f + 0.01f * float(i))), 3.0f);
            physics.addBodyPhysics(base);
            physics.addBodyPhysics(top);
        }
    }
    ~IslandScene()
    {
        for (auto& proxy : bodies.proxies) physics.removeBodyPhysics(proxy);
    }

    // Every body's transform and velocities, flattened.
    std::vector<float> state() const
    {
        std::vector<float> out;
        for (const auto& proxy : bodies.proxies) {
            const btRigidBody* rb = proxy->getRigidBody();
            const btTransform& t = rb->getWorldTransform();
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) out.push_back(t.getBasis()[r][c]);
            }
            for (int a = 0; a < 3; ++a) {
                out.push_back(t.getOrigin()[a]);
                out.push_back(rb->getLinearVelocity()[a]);
                out.push_back(rb->getAngularVelocity()[a]);
            }
        }
        return out;
    }

    TaskApiScope scope;
    BodyBuilder bodies;
    PhysicsBase physics;
    std::unique_ptr<Ground> ground;
};

std::vector<float> runScene(std::int32_t mode, int frames, std::int32_t* islands = nullptr, std::int32_t* threads = nullptr)
{
    IslandScene scene(mode);
    stepFrames(scene.physics, frames);
    if (islands) *islands = scene.physics.getDynamicsWorld()->getLastIslandCount();
    if (threads) *threads = scene.physics.getDynamicsWorld()->getMostIslandThreads();
    return scene.state();
}

TEST(ParallelStep, IndependentIslandsMatchASerialStepExactly)
{
    std::int32_t islands = 0;
    std::int32_t serialThreads = 0;
    std::int32_t parallelThreads = 0;
    const std::vector<float> serial = runScene(0, 60, nullptr, &serialThreads);
    const std::vector<float> parallel = runScene(kPhysicsTaskApiParallel, 60, &islands, &parallelThreads);
    EXPECT_GE(islands, IslandScene::kIslands / 2);  // still many islands awake to solve at once
    EXPECT_EQ(serialThreads, 1);
    // The comparison means something only when the islands really were solved side by side.
    if (std::thread::hardware_concurrency() >= 2) EXPECT_GE(parallelThreads, 2);
    ASSERT_EQ(serial.size(), parallel.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < serial.size(); ++i) differing += serial[i] != parallel[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

// Manifolds are made and dropped by many threads at once in the narrow phase: the shared list
// must end up holding each live one exactly once, at the place it records, and be empty once
// the bodies are gone, whether manifolds come from the heap or (when the dispatcher is told to)
// only from the fixed pool.
TEST(ParallelStep, ManifoldsMadeOnManyThreadsStayListedOnceAndAllGoWithTheirBodies)
{
    for (const bool poolOnly : {false, true}) {
        SCOPED_TRACE(poolOnly ? "pool only" : "heap");
        IslandScene scene(kPhysicsTaskApiParallel);
        btDispatcher* dispatcher = scene.physics.getDynamicsWorld()->getDispatcher();
        auto* collisionDispatcher = static_cast<btCollisionDispatcher*>(dispatcher);
        if (poolOnly) {
            collisionDispatcher->setDispatcherFlags(collisionDispatcher->getDispatcherFlags() |
                                                    btCollisionDispatcher::CD_DISABLE_CONTACTPOOL_DYNAMIC_ALLOCATION);
        }
        stepFrames(scene.physics, 40);
        const int count = dispatcher->getNumManifolds();
        EXPECT_GE(count, IslandScene::kIslands);
        std::set<const btPersistentManifold*> seen;
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
            EXPECT_EQ(manifold->m_index1a, i);
            EXPECT_TRUE(seen.insert(manifold).second);
        }
        for (auto& proxy : scene.bodies.proxies) scene.physics.removeBodyPhysics(proxy);
        scene.bodies.proxies.clear();
        EXPECT_EQ(dispatcher->getNumManifolds(), 0);
    }
}

// Island tags, companion ids, hit fractions and the union-find come out as the library's own
// island pass leaves them, from the same state: stacks that touch, bodies joined by an enabled
// constraint but not by a disabled one, a kinematic body that joins nothing, a fast continuous
// body, and a static ground.
TEST(SimulationIslands, SameResultAsTheLibraryWithoutRewritingUnchangedFields)
{
    struct World : MyDiscreteDynamicsWorld {
        using MyDiscreteDynamicsWorld::MyDiscreteDynamicsWorld;
        void libraryIslands() { btDiscreteDynamicsWorld::calculateSimulationIslands(); }
    };
    btDefaultCollisionConfiguration configuration;
    MyCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, 0, -10));
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btBoxShape ground(btVector3(50, 50, 1));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    const auto add = [&](btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia)));
        bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    };
    add(&ground, 0, btVector3(0, 0, -1));
    for (int stack = 0; stack < 3; ++stack) {
        add(&box, 1, btVector3(float(stack) * 4, 0, 0.5f));
        add(&box, 1, btVector3(float(stack) * 4, 0, 1.5f));
    }
    btRigidBody* a = add(&box, 1, btVector3(0, 10, 0.5f));
    btRigidBody* b = add(&box, 1, btVector3(3, 10, 0.5f));
    btRigidBody* c = add(&box, 1, btVector3(0, 20, 0.5f));
    btRigidBody* d = add(&box, 1, btVector3(3, 20, 0.5f));
    btPoint2PointConstraint joined(*a, *b, btVector3(1.5f, 0, 0), btVector3(-1.5f, 0, 0));
    btPoint2PointConstraint disabled(*c, *d, btVector3(1.5f, 0, 0), btVector3(-1.5f, 0, 0));
    disabled.setEnabled(false);
    world.addConstraint(&joined);
    world.addConstraint(&disabled);
    btRigidBody* kinematic = add(&box, 0, btVector3(10, 10, 0.5f));
    kinematic->setCollisionFlags(kinematic->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    add(&box, 1, btVector3(10.5f, 10, 1.4f));
    btRigidBody* fast = add(&box, 1, btVector3(-10, 0, 8));
    fast->setCcdMotionThreshold(0.01f);
    fast->setCcdSweptSphereRadius(0.4f);
    fast->setLinearVelocity(btVector3(0, 0, -200));
    for (int step = 0; step < 3; ++step) world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);

    struct Fields {
        int tag, companion;
        btScalar hitFraction;
        bool operator==(const Fields& o) const { return tag == o.tag && companion == o.companion && hitFraction == o.hitFraction; }
    };
    const auto fields = [&] {
        std::vector<Fields> out;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
            const btCollisionObject* object = world.getCollisionObjectArray()[i];
            out.push_back({object->getIslandTag(), object->getCompanionId(), object->getHitFraction()});
        }
        return out;
    };
    const auto elements = [&] {
        std::vector<std::pair<int, int>> out;
        btUnionFind& unionFind = world.getSimulationIslandManager()->getUnionFind();
        for (int i = 0; i < unionFind.getNumElements(); ++i) out.emplace_back(unionFind.getElement(i).m_id, unionFind.getElement(i).m_sz);
        return out;
    };
    // A state the pass must overwrite: stale tags, a companion id and a hit fraction left over.
    const auto scramble = [&] {
        for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
            btCollisionObject* object = world.getCollisionObjectArray()[i];
            object->setIslandTag(i % 3 == 0 ? 7 : object->getIslandTag());
            if (i % 4 == 1) object->setCompanionId(5);
            if (i % 5 == 2) object->setHitFraction(btScalar(0.25));
        }
    };
    scramble();
    world.libraryIslands();
    const std::vector<Fields> libraryFields = fields();
    const std::vector<std::pair<int, int>> libraryElements = elements();
    scramble();
    world.calculateSimulationIslands();
    EXPECT_TRUE(fields() == libraryFields);
    EXPECT_EQ(elements(), libraryElements);
    // The stacks, the joined pair and the continuous body's island are real islands here.
    std::set<int> islands;
    for (const Fields& f : libraryFields) if (f.tag >= 0) islands.insert(f.tag);
    EXPECT_GE(islands.size(), 5u);
    for (int step = 0; step < 3; ++step) world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
    world.removeConstraint(&joined);
    world.removeConstraint(&disabled);
    for (auto& body : bodies) world.removeRigidBody(body.get());
}

// Each body's sleep timer, state and velocities come out of the activation pass as the
// library's own pass leaves them, for bodies moving, slowing, asleep, kept awake, kinematic and
// out of the simulation.
TEST(SimulationIslands, BodyActivationMatchesTheLibrary)
{
    struct World : MyDiscreteDynamicsWorld {
        using MyDiscreteDynamicsWorld::MyDiscreteDynamicsWorld;
        void libraryActivation(btScalar step) { btDiscreteDynamicsWorld::updateActivationState(step); }
        void ourActivation(btScalar step) { updateActivationState(step); }
    };
    btDefaultCollisionConfiguration configuration;
    MyCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    struct Case {
        int state;
        bool kinematic;
        btVector3 velocity;
        btScalar deactivationTime;
    };
    const btVector3 still(0, 0, 0), slow(0.01f, 0, 0), fast(5, 0, 0);
    const Case cases[] = {
        {ACTIVE_TAG, false, fast, 1.0f},        {ACTIVE_TAG, false, slow, 0.5f},
        {ACTIVE_TAG, false, slow, 3.0f},        {WANTS_DEACTIVATION, false, slow, 3.0f},
        {WANTS_DEACTIVATION, false, fast, 3.0f}, {ISLAND_SLEEPING, false, slow, 3.0f},
        {ISLAND_SLEEPING, false, fast, 0.0f},   {DISABLE_DEACTIVATION, false, still, 5.0f},
        {DISABLE_SIMULATION, false, fast, 0.0f}, {ACTIVE_TAG, true, still, 3.0f},
        {ACTIVE_TAG, true, fast, 3.0f},         {ISLAND_SLEEPING, true, still, 0.0f},
    };
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Case& c : cases) {
        btVector3 inertia(0, 0, 0);
        box.calculateLocalInertia(1, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(c.kinematic ? 0 : 1, nullptr, &box, inertia)));
        // A body without mass is static until told otherwise; a static one is in no pass at all.
        if (c.kinematic)
            bodies.back()->setCollisionFlags((bodies.back()->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                             btCollisionObject::CF_KINEMATIC_OBJECT);
        world.addRigidBody(bodies.back().get());
    }
    const auto setUp = [&] {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody& body = *bodies[i];
            body.forceActivationState(cases[i].state);
            body.setLinearVelocity(cases[i].velocity);
            body.setAngularVelocity(cases[i].velocity);
            body.setDeactivationTime(cases[i].deactivationTime);
        }
    };
    const auto state = [&] {
        std::vector<float> out;
        for (const auto& body : bodies) {
            out.push_back(float(body->getActivationState()));
            out.push_back(body->getDeactivationTime());
            for (int a = 0; a < 3; ++a) out.push_back(body->getLinearVelocity()[a]);
            for (int a = 0; a < 3; ++a) out.push_back(body->getAngularVelocity()[a]);
        }
        return out;
    };
    setUp();
    world.libraryActivation(btScalar(1.0 / 60.0));
    const std::vector<float> library = state();
    setUp();
    world.ourActivation(btScalar(1.0 / 60.0));
    EXPECT_EQ(state(), library);
    for (auto& body : bodies) world.removeRigidBody(body.get());
}

// Runs in a child limited to one processor (see the next test); skipped in a normal run.
TEST(ParallelStep, OneCoreChildSteps)
{
    if (!std::getenv("VORLIX_PHYSICS_ONE_CORE_CHILD")) GTEST_SKIP() << "runs only inside the one-core child";
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    ASSERT_EQ(CPU_COUNT(&set), 1);
    const std::vector<float> parallel = runScene(kPhysicsTaskApiParallel, 30);
    const std::vector<float> serial = runScene(0, 30);
    EXPECT_EQ(parallel, serial);
}

TEST(ParallelStep, ParallelStepDoesNotDeadlockOnOneCore)
{
    const testsupport::FreshProcessRun run = testsupport::runInFreshProcess(
        {"ParallelStep.OneCoreChildSteps", {{"VORLIX_PHYSICS_ONE_CORE_CHILD", "1"}}, 1});
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.hung) << "the one-core step did not finish: deadlock\n" << run.output;
    EXPECT_TRUE(run.passedExactly(1)) << run.output;
}

}  // namespace
