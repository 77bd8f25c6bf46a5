/*
 * Exercises the registry that owns bodies and child shapes, from lookup and registration through
 * merging, ticking and clean-up. Destruction takes two steps: destroy() marks an object, which
 * hides it from the getters, and the next onGameTick drops its entry from the map. Failed
 * assertions are recorded in a log instead of ending the run, so a test can check both the refusal
 * and the text of the assertion behind it. Many tests work through a ServerSession, which bundles
 * the registry, the id provider, the log and the physics world.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"

using namespace registrytest;

namespace {

// Compares the whole text of the asserted expression, so rewording an assertion in the registry
// makes the tests that name it fail. Repeats are accepted.
bool sawAssert(const testsupport::RecordingConsole& log, const std::string& expression)
{
    return std::count(log.asserts.begin(), log.asserts.end(), expression) > 0;
}

// The least a shape needs in order to hold a joint: an id and the two type queries. The revision
// counter that the test reads comes from NetObj.
class StandInJoint : public NetObj {
public:
    explicit StandInJoint(std::int32_t id) : NetObj(id) {}
    NetObjType getNetObjType() const override { return NetObjType::Joint; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::RotationalJoint; }
};

}  // namespace

// The getters filter out marked objects but the maps do not, so code that walks getBodyMap()
// directly can still meet a destroyed body until the next tick.
TEST(GOMBaseLookup, IdsAtOrBelowZeroAndDestroyedBodiesAreNotFoundButStayInTheMap)
{
    ServerSession s(false);
    auto body = s.staticBody(at(0, 0, 0), {{0, 0, 0}});
    EXPECT_EQ(s.registry->getBody(body->getId()), body);
    EXPECT_EQ(s.registry->getBody(0), nullptr);
    EXPECT_EQ(s.registry->getBody(-1), nullptr);

    auto shape = body->getShape(0);
    s.registry->detachShapeFromBody(shape, body, true);
    shape->destroy();
    body->destroy();
    EXPECT_EQ(s.registry->getBody(body->getId()), nullptr);
    EXPECT_EQ(s.registry->getChildShape(shape->getId()), nullptr);
    EXPECT_TRUE(s.registry->getBodyMap().find(body->getId()).found());

    s.registry->onGameTick(1);
    EXPECT_FALSE(s.registry->getBodyMap().find(body->getId()).found());
    EXPECT_FALSE(s.registry->getChildShapeMap().find(shape->getId()).found());
    EXPECT_TRUE(s.log.asserts.empty());
}

TEST(GOMBaseRegistration, DuplicateIdIsRefusedAndTheFirstObjectKept)
{
    ServerSession s(false);
    auto first = s.registry->createStaticBody(at(0, 0, 0), 0);
    // createStaticBody draws a new id for each body, so a clash has to be built by hand from the
    // first body's id.
    auto second = std::make_shared<StaticBody>(first->getId(), 0, at(1, 1, 1));
    second->setSelf(second);

    EXPECT_FALSE(s.registry->addBody(second));
    EXPECT_TRUE(sawAssert(s.log, "it == m_worldBodyMap.end()"));
    EXPECT_EQ(s.registry->getBody(first->getId()), first);
    // The refused body left no trace: the map still has one entry, and the id still leads to the
    // first object.
    EXPECT_EQ(s.registry->getBodyMap().count(), 1u);
}

TEST(GOMBaseRegistration, RemovingAnAbsentBodyAssertsAndFails)
{
    ServerSession s(false);
    // This body is built directly and not added, so its id has no entry in the map to remove.
    auto stray = std::make_shared<StaticBody>(99, 0, at(0, 0, 0));
    EXPECT_FALSE(s.registry->removeBody(stray));
    EXPECT_TRUE(sawAssert(s.log, "count > 0"));
}

TEST(GOMBaseRegistration, RemovalMovesTheLastEntryIntoTheHole)
{
    ServerSession s(false);
    auto a = s.registry->createStaticBody(at(0, 0, 0), 0);
    auto b = s.registry->createStaticBody(at(0, 0, 0), 0);
    auto c = s.registry->createStaticBody(at(0, 0, 0), 0);
    // With a, b and c in slots 0, 1 and 2, removing a moves c from slot 2 to slot 0 and leaves b
    // in slot 1. Map order is thus not creation order, and a loop that removes by index must look
    // at the same index again.
    ASSERT_TRUE(s.registry->removeBody(a));
    EXPECT_EQ(s.registry->getBodyMap().valueAt(0), c);
    EXPECT_EQ(s.registry->getBodyMap().valueAt(1), b);
}

TEST(GOMBaseCreation, IdsAreConsecutivePerKindAndAClientCreatesNothing)
{
    ServerSession s(false);
    auto b1 = s.registry->createStaticBody(at(0, 0, 0), 0);
    auto shape = s.block({0, 0, 0});
    auto b2 = s.registry->createDynamicBody(at(0, 0, 0), 0);
    EXPECT_EQ(b2->getId(), b1->getId() + 1);
    // A body already took an id, yet the first shape gets 1, because bodies and shapes are counted
    // separately.
    EXPECT_EQ(shape->getId(), 1);

    // Peeking does not use the id up, so the same value must come back at the end if the refused
    // creations drew none.
    const std::int32_t nextBody = s.ids.peekNextId(UniqueIdKind::Body);
    {
        // Leave the server scope: the network object manager is gone.
        NetObjManager* saved = g_vorlixNetObjManager;
        // The creation calls take a missing manager to mean a client. The pointer is put back
        // afterwards, so the rest of the session runs as a server again.
        g_vorlixNetObjManager = nullptr;
        EXPECT_EQ(s.registry->createStaticBody(at(0, 0, 0), 0), nullptr);
        EXPECT_EQ(s.registry->createGhostBody(at(0, 0, 0), 0), nullptr);
        EXPECT_EQ(s.registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, nullptr), nullptr);
        g_vorlixNetObjManager = saved;
    }
    EXPECT_TRUE(sawAssert(s.log, "0 && \"Create StaticBody on client :o\""));
    EXPECT_TRUE(sawAssert(s.log, "0 && \"Create GhostBody on client :o\""));
    EXPECT_TRUE(sawAssert(s.log, "0 && \"Create ChildShape on client :o\""));
    EXPECT_EQ(s.ids.peekNextId(UniqueIdKind::Body), nextBody);
}

TEST(GOMBaseSingleton, AnOlderRegistryLeavesTheGlobalsOfANewerOne)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto older = std::make_unique<GOMBase>();
    // The second constructor reports that a registry already exists and then takes over the global
    // pointer all the same.
    auto newer = std::make_unique<GOMBase>();
    EXPECT_TRUE(sawAssert(log, "g_vorlixGOMBase == nullptr"));
    EXPECT_EQ(g_vorlixGOMBase, newer.get());
    // The destructor may clear the globals only when they belong to its own registry; otherwise
    // destroying the older one would leave the newer one unreachable.
    older.reset();
    EXPECT_EQ(g_vorlixGOMBase, newer.get());
    EXPECT_NE(g_pChildShapeLinks, nullptr);
    EXPECT_NE(g_pRigidBodyLinks, nullptr);
    newer.reset();
    EXPECT_EQ(g_vorlixGOMBase, nullptr);
    EXPECT_EQ(g_pChildShapeLinks, nullptr);
}

TEST(GOMBaseChildShapes, RemovingAChildShapeWithJointsDetachesThemFirst)
{
    ServerSession s(false);
    auto body = s.staticBody(at(0, 0, 0), {{0, 0, 0}});
    auto shape = body->getShape(0);
    auto joint = std::make_shared<StandInJoint>(5);
    joint->setSelf(joint);
    shape->addJoint({0, 0, 1}, joint);
    // Taken after the joint is attached, so a later rise can come only from the steps below.
    const std::int32_t jointRevision = joint->getRevision();

    s.registry->detachShapeFromBody(shape, body, true);
    // Removal reports the leftover joint but still succeeds: it takes the joint off the shape
    // first, so the joint does not keep pointing at a shape that has left the map.
    EXPECT_TRUE(s.registry->removeChildShape(shape));
    EXPECT_TRUE(sawAssert(s.log, "pChildShape->getJointCount() == 0"));
    EXPECT_EQ(shape->getJointCount(), 0u);
    EXPECT_GT(joint->getRevision(), jointRevision);  // the joint was told
    EXPECT_FALSE(s.registry->getChildShapeMap().find(shape->getId()).found());
}

TEST(GOMBaseChildShapes, DestroyChildShapeRefusesDestroyedShapesAndShapesOfOtherBodies)
{
    ServerSession s(false);
    auto a = s.staticBody(at(0, 0, 0), {{0, 0, 0}});
    auto b = s.staticBody(at(0, 0, 0), {{5, 0, 0}});
    auto shapeA = a->getShape(0);

    // The id is valid, but the shape sits on a, so naming b must change nothing. A null body does
    // not act as a wildcard either.
    EXPECT_FALSE(s.registry->destroyChildShape(shapeA->getId(), b));
    EXPECT_EQ(shapeA->getParentBody(), a);
    EXPECT_FALSE(s.registry->destroyChildShape(shapeA->getId(), nullptr));

    EXPECT_TRUE(s.registry->destroyChildShape(shapeA->getId(), a));
    EXPECT_TRUE(shapeA->wantsDestruction());
    EXPECT_EQ(shapeA->getParentBody(), nullptr);
    EXPECT_EQ(a->getShapeCount(), 0);
    // The same arguments succeeded a moment ago; now the shape is marked as destroyed and has no
    // parent, so the repeat is refused.
    EXPECT_FALSE(s.registry->destroyChildShape(shapeA->getId(), a));
}

TEST(GOMBaseChildShapes, AttachingEqualNeighbourBlocksMergesThemAndDestroysTheAbsorbedOne)
{
    ServerSession s(false);
    auto body = s.registry->createStaticBody(at(0, 0, 0), 0);
    auto first = s.block({0, 0, 0});
    auto second = s.block({1, 0, 0});
    auto other = s.block({2, 0, 0}, {1, 1, 1}, 2);  // another block kind does not merge
    s.registry->attachShapeToBody(first, body, true);
    s.registry->attachShapeToBody(second, body, true);
    s.registry->attachShapeToBody(other, body, true);

    ASSERT_EQ(body->getShapeCount(), 2);
    // Comparing the two flags with != demands that exactly one of the pair was absorbed, without
    // fixing which one. The line below then picks the survivor.
    EXPECT_TRUE(first->wantsDestruction() != second->wantsDestruction());
    const auto& kept = first->wantsDestruction() ? second : first;
    // Two unit blocks at x = 0 and x = 1 give a length of 2. The block at x = 2 touches them but
    // is of another kind, so it adds nothing.
    EXPECT_EQ(kept->getCellBox().size, Vec3i(2, 1, 1));
    EXPECT_FALSE(other->wantsDestruction());
}

TEST(GOMBaseTick, DestroyedObjectsLeaveAndEmptyBodiesJoinNoGroup)
{
    ServerSession s(false);
    auto full = s.staticBody(at(0, 0, 0), {{0, 0, 0}});
    // Group ids set by hand, so that regrouping shows up as a change of number.
    full->setJointGroupId(4);
    auto empty = s.registry->createStaticBody(at(0, 0, 0), 0);
    empty->setJointGroupId(6);

    s.registry->onGameTick(1);
    // Both changed bodies were regrouped under fresh ids; only the one with shapes has a record.
    const auto& groups = s.registry->getJointGroupMap();
    EXPECT_NE(full->getJointGroupId(), 4);
    ASSERT_TRUE(groups.find(full->getJointGroupId()).found());
    // The group record lists its members by id and carries bounds, which are finite here because
    // the body has a shape to measure.
    EXPECT_EQ(groups.find(full->getJointGroupId()).value().m_bodyIds, std::vector<std::int32_t>{full->getId()});
    EXPECT_EQ(groups.find(full->getJointGroupId()).value().m_bounds.state, Aabb::Finite);
    EXPECT_FALSE(groups.find(empty->getJointGroupId()).found());
    EXPECT_EQ(groups.count(), 1u);

    // A tick count of 0 is reported and the tick still runs.
    empty->destroy();
    s.registry->onGameTick(0);
    EXPECT_TRUE(sawAssert(s.log, "uTickCount > 0"));
    EXPECT_FALSE(s.registry->getBodyMap().find(empty->getId()).found());
    EXPECT_TRUE(s.registry->getBodyMap().find(full->getId()).found());
}

TEST(GOMBaseCleanUp, LeavesEveryMapEmptyAndNoParentLinks)
{
    ServerSession s;
    auto a = s.staticBody(at(0, 0, -0.1f), {{0, 0, 0}, {0, 1, 0}});
    auto b = s.dynamicBody(at(0, 0, 5), {{0, 0, 0}});
    auto ghost = s.registry->createGhostBody(at(0, 0, 0), 0);
    s.registry->attachShapeToBody(s.block({3, 3, 3}), ghost, true);
    s.runFrames(1);
    // The shapes are gathered beforehand because clean-up empties the bodies. Holding the pointers
    // also keeps the shapes alive for the checks that follow.
    std::vector<std::shared_ptr<ChildShape>> shapes;
    for (const auto& body : {std::shared_ptr<RigidBody>(a), std::shared_ptr<RigidBody>(b), std::shared_ptr<RigidBody>(ghost)})
        for (const auto& shape : body->getShapes()) shapes.push_back(shape);
    // Three bodies are registered but two are simulated: the ghost has a shape and still gets no
    // body in the physics world.
    ASSERT_EQ(s.physics().getBodyCount(), 2u);

    s.registry->cleanUp();
    EXPECT_TRUE(s.registry->isCleaningUp());
    EXPECT_EQ(s.registry->getBodyMap().count(), 0u);
    EXPECT_EQ(s.registry->getChildShapeMap().count(), 0u);
    EXPECT_EQ(s.physics().getBodyCount(), 0u);
    for (const auto& shape : shapes) {
        EXPECT_EQ(shape->getParentBody(), nullptr);
        EXPECT_TRUE(shape->wantsDestruction());
    }
    EXPECT_TRUE(a->wantsDestruction() && b->wantsDestruction() && ghost->wantsDestruction());
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(s.log.asserts.empty()) << s.log.asserts.front();
}

TEST(GOMBaseAabb, MergeRules)
{
    // The state decides the result, not the corners: a null box adds nothing, and an infinite one
    // wins for good even though its corners are zero here.
    const Aabb null{};
    const Aabb unbounded{{0, 0, 0}, {0, 0, 0}, Aabb::Infinite};
    const Aabb a{{0, 0, 0}, {1, 1, 1}, Aabb::Finite};
    const Aabb b{{-1, 2, 0}, {0, 3, 5}, Aabb::Finite};

    Aabb t = null;
    mergeAabb(t, a);
    EXPECT_EQ(t.max, a.max);
    mergeAabb(t, null);
    EXPECT_EQ(t.state, Aabb::Finite);
    mergeAabb(t, b);
    // The corners are merged component by component: minima of (0, 0, 0) and (-1, 2, 0), maxima of
    // (1, 1, 1) and (0, 3, 5).
    EXPECT_EQ(t.min, btVector3(-1, 0, 0));
    EXPECT_EQ(t.max, btVector3(1, 3, 5));
    mergeAabb(t, unbounded);
    EXPECT_EQ(t.state, Aabb::Infinite);
    mergeAabb(t, a);
    EXPECT_EQ(t.state, Aabb::Infinite);
}

TEST(GOMBaseTick, ARevisedBodyKeepsItsPoseAndVelocityAcrossTheProxyRebuild)
{
    ServerSession s;
    auto body = s.dynamicBody(at(0, 0, 30), {{0, 0, 0}});
    s.runFrames(12);
    auto before = body->getBodyProxy();
    const btTransform pose = before->getWorldTransform();
    const btVector3 velocity = before->getRigidBody()->getLinearVelocity();
    // Makes sure the body is really falling, since a velocity near zero would hide one lost in the
    // rebuild.
    ASSERT_LT(velocity.z(), -1.0f);

    s.registry->attachShapeToBody(s.part({0, 0, 1}, {2, 1, 3}), body, true);  // moves the centre of mass
    s.registry->onGameTick(1);
    auto after = body->getBodyProxy();
    ASSERT_NE(after, before);
    // The proxy remembers the body revision it was built from. Attaching a shape changes that
    // revision, which makes the tick build a new proxy.
    EXPECT_EQ(after->m_builtRevision, body->getRevision());
    // The pose compared is that of the body, which must stay put although its centre of mass has
    // moved within it.
    EXPECT_LT((after->getWorldTransform().getOrigin() - pose.getOrigin()).length(), 1e-4f);
    EXPECT_LT((after->getRigidBody()->getLinearVelocity() - velocity).length(), 1e-4f);
    // The new proxy replaces the old one; a leftover would make this 2.
    EXPECT_EQ(s.physics().getBodyCount(), 1u);
}

namespace {

// Overrides the hook that the tick calls for every reported object and keeps the ids in call
// order.
class ReportingRegistry : public GOMBase {
public:
    std::vector<std::int32_t> reported;

protected:
    void reportObject(const std::shared_ptr<NetObj>& object) override { reported.push_back(object->getId()); }
};

}  // namespace

TEST(GOMBaseTick, TheServerReportsEveryObjectEachTickIncludingDestroyedOnesAndAClientNone)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    UniqueIdProvider ids;
    auto server = std::make_unique<testsupport::ServerScope>();
    ReportingRegistry registry;
    auto kept = registry.createStaticBody(at(0, 0, 0), 0);
    auto gone = registry.createStaticBody(at(0, 0, 0), 0);
    auto shape = registry.createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                           std::make_shared<BoxShape>(uuidOf(1), 0, Vec3i(1, 1, 1), 500.0f, true));
    registry.attachShapeToBody(shape, kept, true);
    gone->destroy();

    registry.onGameTick(1);
    // Bodies are reported before shapes. The two kinds count their ids separately, so equal
    // numbers in this list can mean different objects.
    EXPECT_EQ(registry.reported, (std::vector<std::int32_t>{kept->getId(), gone->getId(), shape->getId()}));
    registry.onGameTick(1);
    // Three reports from the first tick and two from the second.
    EXPECT_EQ(registry.reported.size(), 5u);  // the destroyed body left after its last report

    // Ending the server scope turns the same registry into a client, whose tick must still run but
    // report nothing.
    server.reset();
    registry.reported.clear();
    registry.onGameTick(1);
    EXPECT_TRUE(registry.reported.empty());
    registry.cleanUp();
}
