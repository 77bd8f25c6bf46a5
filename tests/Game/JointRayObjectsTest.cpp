// Joints have no body a ray could hit: the game's registry keeps an object of the joint's shape in
// the client physics' collision world for every joint that asks, moves it with body A and makes
// it again when the joint changes.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/Physics/Physics.h"
#include "game/ObjectModel/GameObjectManager.h"

namespace {

using registrytest::at;

class JointRaySession : public registrytest::ServerSession {
public:
    JointRaySession()
    {
        registry.reset();
        registry = std::make_unique<GameObjectManager>();
        client.initCollisionWorld();
        base = dynamicBody(at(0, 0, 3), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        wheel = dynamicBody(at(0, 0.5f, 3), {{0, 0, 0}});
    }

    GameObjectManager& game() { return static_cast<GameObjectManager&>(*registry); }

    // Mounted on the base's first block, its axis along y; side B on the wheel when asked.
    template <typename JointKind>
    std::shared_ptr<JointKind> mount(std::shared_ptr<JointKind> joint, bool withSideB)
    {
        const auto shapeA = base->getShapes().front();
        joint->setAttachmentA({0, 1, 0}, {0, 1, 0}, {1, 0, 0}, shapeA);
        shapeA->addJoint({0, 1, 0}, joint);
        if (withSideB) {
            const auto shapeB = wheel->getShapes().front();
            joint->setAttachmentB({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, shapeB);
            shapeB->addJoint({0, 0, 0}, joint);
        }
        return joint;
    }

    const JointCollisionRecord* record(std::int32_t jointId)
    {
        const auto& map = game().getJointCollisionMap();
        const auto found = map.find(jointId);
        return found == map.end() ? nullptr : &found->second;
    }

    // Marks the joint's present object, so that a remade one (even at the same address) shows.
    void markRecord(std::int32_t jointId)
    {
        if (const JointCollisionRecord* r = record(jointId)) r->collisionObject->setUserIndex(77);
    }
    bool recordIsMarked(std::int32_t jointId)
    {
        const JointCollisionRecord* r = record(jointId);
        return r && r->collisionObject->getUserIndex() == 77;
    }

    int objectsInClientWorld() const { return client.getCollisionWorld()->getNumCollisionObjects(); }

    Physics client;
    std::shared_ptr<DynamicBody> base;
    std::shared_ptr<DynamicBody> wheel;
};

const Uuid kJointPart = registrytest::uuidOf(0x30);

TEST(JointRayObjects, ABearingHasOneOnlyWhileItHangsFree)
{
    JointRaySession s;
    auto held = s.mount(s.registry->createRotationalJoint(kJointPart, 0xFF00FF00u), true);
    auto free = s.mount(s.registry->createRotationalJoint(kJointPart, 0xFF00FF00u), false);
    s.runFrames(1);
    EXPECT_EQ(s.record(held->getId()), nullptr);
    ASSERT_NE(s.record(free->getId()), nullptr);
    EXPECT_EQ(s.objectsInClientWorld(), 1);

    // Unchanged, it keeps its object from tick to tick and only moves it.
    s.markRecord(free->getId());
    s.runFrames(3);
    EXPECT_TRUE(s.recordIsMarked(free->getId()));

    // A change to the joint (a new revision) makes a new object in the same tick.
    free->markChanged();
    s.runFrames(1);
    ASSERT_NE(s.record(free->getId()), nullptr);
    EXPECT_FALSE(s.recordIsMarked(free->getId()));
    EXPECT_EQ(s.record(free->getId())->revision, free->getRevision());
    EXPECT_EQ(s.objectsInClientWorld(), 1);

    // Letting go of side B leaves the other bearing free: it gets an object in the next tick.
    held->resetAttachment(false);
    s.runFrames(1);
    EXPECT_NE(s.record(held->getId()), nullptr);
    EXPECT_EQ(s.objectsInClientWorld(), 2);
}

TEST(JointRayObjects, APistonsObjectIsMadeAgainEveryTickAtItsExtension)
{
    JointRaySession s;
    auto piston = s.mount(s.registry->createPistonJoint(kJointPart, 0xFF00FF00u), true);
    for (int tick = 0; tick < 3; ++tick) {
        s.markRecord(piston->getId());
        s.runFrames(1);
        ASSERT_NE(s.record(piston->getId()), nullptr);
        EXPECT_FALSE(s.recordIsMarked(piston->getId())) << tick;
        EXPECT_EQ(s.objectsInClientWorld(), 1);
    }
}

TEST(JointRayObjects, AJointThatGoesLosesItsObjectForGood)
{
    JointRaySession s;
    auto bearing = s.mount(s.registry->createRotationalJoint(kJointPart, 0xFF00FF00u), false);
    s.runFrames(1);
    ASSERT_NE(s.record(bearing->getId()), nullptr);
    bearing->destroy();
    s.runFrames(2);
    EXPECT_EQ(s.record(bearing->getId()), nullptr);
    EXPECT_EQ(s.objectsInClientWorld(), 0);
}

TEST(JointRayObjects, ARayAtTheJointNamesIt)
{
    JointRaySession s;
    auto bearing = s.mount(s.registry->createRotationalJoint(kJointPart, 0xFF00FF00u), false);
    s.runFrames(1);
    ASSERT_NE(s.record(bearing->getId()), nullptr);
    // Along the bearing's axis through its cell, wherever body A is now: the bearing is picked by a
    // thin disc on the face it is built on.
    const btTransform placeA = s.registry->getBodyProxy(s.base->getId())->getWorldTransform();
    const btVector3 centre = placeA(Joint::cellCentre({0, 1, 0}));
    const btVector3 axis = placeA.getBasis() * btVector3(0, 1, 0);
    btCollisionWorld::ClosestRayResultCallback hit(centre + 2 * axis, centre - 2 * axis);
    s.client.getCollisionWorld()->rayTest(hit.m_rayFromWorld, hit.m_rayToWorld, hit);
    ASSERT_TRUE(hit.hasHit());
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(hit.m_collisionObject);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(proxy->getProxyType(), PhysicsProxyType::Joint);
    EXPECT_EQ(static_cast<const JointPhysicsProxy*>(proxy)->m_jointId, bearing->getId());
    // Beside the bearing the ray meets nothing in that world.
    const btVector3 beside = centre + placeA.getBasis() * btVector3(0, 1, 0);
    btCollisionWorld::ClosestRayResultCallback miss(beside + btVector3(0, 0, 2), beside - btVector3(0, 0, 2));
    s.client.getCollisionWorld()->rayTest(miss.m_rayFromWorld, miss.m_rayToWorld, miss);
    EXPECT_FALSE(miss.hasHit());
}

}  // namespace
