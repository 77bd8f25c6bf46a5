// The body's shape vector, neighbour sets, bounds, transforms and physics rebuild.
#include <cmath>

#include "BodyTestSupport.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

using namespace bodytest;

namespace {

// Copies the shape's neighbour set into an ordered std::set, so a comparison with a literal set
// does not depend on the order in which NeighbourSet iterates. The index must be valid: getShape
// gives null for one out of range, and the result is dereferenced unchecked.
std::set<std::uint32_t> neighbours(const RigidBody& body, int index)
{
    const NeighbourSet& set = body.getShape(index)->m_neighbourSet;
    return {set.begin(), set.end()};
}

// Neighbours are stored as slot indices, so filling a gap with the last shape takes two repairs:
// entries for the removed shape go, and entries for the moved one take its new index. Here slot 1
// starts with {0, 2}, loses the 0 of s0 and has the 2 of s2 renamed to 0.
TEST(BodyShapes, RemovingTheFirstOfThreeMovesTheLastIntoItsSlotAndRenamesNeighbours)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    // A row along x: 0 touches 1, 1 touches 2.
    auto s0 = w.block({0, 0, 0}), s1 = w.block({1, 0, 0}), s2 = w.block({2, 0, 0});
    for (auto& s : {s0, s1, s2}) body->addShape(s);
    EXPECT_EQ(neighbours(*body, 1), (std::set<std::uint32_t>{0, 2}));
    const float fullMass = body->getMass();

    body->removeShape(s0);

    ASSERT_EQ(body->getShapeCount(), 2);
    EXPECT_EQ(body->getShape(0), s2);
    EXPECT_EQ(s2->getCurrentIdx(), 0);
    EXPECT_EQ(neighbours(*body, 0), (std::set<std::uint32_t>{1}));
    EXPECT_EQ(neighbours(*body, 1), (std::set<std::uint32_t>{0}));
    // A removed shape must keep no index, parent or neighbours, since addShape refuses a shape
    // that is still attached elsewhere.
    EXPECT_EQ(s0->getCurrentIdx(), -1);
    EXPECT_EQ(s0->getParentBody(), nullptr);
    EXPECT_TRUE(s0->m_neighbourSet.empty());
    // Three blocks of equal size and density make up the full mass, so the two that stay weigh two
    // thirds of it.
    EXPECT_FLOAT_EQ(body->getMass(), fullMass * 2.0f / 3.0f);

    // The removed shape can join another body at once.
    auto other = w.registry.make<StaticBody>();
    other->addShape(s0);
    EXPECT_EQ(s0->getParentBody(), other);
    EXPECT_TRUE(w.log.asserts.empty());
}

TEST(BodyShapes, FacesThatCannotBondAreNotNeighbours)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    auto a = w.block({0, 0, 0});
    auto b = w.block({1, 0, 0});
    // Contact between a and b needs the +X face of a and the -X face of b. The face is taken away
    // before addShape, because neighbour sets are already filled when addShape returns.
    b->getShape()->setCellBoxFaces(CellFace::All & ~CellFace::NegX);
    auto diagonal = w.block({1, 1, 0});
    for (auto& s : {a, b, diagonal}) body->addShape(s);
    // The diagonal block shares just an edge with a, but its lower Y face meets b. So slot 0 stays
    // without neighbours while slot 1 lists 2.
    EXPECT_TRUE(neighbours(*body, 0).empty());
    EXPECT_EQ(neighbours(*body, 1), (std::set<std::uint32_t>{2}));
}

