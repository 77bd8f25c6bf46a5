// Time per physics step of our world against plain library worlds stepping the same bodies:
// plain with the MLCP solver driving the library's Dantzig method (the world ours builds on, with
// our world's solver settings, so that both solve the same islands by the MLCP), plain with the
// MLCP solver driving the Dantzig method our world's solvers use (what of the difference is the
// method's), plain with the library's default solver (for reference), ours serial, and ours
// parallel on 2 and on 8 threads (or every processor, when there are fewer), and, when the
// benchmark is built against the thread-safe reference build of the library
// (scripts/build-reference-physics.sh), that build's multithreaded world on as many threads as
// our 8-thread step. Scenes of 1,000 and 10,000 blocks: as many small bodies, as single blocks and as
// about 100 creations.
//
//   bench_physics_step [runs] [steps per run]
//   bench_physics_step profile small|single|creation <blocks> <threads>|mlcp|mlcp+|mt<threads> <steps>
//   bench_physics_step pile [runs] [steps per run]
//
// The second form steps only our world on one scene (threads 0: serial), or the plain MLCP world
// with the library's Dantzig method (mlcp) or ours (mlcp+), for a profiler, and prints the
// time per step of each block of 50 steps; mt<threads> steps the reference build's multithreaded
// world instead, where the benchmark has it. The third form times piled creations (see pile()).
//
// Each figure is the median over the runs of the mean step time of one run, taken after a
// warm-up of the same world. The runs of our serial and parallel worlds are taken in turn, so
// that their ratios compare steps timed under the same load; the machine's load average is
// printed first, as parallel times mean little on a machine whose processors are all busy.
#include <BulletDynamics/MLCPSolvers/btDantzigSolver.h>
#include <BulletDynamics/MLCPSolvers/btMLCPSolver.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/DantzigLcp.h"
#include "VorlixCommon/Physics/MyConstraintSolverPool.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/ParallelRange.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsHeap.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "platform/memory/HeapPolicy.h"
#include "platform/tasks/TaskLayer.h"
#include "Timing.h"
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
#include "reference/ReferenceWorld.h"
#endif

namespace {

constexpr int kWarmupSteps = 20;

// One unit block of a body.
class BenchChild : public ChildShapePhysicsSource {
public:
    BenchChild(std::shared_ptr<Shape> shape, Vec3i position) : m_shape(std::move(shape)), m_position(position) {}
    bool getCollision(ChildShapeCollision& collision) const override { return describeShapeCollision(m_shape.get(), collision); }
    Vec3i getGridPosition() const override { return m_position; }
    btMatrix3x3 getRotation() const override { return btMatrix3x3::getIdentity(); }
    Vec3i getRotatedCellSize() const override { return m_shape->getCellBox().size; }
    btTransform getLocalTransform() const override
    {
        return btTransform(btQuaternion::getIdentity(),
                           btVector3(float(m_position.x) + 0.5f, float(m_position.y) + 0.5f, float(m_position.z) + 0.5f) * 0.25f);
    }
    std::string getPhysicsMaterialName() const override { return "Wood"; }

private:
    std::shared_ptr<Shape> m_shape;
    Vec3i m_position;
};

// Small bodies: eight blocks in an L-shaped 3 x 2 x 2 arrangement, so each merges into a few
// boxes rather than one.
std::vector<Vec3i> smallBodyCells()
{
    std::vector<Vec3i> cells;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                if (!(x == 2 && y == 1)) cells.push_back(Vec3i(x, y, z));
    cells.resize(8);
    return cells;
}

// A creation: `count` blocks in layers of a square grid whose odd layers leave every other cell
// empty, so merging leaves many boxes.
std::vector<Vec3i> creationCells(int count)
{
    const int side = std::max(2, int(std::ceil(std::sqrt(double(count) / 1.5))));
    std::vector<Vec3i> cells;
    for (int z = 0; int(cells.size()) < count; ++z)
        for (int y = 0; y < side && int(cells.size()) < count; ++y)
            for (int x = 0; x < side && int(cells.size()) < count; ++x)
                if (z % 2 == 0 || (x + y) % 2 == 0) cells.push_back(Vec3i(x, y, z));
    return cells;
}

struct Scene {
    std::string name;
    int blocks = 0;
    std::shared_ptr<Shape> block = std::make_shared<BoxShape>(Uuid(), 0, Vec3i(1, 1, 1), 500.0f, true);
    std::vector<std::shared_ptr<BodyPhysicsProxy>> proxies;
    std::vector<btTransform> placements;
    std::vector<float> masses;
    btBoxShape groundShape{btVector3(500, 500, 1)};

