// Joints in a server session with the real physics world: a bearing turns a wheel, a spring
// carries a block, a piston moves one, joint groups follow the joints, and controllers drive
// joints through their links. Static bases float in the air (statics do not fall); the ground's
// top face is z = 0.
#include <gtest/gtest.h>

#include <cmath>

#include "Joints/JointSessionSupport.h"
#include "VorlixCommon/Interactables/ButtonController.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"

using namespace registrytest;

namespace {

const Uuid kJointPart = uuidOf(20);

}  // namespace

TEST(JointSimulation, BearingMotorTurnsTheWheelAtItsSpeed)
{
    JointSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    // The wheel's block sits two cells above the base's, with a free cell between them.
    auto wheel = s.dynamicBody(at(0, 0, 3.5f), {{0, 0, 0}});
    auto bearing = s.registry->createRotationalJoint(kJointPart, 0xFF00FF00u);
    s.mount(bearing, base, {0, 0, 1}, wheel, {0, 0, -1});

    auto driver = std::make_shared<ButtonController>(900);
    driver->setSelf(driver);
    ASSERT_TRUE(driver->connectJoint(bearing));
    EXPECT_EQ(bearing->getController(), driver);
    EXPECT_TRUE(bearing->isMotorEnabled());
    bearing->motorState() = {4.0, 1000.0f, false, 0.0};

    s.runFrames(60);
    ASSERT_NE(s.physics().getJointPhysics(bearing->getId()), nullptr);
    const btRigidBody& rb = *s.registry->getBodyProxy(wheel->getId())->getRigidBody();
    EXPECT_NEAR(rb.getAngularVelocity().z(), 4.0f, 0.1f);
    EXPECT_NEAR(bearing->getPublishedHingeState().angularVelocity, 4.0f, 0.2f);
    // The wheel hangs on the bearing: it neither fell nor drifted off the axis.
    EXPECT_NEAR(s.positionOf(wheel).z(), 3.5f, 0.05f);
    EXPECT_NEAR(s.positionOf(wheel).x(), 0.0f, 0.05f);

    // Target-angle mode turns to the angle and holds it.
    bearing->motorState() = {4.0, 1000.0f, true, 1.0};
    s.runFrames(80);
    EXPECT_NEAR(bearing->getAngle(), 1.0f, 0.05f);
    EXPECT_NEAR(rb.getAngularVelocity().z(), 0.0f, 0.1f);

    ASSERT_TRUE(driver->disconnectJoint(bearing));
    EXPECT_FALSE(bearing->isMotorEnabled());
    EXPECT_EQ(bearing->getController(), nullptr);
}

TEST(JointSimulation, BearingWithoutDriverTurnsFreely)
{
    JointSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    auto wheel = s.dynamicBody(at(0, 0, 3.5f), {{0, 0, 0}});
    auto bearing = s.registry->createRotationalJoint(kJointPart, 0xFFFFFFFFu);
    s.mount(bearing, base, {0, 0, 1}, wheel, {0, 0, -1});
    s.runFrames(2);
    btRigidBody& rb = *s.registry->getBodyProxy(wheel->getId())->getRigidBody();
    rb.setAngularVelocity(btVector3(0.3f, 0.0f, 2.0f));
    rb.activate();
    s.runFrames(10);
    // The spin about the axis remains (only damping slows it); the tilt is held.
    EXPECT_GT(rb.getAngularVelocity().z(), 1.5f);
    EXPECT_NEAR(rb.getAngularVelocity().x(), 0.0f, 0.05f);
}

