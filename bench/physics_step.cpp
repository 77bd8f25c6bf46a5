// Time per physics step of our world (serial and parallel) against a plain library world
// stepping the same compound bodies, for 1,000 and 10,000 dynamic blocks.
//
//   bench_physics_step [steps]
#include <BulletDynamics/MLCPSolvers/btDantzigSolver.h>
#include <BulletDynamics/MLCPSolvers/btMLCPSolver.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/ParallelRange.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "platform/tasks/TaskLayer.h"

namespace {

constexpr int kBlocksPerBody = 8;

// One unit block of a body. Each body is eight blocks in an L-shaped 3 x 2 x 2 arrangement, so it
// merges into a few boxes rather than one.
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

std::vector<Vec3i> bodyCells()
{
    std::vector<Vec3i> cells;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                if (cells.size() < kBlocksPerBody && !(x == 2 && y == 1)) cells.push_back(Vec3i(x, y, z));
    return cells;
}

btTransform placement(int i, int bodies)
{
    const int side = int(std::ceil(std::sqrt(double(bodies) / 2.0)));
    const int layer = i / (side * side);
    const int k = i % (side * side);
    // Far enough apart that each stack of two bodies stays an island of its own (the MLCP solve
    // grows with the cube of an island's contact count).
    const float x = float(k % side) * 2.5f - side * 1.25f;
    const float y = float(k / side) * 2.5f - side * 1.25f;
    return btTransform(btQuaternion(btVector3(0, 0, 1), 0.3f * float(i % 7)), btVector3(x, y, 0.4f + 0.7f * float(layer)));
}

struct Scene {
    std::shared_ptr<Shape> block = std::make_shared<BoxShape>(Uuid(), 0, Vec3i(1, 1, 1), 500.0f, true);
    std::vector<std::shared_ptr<BodyPhysicsProxy>> proxies;
    btBoxShape groundShape{btVector3(500, 500, 1)};

    explicit Scene(int bodies)
    {
        block->createCollisionShape();
        const std::vector<Vec3i> cells = bodyCells();
        for (int i = 0; i < bodies; ++i) {
            auto proxy = std::make_shared<BodyPhysicsProxy>(i + 1, 0, 0);
            const btTransform toCentre(btQuaternion::getIdentity(), btVector3(-0.375f, -0.25f, -0.25f));
            proxy->m_localOffset = toCentre;
            for (const Vec3i& c : cells) {
                auto child = std::make_shared<BenchChild>(block, c);
                proxy->m_pRaycastCompound->addChildShape(toCentre * child->getLocalTransform(), block->getCollisionShape());
                proxy->buildCollisionShape(child, toCentre);
            }
            proxy->updateChildShapes(Vec3i(0, 0, 0), Vec3i(3, 2, 2));
            proxies.push_back(proxy);
        }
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
    return new btRigidBody(info);
}

void configure(btContactSolverInfo& info)
{
    info.m_numIterations = 10;
    info.m_erp = 0.5f;
    info.m_erp2 = 0.8f;
    info.m_globalCfm = 0;
    info.m_splitImpulse = 0;
    info.m_solverMode = SOLVER_SIMD;
    info.m_minimumSolverBatchSize = 1;
}

using Clock = std::chrono::steady_clock;

// Milliseconds per step of the plain library world with the same solver and settings.
double plainWorld(Scene& scene, int steps)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btDantzigSolver method;
    btMLCPSolver solver(&method);
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, 0, -10));
    configure(world.getSolverInfo());
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    bodies.emplace_back(makeBody(&scene.groundShape, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -1))));
    for (std::size_t i = 0; i < scene.proxies.size(); ++i) {
        bodies.emplace_back(makeBody(scene.proxies[i]->m_pSimulationCompound, 8.0f, placement(int(i), int(scene.proxies.size()))));
    }
    for (auto& body : bodies) world.addRigidBody(body.get());
    const auto start = Clock::now();
    for (int s = 0; s < steps; ++s) world.stepSimulation(kPhysicsTickSeconds, 0, 1.0f / 60.0f);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / steps;
    for (auto& body : bodies) world.removeRigidBody(body.get());
    return ms;
}

// Milliseconds per step of our world; mode 3 runs the parallel loops.
double ourWorld(Scene& scene, int steps, std::int32_t mode)
{
    PhysicsBase physics(1 << 16);
    physics.initWorld();
    g_physicsTaskApi = mode;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    bodies.emplace_back(makeBody(&scene.groundShape, 0, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -1))));
    physics.getDynamicsWorld()->addRigidBody(bodies.back().get());
    for (std::size_t i = 0; i < scene.proxies.size(); ++i) {
        btRigidBody* rb = makeBody(scene.proxies[i]->m_pSimulationCompound, 8.0f, placement(int(i), int(scene.proxies.size())));
        rb->setUserPointer(scene.proxies[i].get());
        bodies.emplace_back(rb);
        physics.getDynamicsWorld()->addRigidBody(rb);
    }
    g_physicsTickState.ticksThisFrame = 1;
    const auto start = Clock::now();
    for (int s = 0; s < steps; ++s) physics.stepTicks();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / steps;
    for (auto& body : bodies) physics.getDynamicsWorld()->removeRigidBody(body.get());
    physics.destroyWorld();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("physics step, %d steps from the drop, %u processors\n", steps, platform::tasks::processorCount());
    std::printf("%8s %8s %12s %12s %12s %10s %10s\n", "blocks", "bodies", "plain ms", "serial ms", "parallel ms", "serial x", "parallel x");
    for (int blocks : {1000, 10000}) {
        const int bodyCount = blocks / kBlocksPerBody;
        Scene scene(bodyCount);
        std::printf("%8d %8d", blocks, bodyCount);
        const double plain = plainWorld(scene, steps);
        std::printf(" %12.3f", plain);
        const double serial = ourWorld(scene, steps, 0);
        std::printf(" %12.3f", serial);
        const double parallel = ourWorld(scene, steps, kPhysicsTaskApiParallel);
        std::printf(" %12.3f %10.2f %10.2f\n", parallel, plain / serial, plain / parallel);
    }
    std::printf("x: plain time / our time (above 1 is faster than the plain library world)\n");
    return 0;
}