    Scene(std::string sceneName, int bodyCount, const std::vector<Vec3i>& cells) : name(std::move(sceneName))
    {
        block->createCollisionShape();
        Vec3i hi(0, 0, 0);
        for (const Vec3i& c : cells) hi = Vec3i::max(hi, c + Vec3i(1, 1, 1));
        const btVector3 centre = btVector3(float(hi.x), float(hi.y), float(hi.z)) * 0.125f;
        const float spacing = std::max(centre.x(), centre.y()) * 2.0f + 1.5f;
        const int side = int(std::ceil(std::sqrt(double(bodyCount) / 2.0)));
        for (int i = 0; i < bodyCount; ++i) {
            auto proxy = std::make_shared<BodyPhysicsProxy>(i + 1, 0, 0);
            const btTransform toCentre(btQuaternion::getIdentity(), -centre);
            proxy->m_localOffset = toCentre;
            for (const Vec3i& c : cells) {
                auto child = std::make_shared<BenchChild>(block, c);
                proxy->m_pRaycastCompound->addChildShape(toCentre * child->getLocalTransform(), block->getCollisionShape());
                proxy->buildCollisionShape(child, toCentre);
            }
            proxy->updateChildShapes(Vec3i(0, 0, 0), hi);
            proxies.push_back(proxy);
            // Two layers of bodies, far enough apart that each stack stays an island of its own.
            const int layer = i / (side * side);
            const int k = i % (side * side);
            const float x = (float(k % side) - side * 0.5f) * spacing;
            const float y = (float(k / side) - side * 0.5f) * spacing;
            placements.emplace_back(btQuaternion(btVector3(0, 0, 1), 0.3f * float(i % 7)),
                                    btVector3(x, y, centre.z() + 0.05f + (centre.z() * 2.0f + 0.3f) * float(layer)));
            masses.push_back(float(cells.size()));
        }
        blocks = bodyCount * int(cells.size());
    }
    ~Scene()
    {
        proxies.clear();
        block->releaseCollisionShape();
    }
};

btRigidBody* makeBody(btCollisionShape* shape, float mass, const btTransform& transform)
{
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = transform;
    info.m_friction = 3.1f;
    auto* body = new btRigidBody(info);
    // Bodies at rest would fall asleep part-way through the timed runs, and later runs would then
    // time less work than earlier ones; every timed step does the same work instead.
    if (mass > 0) body->setActivationState(DISABLE_DEACTIVATION);
    return body;
}

// The solver settings our world steps with, given to the plain worlds as well: with a different
// global CFM, for one, the plain world's MLCP would fail on other islands than ours and fall back
// to the cheaper iterative solve on them, and it would time other work.
const btContactSolverInfo& ourSolverInfo()
{
    static const btContactSolverInfo info = [] {
        PhysicsBase physics(1 << 12);
        physics.initWorld();
        const btContactSolverInfo settings = physics.getDynamicsWorld()->getSolverInfo();
        physics.destroyWorld();
        return settings;
    }();
    return info;
}

using bench::Clock;
using bench::median;

// Processor time of the calling thread in milliseconds: on a busy machine the wall clock of a
// serial step counts the time other programs held its processor, this does not.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Wall-clock and calling-thread processor milliseconds per call of `step`, over `steps` calls.
template <typename Step>
std::pair<double, double> timeBlock(int steps, Step step)
{
    const double cpuStart = threadCpuMilliseconds();
    const auto start = Clock::now();
    for (int s = 0; s < steps; ++s) step();
    return {bench::millisecondsSince(start) / steps, (threadCpuMilliseconds() - cpuStart) / steps};
}

// Median milliseconds per step over runs, by the wall clock and in the stepping thread's own
// processor time.
struct StepTimes {
    double wall = 0;
    double cpu = 0;
};

StepTimes medianTimes(const std::vector<std::pair<double, double>>& perRun)
{
    std::vector<double> wall, cpu;
    for (const auto& [w, c] : perRun) {
        wall.push_back(w);
        cpu.push_back(c);
    }
    return {median(wall), median(cpu)};
}

// `step` is called kWarmupSteps times untimed, then `runs` times `steps` times.
StepTimes timeSteps(int runs, int steps, const std::function<void()>& step)
{
    for (int s = 0; s < kWarmupSteps; ++s) step();
    std::vector<std::pair<double, double>> perRun;
    for (int r = 0; r < runs; ++r) perRun.push_back(timeBlock(steps, step));
    return medianTimes(perRun);
}

// An MLCP method counting its solves and the ones it gave up on (after which the MLCP solver falls
// back to its iterative solve for that island).
template <typename Method>
class Counting : public Method {
public:
    bool solveMLCP(const btMatrixXu& A, const btVectorXu& b, btVectorXu& x, const btVectorXu& lo, const btVectorXu& hi,
                   const btAlignedObjectArray<int>& limitDependency, int numIterations, bool useSparsity) override
    {
        ++solves;
        const bool solved = Method::solveMLCP(A, b, x, lo, hi, limitDependency, numIterations, useSparsity);
        if (!solved) ++failures;
        return solved;
    }
    long solves = 0;
    long failures = 0;
};

// The solver of a plain library world: the MLCP solver driving the library's Dantzig method, the
// MLCP solver driving the Dantzig method our world's solvers use (so that it solves the same
// LCPs as ours and gives up on the same ones), or the library's default solver.
enum class PlainSolver { LibraryDantzig, OurDantzig, Default };

// A plain library world with one of those solvers.
class PlainWorld {
public:
    PlainWorld(Scene& scene, PlainSolver solver)
    {
        if (solver == PlainSolver::LibraryDantzig) m_solver = std::make_unique<btMLCPSolver>(&m_libraryMethod);
        else if (solver == PlainSolver::OurDantzig) m_solver = std::make_unique<btMLCPSolver>(&m_ourMethod);
        else m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        m_world = std::make_unique<btDiscreteDynamicsWorld>(&m_dispatcher, &m_broadphase, m_solver.get(), &m_configuration);
        m_world->setGravity(btVector3(0, 0, -10));
        m_world->getSolverInfo() = ourSolverInfo();
        // As ours: contacts break at the one threshold, not at one relative to each shape's size.
        m_dispatcher.setDispatcherFlags(m_dispatcher.getDispatcherFlags() &
                                        ~int(btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD));
        m_bodies.emplace_back(makeBody(&scene.groundShape, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -1))));
        for (std::size_t i = 0; i < scene.proxies.size(); ++i)
            m_bodies.emplace_back(makeBody(scene.proxies[i]->m_pSimulationCompound, scene.masses[i], scene.placements[i]));
        for (auto& body : m_bodies) m_world->addRigidBody(body.get());
    }
    ~PlainWorld()
    {
        for (auto& body : m_bodies) m_world->removeRigidBody(body.get());
    }
    void step() { m_world->stepSimulation(kPhysicsTickSeconds, 0, kPhysicsTickSeconds); }
    // Percent of the MLCP world's island solves so far that fell back to the iterative solve.
    double fallbackPercent() const
    {
        const long solves = m_libraryMethod.solves + m_ourMethod.solves;
        const long failures = m_libraryMethod.failures + m_ourMethod.failures;
        return solves ? 100.0 * double(failures) / double(solves) : 0.0;
    }

