// The world physics: stepping at 40 Hz, the force queues, registration, and the rescue of
// objects that fell through the world.
#include "PhysicsTestSupport.h"

#include "VorlixCommon/Physics/ContactAddedCallback.h"
#include "VorlixCommon/Physics/MyConstraintSolverPool.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/MyMlcpSolver.h"
#include "VorlixCommon/Framework/Queue.h"

using namespace physicstest;

namespace {

class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_physicsTickState = PhysicsTickState{};
        physics.initWorld();
    }

    BodyBuilder bodies;  // outlives the physics: worlds reference the proxies' objects
    PhysicsBase physics{4096};
};

TEST_F(PhysicsWorldTest, WorldHasTheSettingsOfTheGame)
{
    btDiscreteDynamicsWorld* world = physics.getDynamicsWorld();
    EXPECT_EQ(world->getGravity(), btVector3(0, 0, -10));
    const btContactSolverInfo& info = world->getSolverInfo();
    EXPECT_EQ(info.m_numIterations, 10);
    EXPECT_FLOAT_EQ(info.m_erp, 0.5f);
    EXPECT_FLOAT_EQ(info.m_erp2, 0.8f);
    EXPECT_EQ(info.m_splitImpulse, 0);
    EXPECT_EQ(info.m_solverMode, SOLVER_SIMD);
    EXPECT_EQ(info.m_minimumSolverBatchSize, 1);
    EXPECT_EQ(world->getConstraintSolver()->getSolverType(), BT_MLCP_SOLVER);
    EXPECT_GE(physics.getSolverPool()->getSolverCount(), 1);
    EXPECT_EQ(static_cast<btCollisionDispatcher*>(world->getDispatcher())->getDispatcherFlags(),
              btCollisionDispatcher::CD_DISABLE_CONTACTPOOL_DYNAMIC_ALLOCATION);
    EXPECT_EQ(gContactAddedCallback, &contactAddedCallback);
}

TEST_F(PhysicsWorldTest, CompoundBodyFallsCollidesAndComesToRest)
{
    Ground ground(physics);
    auto body = bodies.build(1, BodyBuilder::row(4), at(0, 0, 3), 4.0f);
    physics.addBodyPhysics(body);
    stepFrames(physics, 40);  // one second
    EXPECT_LT(body->getWorldTransform().getOrigin().z(), 3.0f);
    stepFrames(physics, 200);
    const btTransform rest = body->getWorldTransform();
    // The body frame is the grid origin, the bottom face of the row: on the ground.
    EXPECT_NEAR(rest.getOrigin().z(), 0.0f, 0.02f);
    EXPECT_NEAR(rest.getBasis().getColumn(2).z(), 1.0f, 1e-3f);  // lying flat
    EXPECT_LT(body->getRigidBody()->getLinearVelocity().length(), 0.05f);
    // The tick objects followed the simulation.
    EXPECT_NEAR(body->getTickWorldTransform().getOrigin().z(), rest.getOrigin().z(), 1e-5f);
    physics.removeBodyPhysics(body);
}

TEST_F(PhysicsWorldTest, QueuesDrainInAFrameWithoutTicks)
{
    auto body = bodies.build(1, BodyBuilder::row(1), at(0, 0, 10), 1.0f);
    physics.addBodyPhysics(body);
    ForceRequest push;
    push.bodyId = 1;
    push.vector = btVector3(2, 0, 0);
    physics.pushImpulse(push);
    physics.pushImpulse(push);  // a second record before the drain: both apply
    physics.pushGravity(5);
    physics.pushGravity(20);
    g_physicsTickState.ticksThisFrame = 0;
    EXPECT_EQ(physics.stepTicks(), 0u);
    EXPECT_NEAR(body->getRigidBody()->getLinearVelocity().x(), 4.0f, 1e-5f);
    EXPECT_EQ(body->getWorldTransform().getOrigin(), btVector3(0, 0, 10));  // applied without a step
    EXPECT_FLOAT_EQ(physics.getGravity(), 20.0f);
    EXPECT_EQ(physics.getDynamicsWorld()->getGravity(), btVector3(0, 0, -20));
    physics.removeBodyPhysics(body);
}

