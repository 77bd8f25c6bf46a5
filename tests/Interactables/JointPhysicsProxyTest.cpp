// Keeping a joint's physics proxy at the joint's revision: the removal and creation passes, the
// constraint's place in the dynamics world, and the live count of physics objects.
#include <gtest/gtest.h>

#include "Physics/PhysicsTestSupport.h"
#include "VorlixCommon/Physics/JointPhysicsPasses.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"

using namespace physicstest;

namespace {

// Runs the joint passes against a PhysicsBase and checks which proxy and constraint they leave
// behind. TestJointSource plays the joint: a test sets its public fields, calls the fixture's
// passes(), then looks up the proxy for id 9. When a proxy is wanted, buildJointPhysics() hinges
// the two bodies together and stamps the proxy with the current revision. The tests take a joint
// out by setting revision -1 and running the passes again, before they remove its bodies.
class TestJointSource : public JointPhysicsSource {
public:
    TestJointSource(std::shared_ptr<BodyPhysicsProxy> a, std::shared_ptr<BodyPhysicsProxy> b)
        : bodyA(std::move(a)), bodyB(std::move(b))
    {
    }
    std::int32_t getJointId() const override { return 9; }
    std::int32_t getJointRevision() const override { return revision; }
    bool isComplete() const override { return complete; }
    bool needsPhysicsRebuild() const override { return rebuild; }
    std::shared_ptr<JointPhysicsProxy> buildJointPhysics() override
    {
        // Counted before the proxy is made, so an attempt that fails counts as well.
        ++builds;
        return makeJointPhysicsProxy(9, revision, bodyA, bodyB, [](btRigidBody& a, btRigidBody& b) {
            // Each pivot is in its own body's space. With the bodies at x 0 and x 1, 0 + 0.5 and 1
            // - 0.5 meet at x 0.5, so the hinge starts with no gap to close.
            return new btHingeConstraint(a, b, btVector3(0.5f, 0, 0), btVector3(-0.5f, 0, 0), btVector3(0, 0, 1),
                                         btVector3(0, 0, 1));
        });
    }

    std::shared_ptr<BodyPhysicsProxy> bodyA, bodyB;
    std::int32_t revision = 1;
    bool complete = true;
    bool rebuild = false;
    int builds = 0;
};

class JointPhysicsProxyTest : public ::testing::Test {
protected:
    JointPhysicsProxyTest()
    {
        // This state is global and outlives the fixture, so without the reset a test would start
        // from whatever the previous one left.
        g_physicsTickState = PhysicsTickState{};
        physics.initWorld();
    }
    // Both passes, as the object manager runs them for a joint.
    void passes(TestJointSource& joint)
    {
        // Removal runs first so that one call can swap an outdated proxy for a new one, as when
        // the revision goes from 3 to 4.
        JointPhysicsPasses::removeStale(joint, physics);
        JointPhysicsPasses::createMissing(joint, physics);
    }

    BodyBuilder bodies;
    PhysicsBase physics{4096};
};

struct MassCase {
    float massA, massB;
    // Bullet treats zero mass as static, so only the pair 0 and 0 expects no constraint here.
    int constraintsInWorld;
};

class JointProxyMassTest : public JointPhysicsProxyTest, public ::testing::WithParamInterface<MassCase> {};

}  // namespace

TEST_P(JointProxyMassTest, ConstraintJoinsTheWorldUnlessBothBodiesAreStatic)
{
    auto a = bodies.build(1, BodyBuilder::row(1), at(0, 0, 5), GetParam().massA);
    auto b = bodies.build(2, BodyBuilder::row(1), at(1, 0, 5), GetParam().massB);
    physics.addBodyPhysics(a);
    physics.addBodyPhysics(b);
    TestJointSource joint(a, b);
    passes(joint);
    // The proxy must exist in all four cases, even when its constraint stays out of the world.
    ASSERT_NE(physics.getJointPhysics(9), nullptr);
    EXPECT_EQ(physics.getJointPhysics(9)->getProxyType(), PhysicsProxyType::Joint);
    EXPECT_EQ(physics.getDynamicsWorld()->getNumConstraints(), GetParam().constraintsInWorld);
    joint.revision = -1;
    passes(joint);
    EXPECT_EQ(physics.getJointPhysics(9), nullptr);
    EXPECT_EQ(physics.getDynamicsWorld()->getNumConstraints(), 0);
    // The bodies go after the joint because a Bullet constraint holds references to both of them.
    physics.removeBodyPhysics(a);
    physics.removeBodyPhysics(b);
}