private:
    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher{&m_configuration};
    btDbvtBroadphase m_broadphase;
    Counting<btDantzigSolver> m_libraryMethod;
    Counting<DantzigMlcpMethod> m_ourMethod;
    std::unique_ptr<btConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
};

// Median times per step; `fallbacks`, when given, receives the world's fallback percent.
StepTimes plainWorld(Scene& scene, int runs, int steps, PlainSolver solver, double* fallbacks = nullptr)
{
    PlainWorld world(scene, solver);
    const StepTimes times = timeSteps(runs, steps, [&] { world.step(); });
    if (fallbacks) *fallbacks = world.fallbackPercent();
    return times;
}

#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
// The scene's bodies as plain numbers for the reference build's world: the boxes of each body's
// compound, its mass and its placement, the ground as a box of its own.
std::vector<reference_physics::Body> referenceBodies(const Scene& scene)
{
    const auto toBox = [](const btBoxShape& shape, const btTransform& transform) {
        reference_physics::Box box;
        const btVector3 half = shape.getHalfExtentsWithMargin();
        const btQuaternion rotation = transform.getRotation();
        for (int axis = 0; axis < 3; ++axis) {
            box.halfExtentsWithMargin[axis] = half[axis];
            box.origin[axis] = transform.getOrigin()[axis];
            box.rotation[axis] = rotation[axis];
        }
        box.rotation[3] = rotation.w();
        box.margin = shape.getMargin();
        return box;
    };
    std::vector<reference_physics::Body> bodies(scene.proxies.size() + 1);
    bodies[0].compound = false;
    bodies[0].boxes.push_back(toBox(scene.groundShape, btTransform::getIdentity()));
    bodies[0].origin[2] = -1;
    bodies[0].friction = 3.1f;
    for (std::size_t i = 0; i < scene.proxies.size(); ++i) {
        reference_physics::Body& body = bodies[i + 1];
        const btCompoundShape& compound = *scene.proxies[i]->m_pSimulationCompound;
        for (int c = 0; c < compound.getNumChildShapes(); ++c) {
            // The scenes are made of blocks only, which merge into boxes.
            if (compound.getChildShape(c)->getShapeType() != BOX_SHAPE_PROXYTYPE) std::abort();
            body.boxes.push_back(toBox(*static_cast<const btBoxShape*>(compound.getChildShape(c)), compound.getChildTransform(c)));
        }
        body.mass = scene.masses[i];
        body.friction = 3.1f;
        const btTransform& placement = scene.placements[i];
        const btQuaternion rotation = placement.getRotation();
        for (int axis = 0; axis < 3; ++axis) {
            body.origin[axis] = placement.getOrigin()[axis];
            body.rotation[axis] = rotation[axis];
        }
        body.rotation[3] = rotation.w();
    }
    return bodies;
}