TEST_F(PhysicsWorldTest, ForceForARemovedBodyIsDroppedSilently)
{
    AssertRecorder asserts;
    ForceRequest push;
    push.bodyId = 77;
    push.vector = btVector3(1, 0, 0);
    physics.pushImpulse(push);
    physics.pushTorque(push);
    physics.stepTicks();
    EXPECT_TRUE(asserts.expressions.empty());
}

TEST_F(PhysicsWorldTest, LocalTorqueTurnsThroughFrameOffsetAndOrientation)
{
    auto body = bodies.build(1, BodyBuilder::row(1), at(0, 0, 10), 1.0f);
    body->m_localOffset.setRotation(btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI));
    physics.addBodyPhysics(body);
    ForceRequest torque;
    torque.bodyId = 1;
    torque.isWorldSpace = false;
    torque.vector = btVector3(1, 0, 0);
    torque.localFrame.setRotation(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI));
    physics.pushTorque(torque);
    physics.stepTicks();
    // x turned by 90 degrees about z gives y; y turned 90 degrees about x gives z.
    const btVector3 expected = body->getRigidBody()->getInvInertiaTensorWorld() * btVector3(0, 0, 1);
    const btVector3 spin = body->getRigidBody()->getAngularVelocity();
    EXPECT_NEAR(spin.x(), expected.x(), 1e-4f);
    EXPECT_NEAR(spin.y(), expected.y(), 1e-4f);
    EXPECT_NEAR(spin.z(), expected.z(), 1e-4f);
    EXPECT_GT(spin.z(), 0.1f);
    physics.removeBodyPhysics(body);
}

TEST_F(PhysicsWorldTest, SecondRegistrationUnderOneIdTakesTheFirstProxysObjectsOut)
{
    AssertRecorder asserts;
    auto first = bodies.build(5, BodyBuilder::row(1), at(0, 0, 2), 1.0f);
    auto second = bodies.build(5, BodyBuilder::row(2), at(3, 0, 2), 1.0f);
    physics.addBodyPhysics(first);
    const int objectsWithOne = physics.getDynamicsWorld()->getNumCollisionObjects();
    physics.addBodyPhysics(second);
    EXPECT_TRUE(asserts.saw("it == m_bodyPhysicsMap.end()"));
    EXPECT_EQ(physics.getBodyPhysics(5), second);
    EXPECT_EQ(physics.getDynamicsWorld()->getNumCollisionObjects(), objectsWithOne);
    EXPECT_EQ(first->getRigidBody()->getBroadphaseHandle(), nullptr);
    EXPECT_EQ(first->getTickQueryObject()->getBroadphaseHandle(), nullptr);
    // The first proxy can now be freed without leaving anything behind in the worlds.
    bodies.proxies.erase(bodies.proxies.begin());
    first.reset();
    stepFrames(physics, 2);
    physics.removeBodyPhysics(second);
    EXPECT_EQ(physics.getBodyCount(), 0u);
}

TEST_F(PhysicsWorldTest, RemovingABodyWakesThoseRestingOnIt)
{
    Ground ground(physics);
    auto lower = bodies.build(1, BodyBuilder::row(4), at(0, 0, 0.125f), 0.0f);
    auto upper = bodies.build(2, BodyBuilder::row(1), at(0.25f, 0, 0.375f), 1.0f);
    physics.addBodyPhysics(lower);
    physics.addBodyPhysics(upper);
    auto apart = bodies.build(3, BodyBuilder::row(1), at(3, 0, 0.125f), 1.0f);
    physics.addBodyPhysics(apart);
    stepFrames(physics, 150);
    upper->getRigidBody()->setActivationState(ISLAND_SLEEPING);
    apart->getRigidBody()->setActivationState(ISLAND_SLEEPING);
    physics.removeBodyPhysics(lower);
    EXPECT_TRUE(upper->getRigidBody()->isActive());
    EXPECT_EQ(apart->getRigidBody()->getActivationState(), ISLAND_SLEEPING) << "a body far from the removed one was woken";
    EXPECT_EQ(physics.getBodyPhysics(1), nullptr);
    physics.removeBodyPhysics(upper);
    physics.removeBodyPhysics(apart);
}