TEST(BodyShapes, OutOfRangeAndForeignShapesAreReportedAndChangeNothing)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    auto other = w.registry.make<StaticBody>();
    auto s0 = w.block({0, 0, 0}), s1 = w.block({1, 0, 0}), foreign = w.block({5, 0, 0});
    body->addShape(s0);
    body->addShape(s1);
    other->addShape(foreign);

    // With two shapes attached, -1 and 2 are the nearest indices outside the valid range 0..1.
    // Each call returns null and adds one report, which gives the 2 expected below.
    for (int index : {-1, 2}) EXPECT_EQ(body->getShape(index), nullptr) << index;
    const auto reports = w.log.asserts.size();
    EXPECT_EQ(reports, 2u);

    // Slot 0 of this body holds s0, so removal has to compare the shape itself. Going by the index
    // stored in foreign would take out s0 instead.
    body->removeShape(foreign);  // index 0 of another body
    body->addShape(foreign);     // still attached elsewhere
    EXPECT_GT(w.log.asserts.size(), reports);
    EXPECT_EQ(BodyWorld::ids(*body), (std::vector<std::int32_t>{s0->getId(), s1->getId()}));
    EXPECT_EQ(foreign->getParentBody(), other);
    EXPECT_EQ(foreign->getCurrentIdx(), 0);
}

TEST(BodyBounds, LocalAndWorldBoxesAndOverlap)
{
    BodyWorld w;
    // The quarter turn about z sends local x to world y and local y to world -x. The block's local
    // extent of x 0.75..1.25 and y 0..0.25 becomes x 9.75..10 and y 0.75..1.25 in the world.
    btTransform turned(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(10, 0, 0));
    auto body = w.registry.make<StaticBody>(1, turned);
    body->addShape(w.block({3, 0, 0}, {2, 1, 1}));
    body->updateLocalAabb();
    Vec3i low, high;
    body->getLocalAabb(low, high);
    EXPECT_EQ(low, Vec3i(3, 0, 0));
    // The upper corner is exclusive: a block 2 cells long that starts at x = 3 covers cells 3 and
    // 4, so the bound is 5.
    EXPECT_EQ(high, Vec3i(5, 1, 1));

    body->updateWorldAabb(nullptr);
    const Aabb box = body->getWorldAabb();
    EXPECT_EQ(box.state, Aabb::Finite);
    // 0.5 long in x locally becomes 0.5 long in y.
    EXPECT_NEAR(box.max.y() - box.min.y(), 0.5, 1e-5);
    EXPECT_NEAR(box.max.x() - box.min.x(), 0.25, 1e-5);
    EXPECT_NEAR((box.min.x() + box.max.x()) * 0.5, 10.0 - 0.125, 1e-5);

    // The arguments are a size and then a position, both in cells of the body's grid. Cell 4 lies
    // inside the block's range [3, 5), while a box starting at 5 shares a face but no volume.
    EXPECT_TRUE(body->overlapsBox({1, 1, 1}, {4, 0, 0}));
    EXPECT_FALSE(body->overlapsBox({1, 1, 1}, {5, 0, 0}));  // touches only
}

// Provides one physics world, which the bodies' code finds through g_worldPhysicsLookup under id
// 1, the default world of make. Other ids get null. Members are destroyed in reverse order, so w
// with its bodies outlasts the fixture's hold on the proxies and the physics world.
class BodyPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        physics->initWorld();
        // The lambda captures this, so TearDown has to clear the hook again. Left in place, it
        // would point into a destroyed fixture.
        g_worldPhysicsLookup = [this](std::uint16_t worldId) { return worldId == 1 ? physics : nullptr; };
    }
    void TearDown() override
    {
        // Proxies leave the physics world while that world and the bodies still exist.
        for (auto& proxy : proxies) physics->removeBodyPhysics(proxy);
        proxies.clear();
        g_worldPhysicsLookup = nullptr;
    }
    // Builds the body's proxy, puts it into the physics world and remembers it so that TearDown
    // can take it out. Tests that call rebuildPhysics directly get a proxy that is in no world.
    std::shared_ptr<BodyPhysicsProxy> add(RigidBody& body)
    {
        auto proxy = body.rebuildPhysics(true);
        physics->addBodyPhysics(proxy);
        proxies.push_back(proxy);
        return proxy;
    }

    BodyWorld w;
    std::shared_ptr<PhysicsBase> physics = std::make_shared<PhysicsBase>(4096);
    std::vector<std::shared_ptr<BodyPhysicsProxy>> proxies;
};

