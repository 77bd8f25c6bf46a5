// Ray, sweep and contact queries against the three worlds, and what they report of a hit.
#include "PhysicsTestSupport.h"

using namespace physicstest;

namespace {

// Gives each test a fresh set of worlds and a builder for bodies. Cells are 0.25 wide, so a row
// added at x covers x to x + 0.75, 0 to 0.25 in y, and z to z + 0.25; the positions in the tests
// are worked out from that.
class PhysicsQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tick state is global, so it is reset here to keep ticks counted by one test out of
        // the next.
        g_physicsTickState = PhysicsTickState{};
        physics.initWorld();
    }
    void TearDown() override
    {
        for (auto& proxy : bodies.proxies) {
            // Looking the id up and comparing proxies skips bodies that were built but not
            // registered, or that a test has removed already.
            if (physics.getBodyPhysics(std::uint32_t(proxy->m_bodyId)) == proxy) physics.removeBodyPhysics(proxy);
        }
    }

    // A row of three blocks along x at height z, registered and moved into the query worlds.
    std::shared_ptr<BodyPhysicsProxy> addRow(std::int32_t id, float x, float z, float mass = 0.0f)
    {
        auto proxy = bodies.build(id, BodyBuilder::row(3), at(x, 0, z), mass);
        physics.addBodyPhysics(proxy);
        return proxy;
    }

    // A sensor volume in group 16 in every world, spanning x 0..1 at the given height.
    std::shared_ptr<VisionPhysicsProxy> addSensor(float z)
    {
        auto sensor = std::make_shared<VisionPhysicsProxy>(33);
        sensorShape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        PhysicsObjectDescription description;
        description.shape = sensorShape.get();
        description.startTransform = at(0.5f, 0.125f, z);
        description.withRigidBody = false;
        description.withInterpolatedQuery = false;
        buildPhysicsObjects(*sensor, description);
        btCollisionObject* object = sensor->getTickQueryObject();
        object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // The sensor goes straight into this world and is not among the builder's bodies, so
        // TearDown does not take it out. A test has to remove it before the sensor dies, or the
        // world would keep a pointer to a destroyed object.
        physics.getTickRaycastWorld()->addCollisionObject(object, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
        return sensor;
    }

    // Members are destroyed in reverse order: physics goes first, then the sensor's shape, and
    // last the builder with the bodies and shapes the worlds referred to. Moving physics above the
    // builder would turn that round.
    BodyBuilder bodies;
    std::unique_ptr<btBoxShape> sensorShape;
    PhysicsBase physics{4096};
};

TEST_F(PhysicsQueryTest, ShapeIndexRayNamesTheChildAndThePointInTheBodyFrame)
{
    addRow(4, 1.0f, 0.0f);
    RaycastResult result;
    // Straight down onto the third block (cells x 2..3 of the row at x = 1).
    ASSERT_TRUE(physics.rayTestShapeIndex(btVector3(1.0f + 0.625f, 0.125f, 5), btVector3(0, 0, -10), result));
    EXPECT_EQ(result.type, PhysicsProxyType::Body);
    EXPECT_EQ(result.id, 4);
    // The blocks start at x = 1.0, 1.25 and 1.5, so the ray at 1.625 meets the middle of the
    // third, whose index is 2.
    EXPECT_EQ(result.extra, 2);
    // The point is measured from the row's grid origin at x = 1, giving 1.625 - 1 = 0.625 and the
    // block's top at 0.25. Measured from the rigid body's centre it would be 0.25 and 0.125.
    EXPECT_NEAR(result.pointLocal.x(), 0.625f, 1e-4f);
    EXPECT_NEAR(result.pointLocal.z(), 0.25f, 0.01f);
    EXPECT_NEAR(result.normalWorld.z(), 1.0f, 1e-2f);
    // The direction comes back as it was given, with its length of 10, not normalised. That length
    // is also the reach of the ray, from z = 5 to z = -5.
    EXPECT_EQ(result.directionWorld, btVector3(0, 0, -10));
}