// The query worlds answer rays and box tests from their trees: they keep no pairs. Kept, the
// pairs would only pile up (nothing there ever drops one whose boxes parted) and each removal
// would walk all of them.
TEST_F(PhysicsWorldTest, QueryWorldsKeepNoPairsAndStillMeetWhatTheyHold)
{
    Ground ground(physics);
    std::vector<std::shared_ptr<BodyPhysicsProxy>> stack;
    for (int i = 0; i < 4; ++i) {
        stack.push_back(bodies.build(i + 1, BodyBuilder::row(1), at(0, 0, 0.125f + 0.25f * float(i)), 1.0f));
        physics.addBodyPhysics(stack.back());
    }
    stepFrames(physics, 60);
    for (EPhysicsCastWorld cast : {EPhysicsCastWorld::TickRaycastWorld, EPhysicsCastWorld::InterpolatedRaycastWorld}) {
        btCollisionWorld* world = cast == EPhysicsCastWorld::TickRaycastWorld ? physics.getTickRaycastWorld() : physics.getInterpolatedRaycastWorld();
        EXPECT_EQ(world->getPairCache()->getNumOverlappingPairs(), 0);
        PhysicsHit hit;
        ASSERT_TRUE(physics.rayTestClosest(cast, btVector3(0.125f, 0.125f, 5), btVector3(0, 0, -10), hit));
        EXPECT_EQ(hit.proxy, stack.back().get());
    }
    for (auto& body : stack) physics.removeBodyPhysics(body);
}

// 800 loose blocks dropped in a heap touch one another and form one island of thousands of rows:
// the solver hands no island past its bound to the pivoting (whose cost is the cube of the rows)
// and solves those iteratively, and the heap still stands on the ground.
TEST_F(PhysicsWorldTest, PileOfLooseBlocksIsNotPivotedPastTheBound)
{
    Ground ground(physics);
    std::int32_t id = 1;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Dropped a little apart, each layer shifted, so that they land on several below.
                const float shift = (z % 2) * 0.06f;
                physics.addBodyPhysics(bodies.build(id++, BodyBuilder::row(1),
                                                    at(x * 0.27f + shift, y * 0.27f + shift, 0.13f + z * 0.3f), 1.0f));
            }
    // A block on its own beside the heap: an island as small as most are.
    physics.addBodyPhysics(bodies.build(id++, BodyBuilder::row(1), at(-5, -5, 0.13f), 1.0f));
    stepFrames(physics, 60);

    MyConstraintSolverPool& pool = *physics.getSolverPool();
    EXPECT_GT(pool.getFallbackCount(), 0) << "the heap never made an island past the bound";
    EXPECT_GT(pool.getLargestPivotedProblem(), 0) << "no island was pivoted at all";
    EXPECT_LE(pool.getLargestPivotedProblem(), MyMlcpSolver::kMaxPivotedRows);
    float lowest = 1e9f, highest = -1e9f;
    for (const auto& proxy : bodies.proxies) {
        const float z = proxy->getWorldTransform().getOrigin().z();
        ASSERT_EQ(z, z) << "body " << proxy->m_bodyId << " blew up";
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
    }
    EXPECT_GT(lowest, -0.125f) << "a block sank through the ground";
    EXPECT_GT(highest, 1.0f) << "the heap fell apart";
    for (auto& proxy : bodies.proxies) physics.removeBodyPhysics(proxy);
}