// The reference build's multithreaded world on `threads` threads, with our world's solver settings
// and pool size.
class ReferenceWorld {
public:
    ReferenceWorld(const Scene& scene, unsigned threads)
    {
        reference_physics::setThreads(int(threads), nullptr);
        const btContactSolverInfo& ours = ourSolverInfo();
        reference_physics::Settings settings;
        settings.iterations = ours.m_numIterations;
        settings.erp = ours.m_erp;
        settings.erp2 = ours.m_erp2;
        settings.globalCfm = ours.m_globalCfm;
        settings.splitImpulse = ours.m_splitImpulse != 0;
        settings.solverMode = ours.m_solverMode;
        settings.minimumSolverBatchSize = ours.m_minimumSolverBatchSize;
        settings.poolSize = 1 << 16;
        m_world = reference_physics::createWorld(settings, referenceBodies(scene));
    }
    ~ReferenceWorld() { reference_physics::destroyWorld(m_world); }
    ReferenceWorld(const ReferenceWorld&) = delete;
    ReferenceWorld& operator=(const ReferenceWorld&) = delete;
    void step() { reference_physics::stepWorld(m_world, kPhysicsTickSeconds); }

private:
    reference_physics::World* m_world = nullptr;
};

#endif

// Our world stepping the scene's bodies; threads 0 steps serially, otherwise in parallel on that
// many threads. Several may live side by side: each step sets the process's loop mode and pool size
// for itself.
class OurWorld {
public:
    OurWorld(Scene& scene, unsigned threads) : m_physics(1 << 16), m_threads(threads)
    {
        m_physics.initWorld();
        m_bodies.emplace_back(makeBody(&scene.groundShape, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -1))));
        m_physics.getDynamicsWorld()->addRigidBody(m_bodies.back().get());
        for (std::size_t i = 0; i < scene.proxies.size(); ++i) {
            btRigidBody* rb = makeBody(scene.proxies[i]->m_pSimulationCompound, scene.masses[i], scene.placements[i]);
            rb->setUserPointer(scene.proxies[i].get());
            m_bodies.emplace_back(rb);
            m_physics.getDynamicsWorld()->addRigidBody(rb);
        }
    }
    ~OurWorld()
    {
        for (auto& body : m_bodies) m_physics.getDynamicsWorld()->removeRigidBody(body.get());
        m_physics.destroyWorld();
    }

    // Switches the process to this world's mode; the steps that follow run in it.
    void enter()
    {
        g_physicsTaskApi = m_threads ? kPhysicsTaskApiParallel : 0;
        if (m_threads) platform::tasks::setSchedulerPolicy({m_threads, m_threads});
        else platform::tasks::resetSchedulerPolicy();
    }
    void step()
    {
        g_physicsTickState.ticksThisFrame = 1;
        m_physics.stepTicks();
        m_islandSolves += islands();
    }
    // Percent of the island solves so far that fell back to the iterative solve.
    double fallbackPercent() const
    {
        return m_islandSolves ? 100.0 * double(m_physics.getSolverPool()->getFallbackCount()) / double(m_islandSolves) : 0.0;
    }
    int largestPivotedProblem() const { return m_physics.getSolverPool()->getLargestPivotedProblem(); }
    // Islands solved in the last step, and contact points over every manifold.
    int islands() const { return m_physics.getDynamicsWorld()->getLastIslandCount(); }
    int contacts() const
    {
        btDispatcher* dispatcher = m_physics.getDynamicsWorld()->getDispatcher();
        int count = 0;
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) count += dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
        return count;
    }
    // Wall-clock and stepping-thread processor milliseconds per step over `steps` steps.
    std::pair<double, double> timeRun(int steps)
    {
        enter();
        return timeBlock(steps, [&] { step(); });
    }

