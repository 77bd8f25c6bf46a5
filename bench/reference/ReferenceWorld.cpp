// The reference build's multithreaded world, set up as the library's own multithreaded example
// does, with the scene's bodies made as the benchmark makes them for its other worlds.
#include "ReferenceWorld.h"

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolverMt.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorldMt.h>
#include <BulletDynamics/Dynamics/btSimulationIslandManagerMt.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcherMt.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>

namespace reference_physics {

namespace {

btTransform toTransform(const float origin[3], const float rotation[4])
{
    return btTransform(btQuaternion(rotation[0], rotation[1], rotation[2], rotation[3]), btVector3(origin[0], origin[1], origin[2]));
}

}  // namespace

class World {
public:
    World(const Settings& settings, const std::vector<Body>& bodies)
    {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = settings.poolSize;
        info.m_defaultMaxCollisionAlgorithmPoolSize = settings.poolSize;
        m_configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
        m_dispatcher = std::make_unique<btCollisionDispatcherMt>(m_configuration.get());
        // As ours: contacts break at the one threshold, not at one relative to each shape's size.
        m_dispatcher->setDispatcherFlags(m_dispatcher->getDispatcherFlags() &
                                         ~int(btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD));
        m_broadphase = std::make_unique<btDbvtBroadphase>();
        // A solver per thread the scheduler may run, for the islands solved side by side.
        btConstraintSolver* solvers[BT_MAX_THREAD_COUNT];
        const int solverCount = std::min(int(BT_MAX_THREAD_COUNT), btGetTaskScheduler()->getMaxNumThreads());
        for (int i = 0; i < solverCount; ++i) solvers[i] = new btSequentialImpulseConstraintSolver();
        m_solverPool = std::make_unique<btConstraintSolverPoolMt>(solvers, solverCount);
        m_solverMt = std::make_unique<btSequentialImpulseConstraintSolverMt>();
        m_world = std::make_unique<btDiscreteDynamicsWorldMt>(m_dispatcher.get(), m_broadphase.get(), m_solverPool.get(),
                                                               m_solverMt.get(), m_configuration.get());
        static_cast<btSimulationIslandManagerMt*>(m_world->getSimulationIslandManager())
            ->setIslandDispatchFunction(btSimulationIslandManagerMt::parallelIslandDispatch);
        m_world->setGravity(btVector3(0, 0, settings.gravityZ));
        btContactSolverInfo& solver = m_world->getSolverInfo();
        solver.m_numIterations = settings.iterations;
        solver.m_erp = settings.erp;
        solver.m_erp2 = settings.erp2;
        solver.m_globalCfm = settings.globalCfm;
        solver.m_splitImpulse = settings.splitImpulse;
        solver.m_solverMode = settings.solverMode;
        solver.m_minimumSolverBatchSize = settings.minimumSolverBatchSize;

        for (const Body& body : bodies) {
            std::vector<std::unique_ptr<btCollisionShape>> boxes;
            for (const Box& box : body.boxes) {
                boxes.push_back(std::make_unique<btBoxShape>(
                    btVector3(box.halfExtentsWithMargin[0], box.halfExtentsWithMargin[1], box.halfExtentsWithMargin[2])));
                boxes.back()->setMargin(box.margin);
            }
            btCollisionShape* shape = boxes.empty() ? nullptr : boxes.front().get();
            if (body.compound) {
                auto compound = std::make_unique<btCompoundShape>();
                for (std::size_t i = 0; i < boxes.size(); ++i)
                    compound->addChildShape(toTransform(body.boxes[i].origin, body.boxes[i].rotation), boxes[i].get());
                shape = compound.get();
                m_shapes.push_back(std::move(compound));
            }
            for (auto& box : boxes) m_shapes.push_back(std::move(box));
            btVector3 inertia(0, 0, 0);
            if (body.mass > 0) shape->calculateLocalInertia(body.mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo bodyInfo(body.mass, nullptr, shape, inertia);
            bodyInfo.m_startWorldTransform = toTransform(body.origin, body.rotation);
            bodyInfo.m_friction = body.friction;
            auto rigidBody = std::make_unique<btRigidBody>(bodyInfo);
            // Every timed step does the same work: no body falls asleep part-way.
            if (body.mass > 0) rigidBody->setActivationState(DISABLE_DEACTIVATION);
            m_world->addRigidBody(rigidBody.get());
            m_bodies.push_back(std::move(rigidBody));
        }
    }
    ~World()
    {
        for (auto& body : m_bodies) m_world->removeRigidBody(body.get());
        m_world.reset();
    }
    void step(float seconds) { m_world->stepSimulation(seconds, 0, seconds); }

private:
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcherMt> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btConstraintSolverPoolMt> m_solverPool;
    std::unique_ptr<btSequentialImpulseConstraintSolverMt> m_solverMt;
    std::unique_ptr<btDiscreteDynamicsWorldMt> m_world;
    std::vector<std::unique_ptr<btCollisionShape>> m_shapes;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
};

int setThreads(int threads, const char** schedulerName)
{
    // OpenMP is the scheduler the reference build is made with; the library's own thread pool
    // stands in where it is missing.
    btITaskScheduler* scheduler = btGetOpenMPTaskScheduler();
    if (!scheduler) {
        static btITaskScheduler* own = btCreateDefaultTaskScheduler();
        scheduler = own;
    }
    if (btGetTaskScheduler() != scheduler) btSetTaskScheduler(scheduler);
    // Each thread keeps the index the library gave it the first time it asked; setting the count
    // starts the numbering again, and threads that ask after that would share indices with
    // threads that already hold them (and, with them, the per-thread batches of the dispatcher).
    // OpenMP keeps its threads when the count changes, so the count is set only when it differs.
    const int count = std::max(1, std::min(int(BT_MAX_THREAD_COUNT), threads));
    if (scheduler->getNumThreads() != count) scheduler->setNumThreads(count);
    if (schedulerName) *schedulerName = scheduler->getName();
    return scheduler->getNumThreads();
}

World* createWorld(const Settings& settings, const std::vector<Body>& bodies) { return new World(settings, bodies); }

void stepWorld(World* world, float seconds) { world->step(seconds); }

void destroyWorld(World* world) { delete world; }

}  // namespace reference_physics