TEST_F(PhysicsWorldTest, RestingStackSleepsAsOneIslandAndWakesAsOne)
{
    Ground ground(physics);
    auto lower = bodies.build(1, BodyBuilder::row(4), at(0, 0, 0.125f), 1.0f);
    auto upper = bodies.build(2, BodyBuilder::row(1), at(0.25f, 0, 0.375f), 1.0f);
    auto apart = bodies.build(3, BodyBuilder::row(1), at(5, 5, 0.125f), 1.0f);
    physics.addBodyPhysics(lower);
    physics.addBodyPhysics(upper);
    physics.addBodyPhysics(apart);
    stepFrames(physics, 200);
    EXPECT_EQ(lower->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
    EXPECT_EQ(upper->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
    EXPECT_EQ(apart->getRigidBody()->getActivationState(), ISLAND_SLEEPING);

    // Waking the lower body wakes what rests on it at the next step, and nothing else.
    lower->getRigidBody()->activate();
    lower->noteWritten();
    stepFrames(physics, 1);
    EXPECT_TRUE(upper->getRigidBody()->isActive());
    EXPECT_EQ(apart->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
    for (auto& proxy : bodies.proxies) physics.removeBodyPhysics(proxy);
}

TEST_F(PhysicsWorldTest, SleepingBodyWakesWhenAnotherLandsOnIt)
{
    Ground ground(physics);
    auto resting = bodies.build(1, BodyBuilder::row(4), at(0, 0, 0.125f), 4.0f);
    physics.addBodyPhysics(resting);
    stepFrames(physics, 200);
    ASSERT_EQ(resting->getRigidBody()->getActivationState(), ISLAND_SLEEPING);

    // Dropped from half a metre onto the sleeping row's end, off its centre of mass.
    auto falling = bodies.build(2, BodyBuilder::row(1), at(0.75f, 0, 0.75f), 4.0f);
    physics.addBodyPhysics(falling);
    const btTransform before = resting->getWorldTransform();
    bool woke = false;
    for (int frame = 0; frame < 40 && !woke; ++frame) {
        stepFrames(physics, 1);
        woke = resting->getRigidBody()->isActive();
    }
    EXPECT_TRUE(woke) << "the row slept on under the block that landed on it";
    stepFrames(physics, 20);
    EXPECT_GT(falling->getWorldTransform().getOrigin().z(), 0.2f) << "the block fell through the row";
    EXPECT_NE(resting->getWorldTransform(), before) << "the row took no push from the block";
    for (auto& proxy : bodies.proxies) physics.removeBodyPhysics(proxy);
}

// A sleeping body placed elsewhere (as a received state places one and freezes it) has its boxes
// in the simulation and in both query worlds moved with it, though nothing in it moves itself.
TEST_F(PhysicsWorldTest, SleepingBodyPlacedElsewhereTakesItsBoxesAlong)
{
    Ground ground(physics);
    auto body = bodies.build(1, BodyBuilder::row(1), at(0, 0, 0.125f), 1.0f);
    physics.addBodyPhysics(body);
    stepFrames(physics, 200);
    btRigidBody& rb = *body->getRigidBody();
    ASSERT_EQ(rb.getActivationState(), ISLAND_SLEEPING);

    btTransform moved = rb.getCenterOfMassTransform();
    moved.getOrigin() += btVector3(20, 0, 0);
    rb.setCenterOfMassTransform(moved);
    body->setFrozen(true);
    stepFrames(physics, 2);
    ASSERT_FALSE(rb.isActive());
    const auto holdsCentre = [&](const btCollisionObject* object, const char* which) {
        const btBroadphaseProxy* handle = object->getBroadphaseHandle();
        ASSERT_NE(handle, nullptr) << which;
        const btVector3 centre = (handle->m_aabbMin + handle->m_aabbMax) * 0.5f;
        EXPECT_LT(centre.distance(moved.getOrigin()), 0.1f) << which << " box stayed at x " << centre.x();
    };
    holdsCentre(&rb, "simulation");
    holdsCentre(body->getTickQueryObject(), "tick query");
    holdsCentre(body->getInterpolatedQueryObject(), "interpolated query");
    physics.removeBodyPhysics(body);
}

TEST_F(PhysicsWorldTest, SleepingBodyIsShownWhereItRestsAtAnyTimeBetweenTicks)
{
    Ground ground(physics);
    // Tipped over an edge of the ground so that it comes to rest turned, with some last motion.
    auto body = bodies.build(1, BodyBuilder::row(3), at(0, 0, 0.3f), 3.0f);
    body->getRigidBody()->setAngularVelocity(btVector3(2, 1, 0));
    physics.addBodyPhysics(body);
    stepFrames(physics, 300);
    ASSERT_EQ(body->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
    const btTransform rest = body->getRigidBody()->getInterpolationWorldTransform();
    for (float since : {0.0f, 0.01f, 0.024f}) {
        g_physicsTickState.ticksThisFrame = 0;
        g_physicsTickState.timeSinceTick = since;
        physics.updateInterpolation();
        EXPECT_EQ(body->getInterpolatedQueryObject()->getWorldTransform(), rest) << since;
    }
    physics.removeBodyPhysics(body);
}

TEST_F(PhysicsWorldTest, JointBetweenTwoStaticBodiesIsTabledButNotSimulated)
{
    auto a = bodies.build(1, BodyBuilder::row(1), at(0, 0, 0), 0.0f);
    auto b = bodies.build(2, BodyBuilder::row(1), at(1, 0, 0), 0.0f);
    auto joint = std::make_shared<JointPhysicsProxy>(9);
    joint->m_constraint = new btPoint2PointConstraint(*a->getRigidBody(), *b->getRigidBody(),
                                                      btVector3(0.5f, 0, 0), btVector3(-0.5f, 0, 0));
    countAllocation();
    physics.addJointPhysics(joint);
    EXPECT_EQ(physics.getJointPhysics(9), joint);
    EXPECT_EQ(physics.getDynamicsWorld()->getNumConstraints(), 0);
    AssertRecorder asserts;
    physics.removeJointPhysics(joint);
    EXPECT_TRUE(asserts.expressions.empty());
    physics.removeJointPhysics(joint);
    EXPECT_TRUE(asserts.saw("count"));
}

TEST_F(PhysicsWorldTest, JointBetweenBodiesIsSimulatedAndLeavesWithItsProxy)
{
    auto a = bodies.build(1, BodyBuilder::row(1), at(0, 0, 5), 0.0f);
    auto b = bodies.build(2, BodyBuilder::row(1), at(1, 0, 5), 1.0f);
    physics.addBodyPhysics(a);
    physics.addBodyPhysics(b);
    auto joint = std::make_shared<JointPhysicsProxy>(9);
    joint->m_constraint = new btPoint2PointConstraint(*a->getRigidBody(), *b->getRigidBody(),
                                                      btVector3(0.5f, 0, 0), btVector3(-0.5f, 0, 0));
    physics.addJointPhysics(joint);
    EXPECT_EQ(physics.getDynamicsWorld()->getNumConstraints(), 1);
    stepFrames(physics, 40);
    // Held by the joint: b hangs at the joint's reach instead of falling freely.
    EXPECT_LT(b->getWorldTransform().getOrigin().distance(btVector3(0.5f, 0, 5)), 0.6f);
    // A replacement under the same id takes the old constraint out of the world.
    AssertRecorder asserts;
    auto replacement = std::make_shared<JointPhysicsProxy>(9);
    replacement->m_constraint = new btPoint2PointConstraint(*a->getRigidBody(), *b->getRigidBody(),
                                                            btVector3(0.5f, 0, 0), btVector3(-0.5f, 0, 0));
    physics.addJointPhysics(replacement);
    EXPECT_TRUE(asserts.saw("it == m_jointPhysicsMap.end()"));
    EXPECT_EQ(physics.getDynamicsWorld()->getNumConstraints(), 1);
    EXPECT_EQ(physics.getDynamicsWorld()->getConstraint(0), replacement->m_constraint);
    physics.removeJointPhysics(replacement);
    EXPECT_EQ(physics.getDynamicsWorld()->getNumConstraints(), 0);
    physics.removeBodyPhysics(a);
    physics.removeBodyPhysics(b);
}

// The object manager as the rescue sees it: two bodies joined into one creation.
class TwoBodyCreation : public PhysicsObjectDirectory {
public:
    bool getCreationBodyIds(std::int32_t bodyId, std::vector<std::int32_t>& ids) const override
    {
        if (bodyId != 1 && bodyId != 2) return false;
        ids = {1, 2};
        return true;
    }
    bool getJointBodyA(std::int32_t, std::int32_t&) const override { return false; }
};

TEST_F(PhysicsWorldTest, TunnelledCreationIsLiftedOntoTheSurfaceAboveIt)
{
    TwoBodyCreation directory;
    g_physicsObjectDirectory = &directory;
    physics.createTunnelingGhost();
    Ground ground(physics);  // top face at z 0
    auto a = bodies.build(1, BodyBuilder::row(2), at(0, 0, -100), 1.0f);
    auto b = bodies.build(2, BodyBuilder::row(2), at(0, 0, -100.5f), 1.0f);
    physics.addBodyPhysics(a);
    physics.addBodyPhysics(b);
    stepFrames(physics, 1);
    g_physicsObjectDirectory = nullptr;
    // Both bodies moved by the same amount, the creation's box ending 1 above the ground.
    btVector3 lo, hi, lo2, hi2;
    a->getRigidBody()->getAabb(lo, hi);
    b->getRigidBody()->getAabb(lo2, hi2);
    EXPECT_NEAR(std::min(lo.z(), lo2.z()), 1.0f, 0.1f);
    EXPECT_NEAR(a->getWorldTransform().getOrigin().z() - b->getWorldTransform().getOrigin().z(), 0.5f, 1e-3f);
    EXPECT_EQ(a->getRigidBody()->getLinearVelocity(), btVector3(0, 0, 0));
    physics.removeBodyPhysics(a);
    physics.removeBodyPhysics(b);
}

// A character's controller, reduced to what the world registers.
class StubCharacterController : public CharacterControllerBase {
public:
    StubCharacterController(std::int32_t id, btVector3 position) : m_id(id), m_shape(0.3f, 1.0f)
    {
        m_ghost.setCollisionShape(&m_shape);
        m_ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        m_ghost.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        m_ray.setCollisionShape(&m_shape);
    }
    btPairCachingGhostObject* getGhostObject() override { return &m_ghost; }
    btCollisionObject* getRayObject() override { return &m_ray; }
    btConvexShape* getConvexShape() override { return &m_shape; }
    std::int32_t getCharacterId() const override { return m_id; }
    void teleport(const btVector3& position) override { m_ghost.getWorldTransform().setOrigin(position); }
    void updateAction(btCollisionWorld*, btScalar) override {}
    void debugDraw(btIDebugDraw*) override {}

    std::int32_t m_id;
    btCapsuleShapeZ m_shape;
    btPairCachingGhostObject m_ghost;
    btCollisionObject m_ray;
};

TEST_F(PhysicsWorldTest, CharacterOverVoidIsPlacedHighAndItsPlayerWarned)
{
    physics.createTunnelingGhost();
    auto character = std::make_shared<StubCharacterController>(42, btVector3(2000, 0, -100));
    // Far outside the catch volume's x range the character does not tunnel; inside it does.
    character->m_ghost.getWorldTransform().setOrigin(btVector3(10, 10, -100));
    physics.addCharacterController(character);
    std::vector<std::pair<int, std::string>> warnings;
    auto previous = playerWarningHook;
    playerWarningHook = [&](int id, const char* key) { warnings.emplace_back(id, key); };
    stepFrames(physics, 1);
    playerWarningHook = previous;
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), std::make_pair(42, std::string("WARNING_TUNNELING")));
    // Over open void the sweep meets only the catch volume itself, on its top face.
    EXPECT_GT(character->m_ghost.getWorldTransform().getOrigin().z(), -96.0f);
    physics.removeCharacterController(character);
}

TEST_F(PhysicsWorldTest, ReplacingACharacterControllerTakesTheOldOneOut)
{
    auto first = std::make_shared<StubCharacterController>(7, btVector3(0, 0, 5));
    auto second = std::make_shared<StubCharacterController>(7, btVector3(3, 0, 5));
    physics.addCharacterController(first);
    physics.addCharacterController(second);
    EXPECT_EQ(first->m_ghost.getBroadphaseHandle(), nullptr);
    EXPECT_EQ(first->m_ray.getBroadphaseHandle(), nullptr);
    EXPECT_NE(second->m_ghost.getBroadphaseHandle(), nullptr);
    physics.removeCharacterController(second);
}

TEST_F(PhysicsWorldTest, TickCallbacksSeeTheSubTickOfEachStep)
{
    std::vector<std::pair<char, std::uint32_t>> calls;
    physics.setPreTickCallback([&](std::uint32_t t) { calls.emplace_back('<', t); });
    physics.setPostTickCallback([&](std::uint32_t t) { calls.emplace_back('>', t); });
    g_physicsTickState.ticksThisFrame = 2;
    EXPECT_EQ(physics.stepTicks(), 2u);
    const std::vector<std::pair<char, std::uint32_t>> expected{{'<', 0}, {'>', 0}, {'<', 1}, {'>', 1}};
    EXPECT_EQ(calls, expected);
}

TEST(ForceQueue, GrowsByOneAndPopsOldestFirstAcrossTheWrap)
{
    Queue<int, int> queue;
    queue.push(1);
    queue.push(2);
    EXPECT_EQ(queue.capacity(), 2);
    EXPECT_EQ(queue.pop(), 1);
    queue.push(3);  // wraps into slot 0
    EXPECT_EQ(queue.capacity(), 2);
    queue.push(4);  // full: grows, oldest first
    EXPECT_EQ(queue.capacity(), 3);
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop(), 3);
    EXPECT_EQ(queue.pop(), 4);
    EXPECT_TRUE(queue.empty());
}

}  // namespace