TEST(JointSimulation, SpringCarriesABlockWhereItsForceMeetsTheWeight)
{
    struct Case {
        const char* name;
        float stiffness;
        float shortest, longest;  // world units between the attachment cells
    };
    // A unit block weighs 0.25^3 * 500 * 10 = 78.125 N; the spring pushes towards 1.25 (length
    // 4), so a stiff one holds the block at full length (1.0) and a soft one gives way, staying
    // within its travel [0.25, 1.0].
    const std::vector<Case> cases = {
        {"stiff: held at full length", 20000.0f, 0.96f, 1.04f},
        {"soft: pressed in", 150.0f, 0.4f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointSession s;
        auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
        auto load = s.dynamicBody(at(0, 0, 4.25f), {{0, 0, 0}});
        auto spring = s.registry->createSpringJoint(kJointPart, 0xFFFFFFFFu);
        spring->setSpringLength(4);
        spring->setStiffness(c.stiffness);
        s.mount(spring, base, {0, 0, 1}, load, {0, 0, 0});
        s.runFrames(160);
        ASSERT_NE(s.physics().getJointPhysics(spring->getId()), nullptr);
        EXPECT_FALSE(spring->needsConstraintRebuild());
        const float length = spring->getCurrentLength(false);
        EXPECT_GE(length, c.shortest);
        EXPECT_LE(length, c.longest);
        EXPECT_NEAR(spring->getCompression(), SpringJoint::compressionAt(spring->getCurrentLength(true), 4), 0.02f);
        // At rest: the block stays where the spring holds it.
        s.runFrames(20);
        EXPECT_NEAR(spring->getCurrentLength(false), length, 0.01f);
        // No sideways travel.
        EXPECT_NEAR(s.positionOf(load).x(), 0.0f, 0.01f);
    }
}

TEST(JointSimulation, SpringSettingsChangeRebuildsTheConstraint)
{
    JointSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    auto load = s.dynamicBody(at(0, 0, 4.25f), {{0, 0, 0}});
    auto spring = s.registry->createSpringJoint(kJointPart, 0xFFFFFFFFu);
    spring->setSpringLength(4);
    spring->setStiffness(20000.0f);
    s.mount(spring, base, {0, 0, 1}, load, {0, 0, 0});
    s.runFrames(2);
    const auto first = s.physics().getJointPhysics(spring->getId());
    ASSERT_NE(first, nullptr);
    spring->setStiffness(150.0f);
    s.runFrames(1);
    const auto second = s.physics().getJointPhysics(spring->getId());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(spring->needsConstraintRebuild());
}

TEST(JointSimulation, PistonExtendsToItsSetLengthAndBack)
{
    JointSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    auto head = s.dynamicBody(at(0, 0, 3.5f), {{0, 0, 0}});
    auto piston = s.registry->createPistonJoint(kJointPart, 0xFFFFFFFFu);
    piston->setPistonLength(6);
    s.mount(piston, base, {0, 0, 1}, head, {0, 0, 0});
    piston->driveState().targetLength = 5.0f;
    piston->driveState().speed = 6.0f;

    s.runFrames(120);
    ASSERT_NE(s.physics().getJointPhysics(piston->getId()), nullptr);
    EXPECT_NEAR(piston->getCurrentLength(false) * 4.0f, 5.0f, 0.1f);
    EXPECT_NEAR(piston->getSyncedDriveState().measuredLength, 5.0f, 0.1f);
    EXPECT_NEAR(piston->getExtension(), (5.0f * 0.25f - 0.25f) / (6 * 0.25f - 0.25f), 0.03f);
    EXPECT_NEAR(s.positionOf(head).z(), 3.0f + 0.25f * 6.0f, 0.03f);

    piston->driveState().targetLength = 2.0f;
    s.runFrames(120);
    EXPECT_NEAR(piston->getCurrentLength(false) * 4.0f, 2.0f, 0.1f);

    // Past the full length the limit holds it.
    piston->driveState().targetLength = 20.0f;
    s.runFrames(160);
    EXPECT_NEAR(piston->getCurrentLength(false) * 4.0f, 6.0f, 0.1f);
}

TEST(JointSimulation, PistonShorterThanTwoBuildsNoConstraint)
{
    for (std::uint32_t length : {0u, 1u}) {
        SCOPED_TRACE(length);
        JointSession s;
        auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
        auto head = s.dynamicBody(at(0, 0, 3.5f), {{0, 0, 0}});
        auto piston = s.registry->createPistonJoint(kJointPart, 0xFFFFFFFFu);
        piston->setPistonLength(length);
        s.mount(piston, base, {0, 0, 1}, head, {0, 0, 0});
        s.runFrames(5);
        EXPECT_EQ(s.physics().getJointPhysics(piston->getId()), nullptr);
        EXPECT_EQ(piston->getExtension(), 0.0f);
        EXPECT_TRUE(std::isfinite(piston->getSyncedDriveState().measuredLength));
        // Given a length, the next tick builds it.
        piston->setPistonLength(4);
        s.runFrames(1);
        EXPECT_NE(s.physics().getJointPhysics(piston->getId()), nullptr);
    }
}

TEST(JointSimulation, JoinedBodiesShareAGroupUntilTheJointGoes)
{
    JointSession s;
    auto base = s.dynamicBody(at(0, 0, 3), {{0, 0, 0}});
    auto wheel = s.dynamicBody(at(0, 0, 3.5f), {{0, 0, 0}});
    auto loner = s.dynamicBody(at(3, 0, 3), {{0, 0, 0}});
    auto bearing = s.registry->createRotationalJoint(kJointPart, 0xFFFFFFFFu);
    s.mount(bearing, base, {0, 0, 1}, wheel, {0, 0, -1});
    s.runFrames(1);
    EXPECT_NE(base->getJointGroupId(), 0);
    EXPECT_EQ(base->getJointGroupId(), wheel->getJointGroupId());
    EXPECT_NE(loner->getJointGroupId(), base->getJointGroupId());
    EXPECT_EQ(s.registry->getBodyProxy(wheel->getId())->m_jointGroup, wheel->getJointGroupId());
    const auto& members = s.registry->getJointGroupBodyIds(base->getJointGroupId());
    EXPECT_EQ(members.size(), 2u);
    EXPECT_TRUE(s.registry->getJointGroupBodyIds(-5).empty());

    // Unchanged bodies keep their ids from tick to tick.
    const std::int32_t joined = base->getJointGroupId();
    s.runFrames(3);
    EXPECT_EQ(base->getJointGroupId(), joined);

    // Taking the joint off side A destroys it on the server; both bodies are regrouped apart.
    base->getShapes().front()->detachJoints({0, 0, 1});
    base->markChanged();
    EXPECT_TRUE(bearing->wantsDestruction());
    s.runFrames(2);
    EXPECT_EQ(s.registry->getJoint(bearing->getId()), nullptr);
    EXPECT_TRUE(s.registry->getJointMap().find(bearing->getId()).found() == false);
    EXPECT_NE(base->getJointGroupId(), joined);
    EXPECT_NE(wheel->getJointGroupId(), joined);
    EXPECT_NE(base->getJointGroupId(), wheel->getJointGroupId());
    EXPECT_EQ(s.physics().getJointPhysics(bearing->getId()), nullptr);
}

TEST(JointSimulation, ControllersReachJointsThroughTheirLinks)
{
    JointSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    auto head = s.dynamicBody(at(0, 0, 3.5f), {{0, 0, 0}});
    auto piston = s.registry->createPistonJoint(kJointPart, 0xFF123456u);
    s.mount(piston, base, {0, 0, 1}, head, {0, 0, 0});
    ControllerLinks& links = controllerLinks();
    EXPECT_EQ(links.getJoint(piston->getId()), piston);
    EXPECT_EQ(links.getJointBodyA(*piston), base);
    EXPECT_EQ(links.getJointBodyB(*piston), head);
    EXPECT_EQ(links.getJointShapeUuid(*piston), kJointPart);
    EXPECT_EQ(links.getJointPosition(*piston), Vec3i(0, 0, 1));
    EXPECT_EQ(links.getJointConnectionType(*piston), 0u);

    // A hosted controller knows its joint and leaves with it.
    auto hosted = std::make_shared<ButtonController>(901);
    hosted->setSelf(hosted);
    s.registry->addController(hosted);
    links.setJointHostedController(*piston, hosted);
    EXPECT_EQ(hosted->getHostJoint(), piston);
    EXPECT_EQ(hosted->getHostBody(), base);
    piston->clearHostedController();
    EXPECT_EQ(hosted->getHostJoint(), nullptr);
    EXPECT_TRUE(hosted->wantsDestruction());

    auto bearing = s.registry->createRotationalJoint(kJointPart, 0);
    EXPECT_EQ(links.getJointConnectionType(*bearing), 4u);
    EXPECT_EQ(bearing->getColorNormal(), 0xFFFF7F00u);
    bearing->destroy();
    EXPECT_EQ(links.getJoint(bearing->getId()), nullptr);
}

TEST(JointSimulation, CreatingJointsOnAClientIsRefused)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    UniqueIdProvider ids;
    GOMBase registry;
    EXPECT_EQ(registry.createRotationalJoint(kJointPart, 0), nullptr);
    EXPECT_EQ(registry.createSpringJoint(kJointPart, 0), nullptr);
    EXPECT_EQ(registry.createPistonJoint(kJointPart, 0), nullptr);
    EXPECT_NE(std::find(log.asserts.begin(), log.asserts.end(), "0 && \"Create PistonJoint on client :o\""), log.asserts.end());
    // The client files replicated joints; an id already present keeps its joint.
    auto joint = std::make_shared<SpringJoint>(5);
    joint->setSelf(joint);
    EXPECT_TRUE(registry.addJoint(joint));
    auto twin = std::make_shared<SpringJoint>(5);
    twin->setSelf(twin);
    EXPECT_FALSE(registry.addJoint(twin));
    EXPECT_EQ(registry.getJoint(5), joint);
    EXPECT_TRUE(registry.removeJoint(joint));
    EXPECT_FALSE(registry.removeJoint(joint));
}
