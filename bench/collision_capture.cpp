// Time per physics step of 500 boxes tumbling onto each other and a ground plane, with the
// contact-capture hook recording every contact point and without it.
//
//   bench_collision_capture [steps]
//
// Each figure is the mean step time over the steps after a warm-up, for a fresh world each, the
// better of two rounds.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "VorlixCommon/Audio/CollisionContacts.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "Timing.h"

namespace {

constexpr int kBodies = 500;
constexpr int kWarmup = 30;

double stepMilliseconds(bool withHook, int steps)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, 0, -10));
    gContactProcessedCallback = withHook ? &collisioncapture::contactProcessed : nullptr;

    btStaticPlaneShape groundShape(btVector3(0, 0, 1), 0);
    btRigidBody ground(0.0f, nullptr, &groundShape);
    world.addRigidBody(&ground);
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    box.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<BodyPhysicsProxy>> proxies;
    for (int i = 0; i < kBodies; ++i) {
        btTransform start = btTransform::getIdentity();
        // A column of layers of 10 x 10, slightly offset so that they tumble.
        start.setOrigin(btVector3(float(i % 10) * 1.05f + 0.3f * float((i / 100) % 2), float((i / 10) % 10) * 1.05f, 1.0f + float(i / 100) * 1.2f));
        auto body = std::make_unique<btRigidBody>(1.0f, nullptr, &box, inertia);
        body->setWorldTransform(start);
        body->setActivationState(DISABLE_DEACTIVATION);
        proxies.push_back(std::make_unique<BodyPhysicsProxy>(i + 1, i + 1, 0));
        body->setUserPointer(proxies.back().get());
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
    }
    for (int i = 0; i < kWarmup; ++i) {
        world.stepSimulation(1.0f / 40.0f, 0);
        advanceCollisionPairBuffers();
    }
    const auto begin = bench::Clock::now();
    for (int i = 0; i < steps; ++i) {
        world.stepSimulation(1.0f / 40.0f, 0);
        advanceCollisionPairBuffers();
    }
    const double ms = bench::millisecondsSince(begin) / steps;
    for (auto& body : bodies) world.removeRigidBody(body.get());
    world.removeRigidBody(&ground);
    gContactProcessedCallback = nullptr;
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    g_collisionPairBuffers.allocate();
    // Two rounds, each way once per round, and the better of each: the first world a process
    // steps pays for cold caches and allocations that the other would not.
    double without = 1e30, with = 1e30;
    for (int round = 0; round < 2; ++round) {
        without = std::min(without, stepMilliseconds(false, steps));
        with = std::min(with, stepMilliseconds(true, steps));
    }
    g_collisionPairBuffers.release();
    std::printf("%d colliding bodies, %d steps\n", kBodies, steps);
    std::printf("step without contact capture: %.3f ms\n", without);
    std::printf("step with contact capture:    %.3f ms (%+.1f%%)\n", with, (with / without - 1.0) * 100.0);
    return 0;
}
