// A world that mostly sleeps finds its awake islands from the awake bodies and collides and
// solves only their pairs, and its bodies that sleep stopped rest, looked at by no step: stepped
// side by side with a world that walks every pair (the library's pair cache) and rests nothing,
// every body ends every step bit for bit where the other world's does, with the same sleep,
// through each way a sleeping island is woken or touched, and through removals and additions.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorlixCommon/Physics/MyCollisionDispatcher.h"
#include "VorlixCommon/Physics/MyConstraintSolverPool.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PartnerPairCache.h"

namespace {

struct Scene {
    btDefaultCollisionConfiguration configuration;
    MyCollisionDispatcher dispatcher{&configuration};
    std::unique_ptr<btOverlappingPairCache> pairs;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    // Islands may be solved on several threads at once: each thread takes a solver of its own.
    MyConstraintSolverPool solver{4};
    std::unique_ptr<MyDiscreteDynamicsWorld> world;
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape ground{btVector3(200, 200, 1)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    btRigidBody* dropped = nullptr;
    btRigidBody* kinematic = nullptr;
    btRigidBody* tethered = nullptr;
    btRigidBody* placed = nullptr;
    btRigidBody* pushed = nullptr;
    btRigidBody* forced = nullptr;
    btRigidBody* anchor = nullptr;
    bool resting = false;

    Scene(bool partners, bool rests) : resting(rests)
    {
        pairs.reset(partners ? static_cast<btOverlappingPairCache*>(new PartnerPairCache()) : new btHashedOverlappingPairCache());
        broadphase = std::make_unique<btDbvtBroadphase>(pairs.get());
        world = std::make_unique<MyDiscreteDynamicsWorld>(&dispatcher, broadphase.get(), &solver, &configuration);
        world->setGravity(btVector3(0, 0, -10));
        add(&ground, 0, btVector3(0, 0, -1));
        // Forty stacks of two that fall asleep, and a row of them each put to use below.
        for (int stack = 0; stack < 40; ++stack) {
            const float x = float(stack % 8) * 3.0f, y = float(stack / 8) * 3.0f;
            add(&box, 1, btVector3(x, y, 0.5f));
            add(&box, 1, btVector3(x, y, 1.5f));
        }
        dropped = add(&box, 1, btVector3(0, 0, 30));
        kinematic = add(&box, 0, btVector3(40, 0, 0.5f));
        kinematic->setCollisionFlags((kinematic->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
        kinematic->setActivationState(DISABLE_DEACTIVATION);
        world->removeRigidBody(kinematic);
        world->addRigidBody(kinematic);
        add(&box, 1, btVector3(42.5f, 0, 0.5f));
        anchor = add(&box, 1, btVector3(50, 0, 0.5f));
        tethered = add(&box, 1, btVector3(53, 0, 0.5f));
        placed = add(&box, 1, btVector3(60, 0, 0.5f));
        pushed = add(&box, 1, btVector3(65, 0, 0.5f));
        forced = add(&box, 1, btVector3(70, 0, 0.5f));
    }
    ~Scene()
    {
        for (auto& constraint : constraints) world->removeConstraint(constraint.get());
        for (auto& body : bodies) world->removeRigidBody(body.get());
    }
    btRigidBody* add(btCollisionShape* shape, float mass, const btVector3& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia)));
        bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world->addRigidBody(bodies.back().get());
        if (resting && mass > 0) world->letRest(bodies.back().get());
        return bodies.back().get();
    }
    void step() { world->stepSimulation(1.0f / 40.0f, 0, 1.0f / 40.0f); }
    // What happens to the world at this step, the same in both worlds.
    void act(int step)
    {
        if (step == 150) {
            // Dropped onto a sleeping stack from above.
            dropped->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 4)));
            dropped->setInterpolationWorldTransform(dropped->getWorldTransform());
            dropped->activate(true);
            world->noteWritten(dropped);
        }
        if (step == 160) {
            // A joint from a sleeping body to one that is woken.
            constraints.push_back(std::make_unique<btPoint2PointConstraint>(*anchor, *tethered, btVector3(1.5f, 0, 0), btVector3(-1.5f, 0, 0)));
            world->addConstraint(constraints.back().get());
            tethered->applyCentralImpulse(btVector3(0, 3, 0));
            tethered->activate(true);
            world->noteWritten(tethered);
        }
        if (step == 170) {
            // Placed elsewhere without being woken, given a velocity without being woken, and
            // pushed by a force without being woken.
            placed->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(60, 5, 0.5f)));
            pushed->setLinearVelocity(btVector3(2, 0, 0));
            forced->applyCentralForce(btVector3(0, 0, 500));
            for (btRigidBody* body : {placed, pushed, forced}) world->noteWritten(body);
        }
        if (step >= 180 && step < 230) {
            // The kinematic body is driven into the sleeping one beside it.
            btTransform at = kinematic->getWorldTransform();
            at.setOrigin(at.getOrigin() + btVector3(0.05f, 0, 0));
            kinematic->setWorldTransform(at);
        }
        if (step == 240) {
            // A new body drops onto a resting stack.
            add(&box, 1, btVector3(3, 0, 6));
        }
        if (step == 241) {
            // A resting body leaves from the middle of the world, and the falling one, last in
            // the world, takes its place.
            world->removeRigidBody(bodies[7].get());
            bodies.erase(bodies.begin() + 7);
        }
    }
};