private:
    PhysicsBase m_physics;
    unsigned m_threads;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
    long m_islandSolves = 0;
};

// Median times per step of each of our worlds (serial, then each thread count), their runs taken
// in turn so that a busy spell of the machine falls on every mode alike; with `referenceThreads`,
// the reference build's multithreaded world on that many threads takes its runs in the same turn
// and its times come last.
// `fallbacks` receives the first (serial) world's fallback percent.
std::vector<StepTimes> ourWorlds(Scene& scene, int runs, int steps, const std::vector<unsigned>& threadCounts, double& fallbacks,
                                 unsigned referenceThreads = 0)
{
    std::vector<std::unique_ptr<OurWorld>> worlds;
    for (unsigned threads : threadCounts) {
        worlds.push_back(std::make_unique<OurWorld>(scene, threads));
        worlds.back()->enter();
        for (int s = 0; s < kWarmupSteps; ++s) worlds.back()->step();
    }
    std::vector<std::function<std::pair<double, double>()>> timedRuns;
    for (auto& world : worlds) timedRuns.push_back([&world, steps] { return world->timeRun(steps); });
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
    std::unique_ptr<ReferenceWorld> reference;
    if (referenceThreads) {
        reference = std::make_unique<ReferenceWorld>(scene, referenceThreads);
        for (int s = 0; s < kWarmupSteps; ++s) reference->step();
        timedRuns.push_back([&reference, steps] { return timeBlock(steps, [&] { reference->step(); }); });
    }
#endif
    std::vector<std::vector<std::pair<double, double>>> perRun(timedRuns.size());
    for (int r = 0; r < runs; ++r)
        for (std::size_t w = 0; w < timedRuns.size(); ++w) perRun[w].push_back(timedRuns[w]());
    fallbacks = worlds.front()->fallbackPercent();
    timedRuns.clear();
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
    reference.reset();
#endif
    worlds.clear();
    platform::tasks::resetSchedulerPolicy();
    std::vector<StepTimes> medians;
    for (const auto& values : perRun) medians.push_back(medianTimes(values));
    return medians;
}

}  // namespace