TEST_F(PhysicsQueryTest, RaysSeeThroughSensorVolumes)
{
    addRow(4, 0.0f, 0.0f);
    // The sensor reaches from z = 1.5 to 2.5, well above the row's top at 0.25, so a ray from
    // above meets it first unless it is filtered out.
    auto sensor = addSensor(2.0f);
    PhysicsHit hit;
    ASSERT_TRUE(physics.rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10), hit));
    EXPECT_EQ(hit.proxyType, PhysicsProxyType::Body);
    RaycastResult result;
    ASSERT_TRUE(physics.rayTestShapeIndex(btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10), result));
    EXPECT_EQ(result.type, PhysicsProxyType::Body);
    // A caller's callback with every group sees the closer sensor.
    ShapeIndexRayResultCallback all(btVector3(0.4f, 0.125f, 5), btVector3(0.4f, 0.125f, -5));
    // Unlike the two calls above, which take a start and a direction, raycast takes the end point:
    // 5 - 10 = -5 describes the same ray.
    ASSERT_TRUE(physics.raycast(EPhysicsCastWorld::TickRaycastWorld, btVector3(0.4f, 0.125f, 5), btVector3(0.4f, 0.125f, -5), result, all));
    EXPECT_EQ(result.type, PhysicsProxyType::Vision);
    physics.getTickRaycastWorld()->removeCollisionObject(sensor->getTickQueryObject());
}

TEST_F(PhysicsQueryTest, MissesTouchOnlyTheRayFieldsAndBadWorldsAreReported)
{
    PhysicsHit hit;
    hit.fraction = 0.5f;
    // The value 7 names no world. The call must return false and leave the hit alone, which the
    // 0.5 put in beforehand shows.
    EXPECT_FALSE(physics.rayTestClosest(static_cast<EPhysicsCastWorld>(7), btVector3(0, 0, 5), btVector3(0, 0, -10), hit));
    EXPECT_EQ(hit.fraction, 0.5f);

    AssertRecorder asserts;
    RaycastResult result;
    result.id = 12;
    ShapeIndexRayResultCallback callback(btVector3(0, 0, 5), btVector3(0, 0, -5));
    // The dynamics world is not open to this call: it must answer false and raise exactly one
    // assertion.
    EXPECT_FALSE(physics.raycast(EPhysicsCastWorld::DynamicsWorld, btVector3(0, 0, 5), btVector3(0, 0, -5), result, callback));
    EXPECT_EQ(asserts.expressions.size(), 1u);
    EXPECT_EQ(result.type, PhysicsProxyType::Invalid);
    // Only the type is reset on failure and the old id stays, so a caller has to look at the
    // returned value or the type before reading the other fields.
    EXPECT_EQ(result.id, 12);
}

TEST_F(PhysicsQueryTest, PenetrationsCountOnlyBeyondTheMargin)
{
    Ground ground(physics);
    btBoxShape probeShape(btVector3(0.5f, 0.5f, 0.5f));
    btCollisionObject probe;
    probe.setCollisionShape(&probeShape);
    struct Case {
        float depth;
        bool includeTerrain;
        int expected;
    };
    for (const Case& c : {Case{0.01f, true, 0}, Case{0.05f, true, 1}, Case{0.05f, false, 0}}) {
        // The probe is 0.5 high from its centre and the ground's top is at z = 0, so a centre at
        // 0.5 - depth sinks it by exactly depth. A depth of 0.01 falls within the margin and 0.05
        // goes beyond it.
        probe.setWorldTransform(at(0, 0, 0.5f - c.depth));
        const int count = physics.countPenetrations(&probe, c.includeTerrain, {});
        // The number of contact points Bullet makes for one overlap is not fixed by the test, so
        // the count is reduced to some or none.
        EXPECT_EQ(count > 0 ? 1 : 0, c.expected) << "depth " << c.depth << " terrain " << c.includeTerrain;
    }
    probe.setWorldTransform(at(0, 0, 0.45f));
    EXPECT_EQ(physics.countPenetrations(&probe, true, {ground.proxy->getRigidBody()}), 0);
}