TEST(SleepingIslands, AWorldFoundFromItsAwakeBodiesAndRestingItsSleepersStepsAsOneThatWalksEveryPair)
{
    // A resting body found changed without notice ends the test.
    MyDiscreteDynamicsWorld::setCheckResting(true);
    Scene all(false, false);
    Scene awake(true, true);
    int sleepingSteps = 0;
    int stepsByAwakeBodies = 0;
    int stepsMostlyResting = 0;
    for (int step = 0; step < 300; ++step) {
        all.act(step);
        awake.act(step);
        all.step();
        awake.step();
        int sleeping = 0;
        for (std::size_t i = 0; i < all.bodies.size(); ++i) {
            const btRigidBody& a = *all.bodies[i];
            const btRigidBody& b = *awake.bodies[i];
            SCOPED_TRACE("step " + std::to_string(step) + ", body " + std::to_string(i));
            ASSERT_EQ(a.getActivationState(), b.getActivationState());
            ASSERT_EQ(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin());
            ASSERT_EQ(a.getWorldTransform().getRotation(), b.getWorldTransform().getRotation());
            ASSERT_EQ(a.getLinearVelocity(), b.getLinearVelocity());
            ASSERT_EQ(a.getTotalForce(), b.getTotalForce());
            sleeping += a.getActivationState() == ISLAND_SLEEPING;
        }
        sleepingSteps += sleeping * 4 > static_cast<int>(all.bodies.size()) * 3;
        stepsByAwakeBodies += awake.world->lastStepWentByAwakeBodies();
        EXPECT_FALSE(all.world->lastStepWentByAwakeBodies());
        EXPECT_EQ(all.world->getRestingCount(), 0);
        // The step looked at none of the bodies resting when it began.
        stepsMostlyResting += awake.world->getRestingCount() * 4 > static_cast<int>(awake.bodies.size()) * 3 &&
                              awake.world->getLastLookedAtCount() * 4 < static_cast<int>(awake.bodies.size());
    }
    MyDiscreteDynamicsWorld::setCheckResting(false);
    // The comparison means something only when most of the world slept most of the time.
    EXPECT_GT(sleepingSteps, 150);
    EXPECT_GT(stepsByAwakeBodies, 150);
    EXPECT_GT(stepsMostlyResting, 150);
    // Each thing done reached its body as in the other world, and did something.
    EXPECT_LT(awake.dropped->getWorldTransform().getOrigin().z(), 4.0f);
    EXPECT_NE(awake.placed->getWorldTransform().getOrigin().y(), 0.0f);
    EXPECT_GT(awake.bodies[awake.bodies.size() - 6]->getWorldTransform().getOrigin().x(), 42.5f);
}

}  // namespace
