// A body that sleeps is not looked at by the tick's passes (the server's pull of its pose, the
// update of its query objects) until something moves or wakes it. Each way a sleeping body is
// moved or woken from outside its own motion must bring it back into both passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {

using registrytest::at;
using registrytest::ServerSession;

struct SleepingBodyScene {
    ServerSession s;
    std::shared_ptr<DynamicBody> lower;
    std::shared_ptr<DynamicBody> upper;

    // A two-block body on the ground and a one-block body resting on it, both asleep and pulled
    // asleep.
    SleepingBodyScene()
    {
        lower = s.dynamicBody(at(0, 0, 0.02f), {{0, 0, 0}, {1, 0, 0}});
        upper = s.dynamicBody(at(0.125f, 0, 0.27f), {{0, 0, 0}});
        s.runFrames(200);
    }
    btRigidBody& rigid(const std::shared_ptr<DynamicBody>& body) const { return *body->getBodyProxy()->getRigidBody(); }
    // One frame of `ticks` ticks, as ServerSession::runFrames runs a frame of one.
    void frame(std::uint32_t ticks)
    {
        const float dt = kPhysicsTickSeconds * static_cast<float>(ticks);
        g_physicsTickState.ticksThisFrame = ticks;
        g_physicsTickState.tickNumber += ticks;
        g_physicsTickState.frameDeltaTime = dt;
        s.registry->onGameTick(ticks);
        s.physics().execute(dt);
        s.physics().updateInterpolation();
        s.registry->synchronize(dt, ticks);
    }
};

struct OutsideMove {
    std::string name;
    std::function<void(SleepingBodyScene&)> act;
    int frames;
    std::uint32_t ticksPerFrame;
};

void expectPulledAndShown(const std::shared_ptr<DynamicBody>& body, const std::string& name)
{
    const std::shared_ptr<BodyPhysicsProxy> proxy = body->getBodyProxy();
    ASSERT_NE(proxy, nullptr) << name;
    const btRigidBody& rb = *proxy->getRigidBody();
    const btVector3 pose = proxy->getWorldTransform().getOrigin();
    EXPECT_LT(body->getStoredTransform().getOrigin().distance(pose), 1e-5f)
        << name << ": the body kept x " << body->getStoredTransform().getOrigin().x() << " z "
        << body->getStoredTransform().getOrigin().z() << ", its physics is at x " << pose.x() << " z " << pose.z();
    EXPECT_EQ(proxy->m_isFrozen, !rb.isActive()) << name;
    EXPECT_EQ(proxy->getTickQueryObject()->getWorldTransform(), rb.getWorldTransform()) << name << ": tick query object";
}

}  // namespace

TEST(SleepingBodyPull, ABodyMovedOrWokenWhileAsleepIsPulledAndShownAgain)
{
    const std::vector<OutsideMove> moves{
        {"a received state places it and freezes it",
         [](SleepingBodyScene& scene) {
             btRigidBody& rb = scene.rigid(scene.upper);
             btTransform moved = rb.getCenterOfMassTransform();
             moved.getOrigin() += btVector3(4, 0, 0.5f);
             rb.setCenterOfMassTransform(moved);
             scene.upper->getBodyProxy()->setFrozen(true);
         },
         1, 1},
        {"the rescue from below the world lifts it",
         [](SleepingBodyScene& scene) {
             // It is put into the rescue's box unseen; the rescue moves it back up without
             // waking it.
             btRigidBody& rb = scene.rigid(scene.upper);
             btTransform deep = rb.getCenterOfMassTransform();
             deep.getOrigin() += btVector3(8, 0, -150);
             rb.setCenterOfMassTransform(deep);
             scene.upper->getBodyProxy()->noteWritten();
         },
         1, 1},
        {"the removal of the body under it wakes it",
         [](SleepingBodyScene& scene) {
             while (scene.lower->getShapeCount() > 0) scene.s.registry->destroyChildShape(scene.lower->getShape(0)->getId(), scene.lower);
         },
         6, 1},
        {"woken with its sleep timer run out, it moves in a frame's first tick and sleeps in its second",
         [](SleepingBodyScene& scene) {
             // Neither body's timer restarts, so their island sleeps again as soon as it can.
             scene.rigid(scene.lower).setActivationState(ACTIVE_TAG);
             scene.rigid(scene.upper).setActivationState(ACTIVE_TAG);
             scene.rigid(scene.upper).setLinearVelocity(btVector3(0, 0, 0.7f));
             scene.lower->getBodyProxy()->noteWritten();
             scene.upper->getBodyProxy()->noteWritten();
         },
         1, 2},
        {"its physics is taken out and added again elsewhere",
         [](SleepingBodyScene& scene) {
             const std::shared_ptr<BodyPhysicsProxy> proxy = scene.upper->getBodyProxy();
             scene.s.physics().removeBodyPhysics(proxy);
             btTransform moved = proxy->getRigidBody()->getCenterOfMassTransform();
             moved.getOrigin() += btVector3(-4, 0, 0);
             proxy->getRigidBody()->setCenterOfMassTransform(moved);
             scene.s.physics().addBodyPhysics(proxy);
         },
         1, 1},
    };
    for (const OutsideMove& move : moves) {
        SleepingBodyScene scene;
        ASSERT_EQ(scene.rigid(scene.upper).getActivationState(), ISLAND_SLEEPING) << move.name;
        ASSERT_TRUE(scene.upper->getBodyProxy()->m_isFrozen) << move.name;
        const btVector3 rest = scene.upper->getStoredTransform().getOrigin();
        move.act(scene);
        for (int f = 0; f < move.frames; ++f) scene.frame(move.ticksPerFrame);
        if (move.ticksPerFrame > 1) {
            ASSERT_EQ(scene.rigid(scene.upper).getActivationState(), ISLAND_SLEEPING) << move.name << ": the body is awake";
        }
        expectPulledAndShown(scene.upper, move.name);
        EXPECT_GT(scene.upper->getStoredTransform().getOrigin().distance(rest), 1e-3f) << move.name << ": nothing moved the body";
    }
}