// A world whose contact pool is used up still collides: the bodies past the pool's size land on
// a triangle ground (whose collision asks for its manifold without checking it) as the first did.
TEST(PhysicsContactPool, BodiesPastAFullPoolStillLandOnATriangleGround)
{
    g_physicsTickState = PhysicsTickState{};
    BodyBuilder bodies;
    PhysicsBase physics{16};
    physics.initWorld();
    btTriangleMesh mesh;
    mesh.addTriangle(btVector3(-20, -20, 0), btVector3(20, -20, 0), btVector3(20, 20, 0));
    mesh.addTriangle(btVector3(-20, -20, 0), btVector3(20, 20, 0), btVector3(-20, 20, 0));
    btBvhTriangleMeshShape shape(&mesh, true);
    auto ground = std::make_shared<TerrainSurfacePhysicsProxy>();
    PhysicsObjectDescription description;
    description.shape = &shape;
    description.startTransform = btTransform::getIdentity();
    description.friction = 1.0f;
    buildPhysicsObjects(*ground, description);
    physics.addProxy(ground);

    std::vector<std::shared_ptr<BodyPhysicsProxy>> placed;
    for (int i = 0; i < 64; ++i) {
        placed.push_back(bodies.build(i + 1, BodyBuilder::row(1), at(float(i % 8) - 4.0f, float(i / 8) - 4.0f, 0.5f), 1.0f));
        physics.addBodyPhysics(placed.back());
    }
    stepFrames(physics, 240);
    for (const auto& body : placed) {
        // Resting on the ground, on whichever face it landed.
        btVector3 lowest, highest;
        body->getRigidBody()->getAabb(lowest, highest);
        EXPECT_NEAR(lowest.z(), 0.0f, 0.08f);
        EXPECT_LT(body->getRigidBody()->getLinearVelocity().length(), 0.1f);
    }
    for (const auto& body : placed) physics.removeBodyPhysics(body);
    physics.removeProxy(ground);
}