TEST_F(PhysicsQueryTest, PenetrationListsNameEachTouchedChild)
{
    auto row = addRow(8, 0.0f, 0.0f);
    auto dynamicRow = addRow(9, 0.0f, 0.2f, 1.0f);
    // Overlaps blocks 0 and 1 of both rows deeply.
    btBoxShape probeShape(btVector3(0.25f, 0.1f, 0.1f));
    btCollisionObject probe;
    probe.setCollisionShape(&probeShape);
    // The probe covers x 0 to 0.5 and z 0.1 to 0.3. It reaches 0.15 into row 8, whose top is at
    // 0.25, and 0.1 into row 9, whose bottom is at 0.2.
    probe.setWorldTransform(at(0.25f, 0.125f, 0.2f));
    // The dynamics world holds the merged compounds: one child per row.
    PenetrationList all;
    physics.listPenetratingBodies(&probe, all);
    EXPECT_EQ(all, (PenetrationList{{8, 0}, {9, 0}}));
    PenetrationList statics;
    physics.listPenetratingStaticBodies(&probe, statics);
    EXPECT_EQ(statics, (PenetrationList{{8, 0}}));
    // The tick world holds one child per child shape.
    PenetrationList children;
    physics.listPenetratingBodiesInTickWorld(&probe, children);
    // Block 2 begins just where the probe ends, at x = 0.5, so whether it is listed is left open
    // and only blocks 0 and 1 are asked for.
    EXPECT_TRUE(children.count({8, 0}) && children.count({8, 1}));
    // Entries already in the list are kept and counted.
    PenetrationList kept{{99, 0}};
    const std::int32_t size = physics.listPenetratingBodiesInTickWorld(&probe, kept);
    // The returned number is the size of the whole list, including the entry put in before the
    // call, and not the number of new entries.
    EXPECT_EQ(size, std::int32_t(kept.size()));
    EXPECT_TRUE(kept.count({99, 0}));
}

TEST_F(PhysicsQueryTest, ContactPairTestAndShapeLookup)
{
    auto row = addRow(4, 0.0f, 0.0f);
    btSphereShape sphereShape(0.1f);
    btCollisionObject sphere;
    sphere.setCollisionShape(&sphereShape);
    sphere.setWorldTransform(at(5, 5, 5));
    VirtualContact contact;
    // A stale hit is put in beforehand: objects about five units apart must still give false, with
    // no shape and a distance of 0.
    contact.hit = true;
    EXPECT_FALSE(physics.contactPairTest(&sphere, row->getTickQueryObject(), contact));
    EXPECT_EQ(contact.shape0, nullptr);
    EXPECT_EQ(contact.distance, 0.0f);

    // findShapeIndexAt asks the physics of the body's world.
    std::shared_ptr<PhysicsBase> shared(&physics, [](PhysicsBase*) {});
    // The shared pointer has a deleter that does nothing, because the fixture owns physics as a
    // plain member. The lookup holds a reference to this local pointer, so it has to be cleared
    // before the test returns.
    g_worldPhysicsLookup = [&](std::uint16_t id) { return id == 0 ? shared : nullptr; };
    // The third block covers x 0.5 to 0.75, so 0.625 gives index 2. The next point has the same x
    // but lies far above the row, and -1 means no child there.
    EXPECT_EQ(row->findShapeIndexAt(btVector3(0.625f, 0.125f, 0.125f)), 2);
    EXPECT_EQ(row->findShapeIndexAt(btVector3(0.625f, 0.125f, 1.5f)), -1);
    // A body whose world is unknown gets -1, not a crash.
    row->m_worldId = 3;
    EXPECT_EQ(row->findShapeIndexAt(btVector3(0.625f, 0.125f, 0.125f)), -1);
    g_worldPhysicsLookup = nullptr;
}

TEST_F(PhysicsQueryTest, ShapeIndexSurvivesMergingOfTheSimulationCompound)
{
    auto row = addRow(4, 0.0f, 0.0f);
    ASSERT_EQ(row->m_pSimulationCompound->getNumChildShapes(), 1);  // three blocks merged into one box
    std::shared_ptr<PhysicsBase> shared(&physics, [](PhysicsBase*) {});
    g_worldPhysicsLookup = [&](std::uint16_t) { return shared; };
    // The point lies in the second block, x 0.25 to 0.5. The merged compound has only child 0, so
    // an answer of 1 shows that the index does not come from it.
    EXPECT_EQ(row->findShapeIndexAt(btVector3(0.375f, 0.125f, 0.125f)), 1);
    g_worldPhysicsLookup = nullptr;
}

TEST_F(PhysicsQueryTest, CameraSweepStopsOnlyAtStaticObjects)
{
    addRow(5, 0.0f, 2.0f, 1.0f);
    // The row has mass and stands right in the path, yet the sweep runs its full length, which is
    // reported as 1.
    EXPECT_EQ(physics.cameraSweep(btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10)), 1.0f);
    Ground ground(physics);
    const float fraction = physics.cameraSweep(btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10));
    // The swept shape stops with its centre 0.2 above the ground at z = 0, so it covers 4.8 of 10
    // units, a fraction of 0.48.
    EXPECT_NEAR(fraction, (5.0f - 0.2f) / 10.0f, 0.01f);
}