// Steps our world alone, so that a profile shows nothing but its steps.
int profileOne(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s profile small|single|creation <blocks> <threads>|mlcp|mlcp+|mt<threads> <steps>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[2];
    const int blocks = std::max(8, std::atoi(argv[3]));
    const std::string mode = argv[4];
    const bool plain = mode == "mlcp" || mode == "mlcp+";
    const unsigned threads = unsigned(std::max(0, std::atoi(argv[4])));
    const int steps = std::max(1, std::atoi(argv[5]));
    const int bodies = kind == "small" ? blocks / 8 : kind == "single" ? blocks : 100;
    Scene scene(kind, bodies,
                kind == "small"    ? smallBodyCells()
                : kind == "single" ? std::vector<Vec3i>{Vec3i(0, 0, 0)}
                                   : creationCells(blocks / 100));
    // In blocks of steps: as the bodies settle, touch and topple their contacts and islands change.
    constexpr int kBlock = 50;
    if (plain) {
        const bool library = mode == "mlcp";
        PlainWorld world(scene, library ? PlainSolver::LibraryDantzig : PlainSolver::OurDantzig);
        std::printf("%s %d blocks, plain MLCP world, %s Dantzig method\n%11s %10s %10s\n", kind.c_str(), scene.blocks,
                    library ? "the library's" : "our", "steps", "ms/step", "cpu ms");
        for (int first = 0; first < steps; first += kBlock) {
            const auto [ms, cpu] = timeBlock(kBlock, [&] { world.step(); });
            std::printf("%5d-%5d %10.3f %10.3f\n", first, first + kBlock - 1, ms, cpu);
        }
        std::printf("fallbacks: %.1f%% of island solves\n", world.fallbackPercent());
        return 0;
    }
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
    if (mode.rfind("mt", 0) == 0) {
        const unsigned referenceThreads = unsigned(std::max(1, std::atoi(mode.c_str() + 2)));
        ReferenceWorld world(scene, referenceThreads);
        std::printf("%s %d blocks, reference multithreaded world, %u threads\n%11s %10s %10s\n", kind.c_str(), scene.blocks,
                    referenceThreads, "steps", "ms/step", "cpu ms");
        for (int first = 0; first < steps; first += kBlock) {
            const auto [ms, cpu] = timeBlock(kBlock, [&] { world.step(); });
            std::printf("%5d-%5d %10.3f %10.3f\n", first, first + kBlock - 1, ms, cpu);
        }
        return 0;
    }
#endif
    OurWorld world(scene, threads);
    world.enter();
    // cpu ms: the stepping thread's own processor time (all of a serial step's).
    std::printf("%s %d blocks, %u threads\n%11s %10s %10s %9s %8s\n", kind.c_str(), scene.blocks, threads, "steps", "ms/step",
                "cpu ms", "contacts", "islands");
    for (int first = 0; first < steps; first += kBlock) {
        const auto [ms, cpu] = timeBlock(kBlock, [&] { world.step(); });
        std::printf("%5d-%5d %10.3f %10.3f %9d %8d\n", first, first + kBlock - 1, ms, cpu, world.contacts(), world.islands());
    }
    std::printf("fallbacks: %.1f%% of island solves\n", world.fallbackPercent());
    return 0;
}