// The lookup returns null for world 7 and nothing rebuilds the physics, so the three getters have
// no simulated pose to read. The comparison is exact because the stored value must come back
// unaltered.
TEST_F(BodyPhysicsTest, TransformsFallBackToTheStoredOneWithoutAProxy)
{
    const btTransform stored(btQuaternion(btVector3(1, 0, 0), 0.3f), btVector3(1, 2, 3));
    auto body = w.registry.make<DynamicBody>(7, stored);  // world 7 has no physics
    for (const btTransform& t : {body->getSimulationTransform(), body->getWorldTransform(), body->getInterpolatedTransform()})
        EXPECT_EQ(t, stored);
}

// Bullet simulates a rigid body about its centre of mass, while the stored transform describes the
// origin of the body's grid. The rigid body therefore sits at the block's centre, and
// m_localOffset leads from there back to the body frame.
TEST_F(BodyPhysicsTest, DynamicRebuildCentresTheMassAndComposesTheBodyFrame)
{
    const btTransform stored(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(5, 0, 0));
    auto body = w.registry.make<DynamicBody>(1, stored);
    body->addShape(w.block({0, 0, 0}, {2, 1, 1}));
    auto proxy = add(*body);
    btRigidBody& rb = *proxy->getRigidBody();
    EXPECT_FLOAT_EQ(1.0f / rb.getInvMass(), body->getMass());
    // The centre of the block is (0.25, 0.125, 0.125) in the body frame.
    EXPECT_TRUE(proxy->m_localOffset.getOrigin().fuzzyZero() == false);
    // The quarter turn takes the centre (0.25, 0.125) to (-0.125, 0.25). Adding the origin at x =
    // 5 gives 4.875 and 0.25.
    EXPECT_NEAR(rb.getWorldTransform().getOrigin().x(), 5.0 - 0.125, 1e-5);
    EXPECT_NEAR(rb.getWorldTransform().getOrigin().y(), 0.25, 1e-5);
    EXPECT_FLOAT_EQ(rb.getContactProcessingThreshold(), 0.02f);
    EXPECT_FLOAT_EQ(rb.getFriction(), 3.1f);
    EXPECT_TRUE(rb.getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    EXPECT_TRUE(proxy->m_isDynamic);
    // The simulated shape covers the block's cells in the world: x 4.75..5, y 0..0.5, z 0..0.25.
    btVector3 lo, hi;
    rb.getAabb(lo, hi);
    // Bullet can widen bounds by a collision margin, so the corners are compared within 0.02 and
    // not exactly.
    EXPECT_TRUE((lo - btVector3(4.75f, 0, 0)).fuzzyZero() || (lo - btVector3(4.75f, 0, 0)).length() < 0.02f) << lo.x() << " " << lo.y() << " " << lo.z();
    EXPECT_LT((hi - btVector3(5, 0.5f, 0.25f)).length(), 0.02f) << hi.x() << " " << hi.y() << " " << hi.z();
    // Back in the body frame, the simulation gives the stored transform.
    const btTransform sim = body->getSimulationTransform();
    EXPECT_TRUE((sim.getOrigin() - stored.getOrigin()).fuzzyZero());
    // A quaternion and its negation describe the same rotation. angleShortestPath gives 0 for
    // both, where comparing components could fail.
    EXPECT_NEAR(sim.getRotation().angleShortestPath(stored.getRotation()), 0.0, 1e-4);
}

TEST_F(BodyPhysicsTest, SeveralShapesKeepTheirPlaceAroundTheCentreOfMass)
{
    const btTransform stored(btQuaternion(btVector3(1, 0, 0), 0.4f), btVector3(0, 0, -0.1f));
    auto body = w.registry.make<DynamicBody>(1, stored);
    // Four equal cubes in an L have their centre of mass at (1.25, 0.5, 2.25) in cells, away from
    // the body's origin in each direction.
    for (const Vec3i& cell : {Vec3i(0, 0, 1), Vec3i(0, 0, 2), Vec3i(1, 0, 2), Vec3i(2, 0, 2)}) body->addShape(w.block(cell));
    auto proxy = body->rebuildPhysics(true);
    const btTransform& rb = proxy->getRigidBody()->getWorldTransform();
    const btCompoundShape& raycast = *proxy->m_pRaycastCompound;
    ASSERT_EQ(raycast.getNumChildShapes(), 4);
    for (int i = 0; i < 4; ++i) {
        // Child transforms are relative to the simulated frame, local transforms to the body
        // frame. Both routes must end at the same world point, or shapes would jump when physics
        // is rebuilt. Child i also has to stand for shape i.
        const btVector3 simulated = (rb * raycast.getChildTransform(i)).getOrigin();
        const btVector3 expected = (stored * body->getShape(i)->getLocalTransform()).getOrigin();
        EXPECT_LT((simulated - expected).length(), 1e-4f) << i;
    }
    // The L-shape's principal axes are turned: the offset undoes that turn as well.
    EXPECT_LT((rb * proxy->m_localOffset).getOrigin().distance(stored.getOrigin()), 1e-4f);
}

TEST_F(BodyPhysicsTest, FixedKindsGetTheirCollisionFlags)
{
    // Indexing the map creates an empty lift 5, which is enough for hasLift(5) to answer true.
    w.registry.lifts[5];
    struct Case {
        std::shared_ptr<RigidBody> body;
        int flags;
        bool kinematic;
    };
    auto onLift = w.registry.make<StaticBody>();
    // The lift id is set before the rebuild, which reads it to choose between a static and a
    // kinematic object.
    onLift->setLiftId(5);
    std::vector<Case> cases = {
        {w.registry.make<StaticBody>(), btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, false},
        {onLift, btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, true},
        {w.registry.make<GhostBody>(), btCollisionObject::CF_STATIC_OBJECT, false},
    };
    for (auto& c : cases) {
        c.body->addShape(w.block({0, 0, 0}));
        auto proxy = add(*c.body);
        const btRigidBody& rb = *proxy->getRigidBody();
        // Flags are compared as a whole, so an extra flag fails too. The ghost body, for one, must
        // lack the custom material callback that both static bodies have.
        EXPECT_EQ(rb.getCollisionFlags(), c.flags) << c.body->getId();
        EXPECT_EQ(proxy->m_isKinematic, c.kinematic);
        EXPECT_FALSE(proxy->m_isDynamic);
        // An inverse mass of 0 is Bullet's way of saying that forces cannot move the object, and
        // it holds for the kinematic body as well.
        EXPECT_EQ(rb.getInvMass(), 0.0f);
        EXPECT_FLOAT_EQ(rb.getFriction(), 3.1f);
    }
}

TEST_F(BodyPhysicsTest, ServerUpdatePullsTheSimulatedPoseAndClearsTheHitMark)
{
    auto body = w.registry.make<DynamicBody>(1, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 10)));
    body->addShape(w.block({0, 0, 0}));
    auto proxy = add(*body);
    // The rigid body starts at z = 10.125, the centre of the one-cell block. Moving it down by 2
    // gives 8.125, and taking the centre offset of 0.125 off again leaves 8.0 for the stored
    // transform.
    btTransform moved = proxy->getRigidBody()->getWorldTransform();
    moved.getOrigin() += btVector3(0, 0, -2);
    proxy->getRigidBody()->setWorldTransform(moved);
    body->m_hitMark = 1;
    body->updateFromPhysics(true);
    EXPECT_NEAR(body->getStoredTransform().getOrigin().z(), 8.0, 1e-5);
    EXPECT_EQ(body->m_hitMark, 0);
}