TEST_F(PhysicsQueryTest, ConvexSweepsReportTheClosestHitAndHonourTheIgnoreSet)
{
    auto near = addRow(6, 0.0f, 2.0f);
    auto far = addRow(7, 0.0f, 0.0f);
    btSphereShape ball(0.1f);
    PhysicsHit hit;
    ASSERT_TRUE(physics.convexSweepClosest(&ball, btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10), hit));
    EXPECT_EQ(hit.proxy, near.get());
    // The ignore set holds collision objects, not proxies, so the row's tick query object is
    // named. The same hit is passed again and must be overwritten with the lower row.
    ASSERT_TRUE(physics.convexSweepClosestIgnoring(&ball, btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10), hit,
                                                   {near->getTickQueryObject()}));
    EXPECT_EQ(hit.proxy, far.get());
    EXPECT_EQ(hit.proxyType, PhysicsProxyType::Body);
}

TEST(ProxyKinds, EachKindReportsItsType)
{
    const std::vector<std::pair<std::shared_ptr<PhysicsProxy>, PhysicsProxyType>> kinds{
        {std::make_shared<InvalidPhysicsProxy>(), PhysicsProxyType::Invalid},
        {std::make_shared<TerrainSurfacePhysicsProxy>(), PhysicsProxyType::TerrainSurface},
        {std::make_shared<TerrainAssetPhysicsProxy>(uuidOf(1), nullptr), PhysicsProxyType::TerrainAsset},
        {std::make_shared<BodyPhysicsProxy>(1, 0, 0), PhysicsProxyType::Body},
        {std::make_shared<LiftPhysicsProxy>(0, 1, 0), PhysicsProxyType::Lift},
        {std::make_shared<CharacterPhysicsProxy>(1), PhysicsProxyType::Character},
        {std::make_shared<JointPhysicsProxy>(1), PhysicsProxyType::Joint},
        {std::make_shared<HarvestablePhysicsProxy>(1), PhysicsProxyType::Harvestable},
        {std::make_shared<VisionPhysicsProxy>(1), PhysicsProxyType::Vision},
    };
    for (const auto& [proxy, type] : kinds) EXPECT_EQ(proxy->getProxyType(), type);
}

}  // namespace

#include "VorlixCommon/Physics/Physics.h"

namespace {

TEST_F(PhysicsQueryTest, ClientRayFindsTheCloserOfClientAndShownWorlds)
{
    auto row = addRow(4, 0.0f, 0.0f);
    physics.updateInterpolation();
    Physics client;
    // The client searches its own collision world and also the worlds of this base, so the base is
    // set before the first ray.
    client.m_pBase = &physics;
    client.initCollisionWorld();
    EXPECT_EQ(g_vorlixPhysics, &client);

    RaycastResult result;
    ASSERT_TRUE(client.rayTestShapeIndex(btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10), nullptr, result));
    EXPECT_EQ(result.type, PhysicsProxyType::Body);
    // At x = 0.4 the ray comes down on the second block, so the child index is 1.
    EXPECT_EQ(result.extra, 1);

    // A client-only object above the body, without a proxy, is the closer hit.
    btBoxShape plateShape(btVector3(1, 1, 0.05f));
    btCollisionObject plate;
    plate.setCollisionShape(&plateShape);
    plate.setWorldTransform(at(0, 0, 2));
    client.getCollisionWorld()->addCollisionObject(&plate);
    ASSERT_TRUE(client.rayTestShapeIndex(btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10), nullptr, result));
    // The plate's top at z = 2.05 lies above the row's at 0.25. With no proxy behind it to give a
    // type, a hit on it is reported as terrain surface.
    EXPECT_EQ(result.type, PhysicsProxyType::TerrainSurface);
    // Ignored, it lets the ray through to the body again.
    ASSERT_TRUE(client.rayTestShapeIndex(btVector3(0.4f, 0.125f, 5), btVector3(0, 0, -10), &plate, result));
    EXPECT_EQ(result.type, PhysicsProxyType::Body);
    // The plate and its shape are declared after the client and so die before it. Without this
    // removal the client's world would still point to them while it is taken apart.
    client.getCollisionWorld()->removeCollisionObject(&plate);
}

}  // namespace