// About 100 creations stacked in pairs, from 1,000 to 16,000 blocks: the larger the creations, the
// more rows each pair's island has. Our serial step against the library's plain world with its
// default sequential-impulse solver on one thread (both with our world's solver settings), and our
// step in parallel on every processor for the record.
int pile(int argc, char** argv)
{
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int steps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    const unsigned all = platform::tasks::processorCount();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("piled creations: median of %d runs of %d steps after %d warm-up steps\n", runs, steps, kWarmupSteps);
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        double oneMinute = 0;
        if (std::fscanf(load, "%lf", &oneMinute) == 1) std::printf("load average (1 minute) at start: %.2f\n", oneMinute);
        std::fclose(load);
    }
    for (int blocks : {1000, 2000, 4000, 8000, 16000}) {
        Scene scene("pile", 100, creationCells(blocks / 100));
        const StepTimes reference = plainWorld(scene, runs, steps, PlainSolver::Default);
        double fallbacks = 0;
        int contacts = 0, islands = 0, largest = 0;
        std::vector<StepTimes> ours;
        {
            // Its own world first, for the scene's figures after the same warm-up.
            OurWorld probe(scene, 0);
            probe.enter();
            for (int s = 0; s < kWarmupSteps; ++s) probe.step();
            contacts = probe.contacts();
            islands = probe.islands();
            largest = probe.largestPivotedProblem();
        }
        ours = ourWorlds(scene, runs, steps, {0u, all}, fallbacks);
        std::printf("pile %d ours %.3f reference %.3f  (ours/reference %.2f; parallel on %u: %.3f ms; %d contacts, %d islands, "
                    "largest pivoted %d rows, %.1f%% of island solves iterative)\n",
                    scene.blocks, ours[0].wall, reference.wall, ours[0].wall / reference.wall, all, ours[1].wall, contacts, islands,
                    largest, fallbacks);
    }
    return 0;
}