TEST_F(BodyPhysicsTest, AReceivedTickStateIsAppliedOnlyForItsTickAndLayout)
{
    auto body = w.registry.make<DynamicBody>();
    body->addShape(w.block({0, 0, 0}));
    auto proxy = add(*body);
    btRigidBody& rb = *proxy->getRigidBody();

    // Packs one motion record and its trailing flags byte, then feeds it to the body under the
    // given tick. The velocity differs from call to call, so it shows which record was applied.
    const auto receive = [&](std::int32_t tick, std::uint8_t flags, const btVector3& velocity) {
        BitStream out;
        writeBodyMotion(out, btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 4)), velocity, btVector3(0, 0, 0));
        out.write(flags);
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        body->readTickState(tick, in);
    };
    BitStream update;
    update.write(std::uint8_t(9));
    BitStream updateIn(update.getData(), update.getNumberOfBytesUsed());
    body->readUpdateState(updateIn, false);  // the client now has layout revision 9

    w.registry.tickDelay = 3;
    receive(20, 0x80 | 9, btVector3(1, 0, 0));
    receive(21, 0x80 | 8, btVector3(2, 0, 0));  // made for another layout
    body->applyTickState(16);                   // target 19: not received
    EXPECT_EQ(rb.getLinearVelocity(), btVector3(0, 0, 0));
    body->applyTickState(18);                   // target 21: wrong layout
    EXPECT_EQ(rb.getLinearVelocity(), btVector3(0, 0, 0));
    // This older tick is asked for after tick 21 was refused, so a refusal must not discard the
    // other states that were received.
    body->applyTickState(17);                   // target 20
    EXPECT_EQ(rb.getLinearVelocity(), btVector3(1, 0, 0));
    // The received position goes straight to the centre of mass. Read as the body's origin, z = 4
    // would have put the centre at 4.125.
    EXPECT_NEAR(rb.getCenterOfMassTransform().getOrigin().z(), 4.0, 1e-6);
    EXPECT_FALSE(proxy->m_isFrozen);
}