namespace {

std::vector<std::int32_t> pulled(PhysicsBase& physics)
{
    std::vector<std::int32_t> ids;
    physics.collectBodiesToPull(ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

// The pull lists a body while it is awake and once after it fell asleep or was placed, then not
// again; a body's physics taken to another world is listed by that world, never by the first.
TEST_F(PhysicsWorldTest, ThePullListsBodiesUntilTheySettleAndFollowsABodyToAnotherWorld)
{
    Ground ground(physics);
    auto resting = bodies.build(1, BodyBuilder::row(1), at(0, 0, 0.125f), 1.0f);
    auto moved = bodies.build(2, BodyBuilder::row(1), at(5, 5, 0.125f), 1.0f);
    physics.addBodyPhysics(resting);
    physics.addBodyPhysics(moved);
    EXPECT_EQ(pulled(physics), (std::vector<std::int32_t>{1, 2}));
    stepFrames(physics, 200);
    ASSERT_EQ(resting->getRigidBody()->getActivationState(), ISLAND_SLEEPING);
    // The pull marks what it read; a body read asleep, and asleep still, is settled.
    const auto pullAll = [&] {
        for (const auto& proxy : bodies.proxies) proxy->m_pulledAsleep = proxy->getRigidBody()->getActivationState() == ISLAND_SLEEPING;
    };
    pulled(physics);
    pullAll();
    EXPECT_EQ(pulled(physics), std::vector<std::int32_t>{});
    resting->getRigidBody()->activate();
    resting->noteWritten();
    EXPECT_EQ(pulled(physics), std::vector<std::int32_t>{1});
    resting->getRigidBody()->forceActivationState(ISLAND_SLEEPING);
    resting->noteWritten();
    pullAll();
    EXPECT_EQ(pulled(physics), std::vector<std::int32_t>{});

    PhysicsBase other{4096};
    other.initWorld();
    // Placed while still listed by the first world, it goes to the other.
    moved->noteWritten();
    physics.removeBodyPhysics(moved);
    other.addBodyPhysics(moved);
    EXPECT_EQ(pulled(physics), std::vector<std::int32_t>{});
    EXPECT_EQ(pulled(other), std::vector<std::int32_t>{2});
    moved->noteWritten();
    EXPECT_EQ(pulled(physics), std::vector<std::int32_t>{});
    EXPECT_EQ(pulled(other), std::vector<std::int32_t>{2});
    other.removeBodyPhysics(moved);
    physics.removeBodyPhysics(resting);
}

// A writer that holds only the body places it without waking it. Its one notice must reach the
// world, which stops counting it at rest, and both passes: the pull reads it again and the
// interpolation pass shows it where it was put.
TEST_F(PhysicsWorldTest, OneNoticeOfAPlacedSleepingBodyReachesTheWorldThePullAndTheShownPlace)
{
    Ground ground(physics);
    auto body = bodies.build(1, BodyBuilder::row(1), at(0, 0, 0.125f), 1.0f);
    physics.addBodyPhysics(body);
    stepFrames(physics, 200);
    btRigidBody& rb = *body->getRigidBody();
    ASSERT_EQ(rb.getActivationState(), ISLAND_SLEEPING);
    ASSERT_GE(physics.getDynamicsWorld()->getRestingCount(), 1);
    g_physicsTickState.ticksThisFrame = 0;
    physics.updateInterpolation();
    pulled(physics);
    body->m_pulledAsleep = true;
    physics.updateInterpolation();
    ASSERT_EQ(pulled(physics), std::vector<std::int32_t>{});

    btTransform placed = rb.getCenterOfMassTransform();
    placed.getOrigin() += btVector3(6, 0, 0);
    rb.setCenterOfMassTransform(placed);
    noteBodyWritten(&rb);
    EXPECT_EQ(physics.getDynamicsWorld()->getRestingCount(), 0);
    EXPECT_EQ(pulled(physics), std::vector<std::int32_t>{1});
    physics.updateInterpolation();
    EXPECT_EQ(body->getInterpolatedQueryObject()->getWorldTransform(), rb.getInterpolationWorldTransform());
    EXPECT_FALSE(rb.isActive());
    physics.removeBodyPhysics(body);
}