int main(int argc, char** argv)
{
    // As the game does at its start (see the heap policy).
    platform::memory::keepFreedMemory();
    usePhysicsHeap();
    if (argc > 1 && std::string(argv[1]) == "profile") return profileOne(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "pile") return pile(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const unsigned all = platform::tasks::processorCount();
    const unsigned eight = std::min(8u, all);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("physics step: median of %d runs of %d steps after %d warm-up steps, %u processors\n", runs, steps,
                kWarmupSteps, all);
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        double oneMinute = 0;
        if (std::fscanf(load, "%lf", &oneMinute) == 1) std::printf("load average (1 minute) at start: %.2f\n", oneMinute);
        std::fclose(load);
    }
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
    const char* scheduler = "";
    const int referenceThreads = reference_physics::setThreads(int(eight), &scheduler);
    // OpenMP's threads spin at its barriers for a while before they sleep (OMP_WAIT_POLICY=passive
    // has them sleep at once): on a machine whose processors are busy, spinning threads hold up
    // the ones they wait for.
    const char* waitPolicy = std::getenv("OMP_WAIT_POLICY");
    std::printf("reference: the thread-safe library build's multithreaded world, %s scheduler on %d threads, OMP_WAIT_POLICY %s\n",
                scheduler, referenceThreads, waitPolicy ? waitPolicy : "unset");
#endif
    std::printf("%-9s %7s %7s %10s %10s %10s %10s %10s %10s %9s %9s %9s %9s %8s %8s %8s", "scene", "blocks", "bodies", "mlcp ms",
                "mlcp+ ms", "default ms", "serial ms", "par2 ms", "par8 ms", "ser/mlcp", "cpu s/m", "par2 x", "par8 x", "mlcp fb%",
                "mlcp+ fb%", "ours fb%");
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
    std::printf(" %10s %9s", "mt8 ms", "par8/mt8");
#endif
    std::printf("\n");
    for (int blocks : {1000, 10000}) {
        Scene small("small", blocks / 8, smallBodyCells());
        Scene singles("single", blocks, {Vec3i(0, 0, 0)});
        Scene creations("creation", 100, creationCells(blocks / 100));
        for (Scene* scene : {&small, &singles, &creations}) {
            std::printf("%-9s %7d %7zu", scene->name.c_str(), scene->blocks, scene->proxies.size());
            double mlcpFallbacks = 0, oursInPlainFallbacks = 0, ourFallbacks = 0;
            const StepTimes mlcp = plainWorld(*scene, runs, steps, PlainSolver::LibraryDantzig, &mlcpFallbacks);
            std::printf(" %10.3f", mlcp.wall);
            const StepTimes oursInPlain = plainWorld(*scene, runs, steps, PlainSolver::OurDantzig, &oursInPlainFallbacks);
            std::printf(" %10.3f", oursInPlain.wall);
            const StepTimes reference = plainWorld(*scene, runs, steps, PlainSolver::Default);
            std::printf(" %10.3f", reference.wall);
            unsigned referenceThreads = 0;
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
            referenceThreads = eight;
#endif
            const std::vector<StepTimes> ours = ourWorlds(*scene, runs, steps, {0u, 2u, eight}, ourFallbacks, referenceThreads);
            const double serial = ours[0].wall, two = ours[1].wall, eightThreads = ours[2].wall;
            std::printf(" %10.3f %10.3f %10.3f %9.2f %9.2f %9.2f %9.2f %8.1f %8.1f %8.1f", serial, two, eightThreads,
                        serial / mlcp.wall, ours[0].cpu / mlcp.cpu, serial / two, serial / eightThreads, mlcpFallbacks,
                        oursInPlainFallbacks, ourFallbacks);
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
            const StepTimes multithreaded = ours[3];
            std::printf(" %10.3f %9.2f", multithreaded.wall, eightThreads / multithreaded.wall);
#endif
            std::printf("\n");
        }
    }
    std::printf("mlcp: the plain world with the MLCP solver and the library's Dantzig method; mlcp+: the same driving our\n"
                "Dantzig method. Both step with our world's solver settings (its global CFM above all: without it the plain\n"
                "world's matrices are singular, its Dantzig method gives up on most islands and it solves them by the\n"
                "cheaper iterative solve, which is not the work ours does). ser/mlcp: our serial step over the mlcp world's\n"
                "(1 is as fast); cpu s/m: the same in the stepping thread's processor time, which a busy machine moves less;\n"
                "par x: serial time / parallel time. fb%%: island solves whose MLCP failed and fell back to\n"
                "the iterative solve.\n");
#ifdef VORLIX_REFERENCE_PHYSICS_WORLD
    std::printf("mt8: the thread-safe reference build's multithreaded world (its multithreaded solver for large islands,\n"
                "its pool of sequential-impulse solvers for the others) on as many threads as par8, with our world's solver\n"
                "settings, its runs taken in turn with ours; par8/mt8: our parallel step over it (below 1 is faster).\n");
#else
    std::printf("No multithreaded library world is timed: the library build we link is not made thread-safe, so its own\n"
                "parallel world cannot run here (scripts/build-reference-physics.sh builds one that is).\n");
#endif
    return 0;
}