TEST_F(BodyPhysicsTest, TickStateOfASleepingBodyEndsWithItsRevisionAlone)
{
    auto body = w.registry.make<DynamicBody>();
    body->addShape(w.block({0, 0, 0}));
    while (body->getRevision() < 5) body->markChanged();
    auto proxy = add(*body);
    // A new rigid body starts out active, so the sleeping state has to be forced before writing.
    proxy->getRigidBody()->setActivationState(ISLAND_SLEEPING);
    BitStream out;
    body->writeTickState(out);
    // 424 bits are 53 whole bytes. The last one must be exactly 0x05, the revision with the 0x80
    // bit clear.
    EXPECT_EQ(out.getNumberOfBitsUsed(), 424u);
    EXPECT_EQ(bytesOf(out).back(), 0x05);
    EXPECT_TRUE(w.log.asserts.empty());
}

TEST(BodyKinds, ConversionsMoveEveryShapeAndRefuseTheWrongKind)
{
    BodyWorld w;
    auto fixed = w.registry.make<StaticBody>(3, btTransform(btQuaternion::getIdentity(), btVector3(1, 0, 0)));
    fixed->addShape(w.block({0, 0, 0}));
    fixed->addShape(w.block({1, 0, 0}));
    // The source is static already, so the conversion returns null. It must leave the shapes in
    // place, since the next step moves both of them.
    EXPECT_EQ(makeStaticFromBody(fixed, btTransform::getIdentity()), nullptr);

    auto loose = makeDynamicFromStatic(fixed, btVector3(0, 0, 2));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->getShapeCount(), 2);
    EXPECT_EQ(fixed->getShapeCount(), 0);
    EXPECT_EQ(loose->getWorldId(), 3);
    // The offset is added to the origin of the source: (1, 0, 0) plus (0, 0, 2).
    EXPECT_EQ(loose->getStoredTransform().getOrigin(), btVector3(1, 0, 2));
    EXPECT_EQ(makeDynamicFromStatic(loose, btVector3(0, 0, 0)), nullptr);

    auto back = makeStaticFromBody(loose, btTransform::getIdentity());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getShapeCount(), 2);
    EXPECT_EQ(back->getLiftId(), -1);
}

}  // namespace