INSTANTIATE_TEST_SUITE_P(Bodies, JointProxyMassTest,
                         ::testing::Values(MassCase{0, 0, 0}, MassCase{0, 1, 1}, MassCase{1, 0, 1}, MassCase{1, 1, 1}));

TEST_F(JointPhysicsProxyTest, NewRevisionReplacesTheProxy)
{
    auto a = bodies.build(1, BodyBuilder::row(1), at(0, 0, 5), 0.0f);
    auto b = bodies.build(2, BodyBuilder::row(1), at(1, 0, 5), 1.0f);
    physics.addBodyPhysics(a);
    physics.addBodyPhysics(b);
    TestJointSource joint(a, b);
    joint.revision = 3;
    passes(joint);
    // Holding the old proxy keeps its address from being reused, so the later pointer comparison
    // really tells two proxies apart.
    const std::shared_ptr<JointPhysicsProxy> first = physics.getJointPhysics(9);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_revision, 3);

    passes(joint);
    EXPECT_EQ(physics.getJointPhysics(9), first);
    EXPECT_EQ(joint.builds, 1);

    joint.revision = 4;
    passes(joint);
    const std::shared_ptr<JointPhysicsProxy> second = physics.getJointPhysics(9);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->m_revision, 4);
    // One, not two: the constraint of revision 3 left the world with its proxy.
    EXPECT_EQ(physics.getDynamicsWorld()->getNumConstraints(), 1);

    // The revision stays 4 here, so the flag alone must force the replacement.
    joint.rebuild = true;
    passes(joint);
    EXPECT_NE(physics.getJointPhysics(9), second);
    joint.revision = -1;
    passes(joint);
    physics.removeBodyPhysics(a);
    physics.removeBodyPhysics(b);
}

TEST_F(JointPhysicsProxyTest, DestroyingTheJointDeletesItsConstraint)
{
    auto a = bodies.build(1, BodyBuilder::row(1), at(0, 0, 5), 0.0f);
    auto b = bodies.build(2, BodyBuilder::row(1), at(1, 0, 5), 1.0f);
    physics.addBodyPhysics(a);
    physics.addBodyPhysics(b);
    TestJointSource joint(a, b);
    passes(joint);
    // The baseline is taken with the joint built and both bodies added, so the drop of one can
    // only come from the joint.
    const std::int32_t live = g_allocationsLive.load();
    joint.revision = -1;
    passes(joint);
    EXPECT_EQ(g_allocationsLive.load(), live - 1);
    EXPECT_EQ(joint.builds, 1);
    physics.removeBodyPhysics(a);
    physics.removeBodyPhysics(b);
}

TEST_F(JointPhysicsProxyTest, IncompleteJointGetsNoProxy)
{
    auto a = bodies.build(1, BodyBuilder::row(1), at(0, 0, 5), 0.0f);
    TestJointSource joint(a, nullptr);
    // An incomplete joint is skipped before any build, so the null second body is never looked at.
    joint.complete = false;
    passes(joint);
    EXPECT_EQ(joint.builds, 0);
    EXPECT_EQ(physics.getJointPhysics(9), nullptr);
}

TEST_F(JointPhysicsProxyTest, MissingBodyProxyIsReportedAndRetried)
{
    auto a = bodies.build(1, BodyBuilder::row(1), at(0, 0, 5), 0.0f);
    auto b = bodies.build(2, BodyBuilder::row(1), at(1, 0, 5), 1.0f);
    physics.addBodyPhysics(a);
    physics.addBodyPhysics(b);
    TestJointSource joint(a, nullptr);
    AssertRecorder asserts;
    passes(joint);
    // Matches the text of the asserted expression, so renaming those variables breaks this test.
    EXPECT_TRUE(asserts.saw("bodyProxyA && bodyProxyB"));
    EXPECT_EQ(physics.getJointPhysics(9), nullptr);

    // The revision is still 1: a failed build leaves no proxy, and the next passes try again
    // without a new revision.
    joint.bodyB = b;
    passes(joint);
    EXPECT_NE(physics.getJointPhysics(9), nullptr);
    joint.revision = -1;
    passes(joint);
    physics.removeBodyPhysics(a);
    physics.removeBodyPhysics(b);
}
