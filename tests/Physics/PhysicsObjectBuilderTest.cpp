// The one place that makes a proxy's Bullet objects: which objects a description asks for, the
// values each gets, the proxy behind every user pointer and the allocation counters.
#include <gtest/gtest.h>

#include <memory>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"

namespace {

// One row of the table below: which objects to ask for, with what mass and flags, and in objects
// how many allocations that must cost, one for each object asked for.
struct BuildCase {
    const char* name;
    bool rigidBody, tick, interpolated;
    btScalar mass;
    int bodyFlags, queryFlags;
    int objects;
};

class PhysicsObjectBuilding : public ::testing::TestWithParam<BuildCase> {};

// Each case goes through a build, a second build on the same proxy and the proxy's end, with the
// live count checked after each, so both a lost object and one released too often would show.
TEST_P(PhysicsObjectBuilding, MakesWhatTheDescriptionAsksForAndCountsIt)
{
    const BuildCase& c = GetParam();
    btBoxShape shape(btVector3(1, 1, 1));
    btSphereShape query(0.5f);
    // The counters are global and may already hold counts from elsewhere, so the checks compare
    // differences from these starting values.
    const std::int32_t made = g_allocationsMade.load();
    const std::int32_t live = g_allocationsLive.load();
    {
        // The inner block ends the proxy's life before the last check of the live count. The
        // shapes are declared outside it, so they outlive the Bullet objects that point to them.
        TerrainSurfacePhysicsProxy proxy;
        PhysicsObjectDescription description;
        description.shape = &shape;
        description.queryShape = &query;
        description.mass = c.mass;
        description.inertia = btVector3(2, 3, 4);
        description.startTransform = btTransform(btQuaternion(btVector3(0, 0, 1), 0.5f), btVector3(1, 2, 3));
        description.friction = 3.1f;
        description.damping.linear = 0.2f;
        description.damping.angular = 0.3f;
        description.damping.additional = true;
        description.bodyFlags = c.bodyFlags;
        description.queryFlags = c.queryFlags;
        description.withRigidBody = c.rigidBody;
        description.withTickQuery = c.tick;
        description.withInterpolatedQuery = c.interpolated;
        buildPhysicsObjects(proxy, description);
        EXPECT_EQ(g_allocationsMade.load() - made, c.objects);
        EXPECT_EQ(g_allocationsLive.load() - live, c.objects);

        ASSERT_EQ(proxy.getRigidBody() != nullptr, c.rigidBody);
        ASSERT_EQ(proxy.getTickQueryObject() != nullptr, c.tick);
        ASSERT_EQ(proxy.getInterpolatedQueryObject() != nullptr, c.interpolated);
        if (btRigidBody* body = proxy.getRigidBody()) {
            EXPECT_EQ(PhysicsProxy::fromObject(body), &proxy);
            EXPECT_EQ(body->getCollisionShape(), &shape);
            EXPECT_EQ(body->getFriction(), 3.1f);
            EXPECT_EQ(body->getLinearDamping(), 0.2f);
            EXPECT_EQ(body->getAngularDamping(), 0.3f);
            EXPECT_EQ(body->getWorldTransform().getOrigin(), btVector3(1, 2, 3));
            // Bullet marks a body of zero mass as static. In the kinematic case this also shows
            // that bodyFlags are added to that mark and do not overwrite it.
            EXPECT_EQ(body->isStaticObject(), c.mass == 0);
            EXPECT_EQ(body->getCollisionFlags() & c.bodyFlags, c.bodyFlags);
            // Bullet keeps the inverse of the inertia, so the 2 given for x reads back as 1 / 2 =
            // 0.5.
            if (c.mass > 0) EXPECT_FLOAT_EQ(body->getInvInertiaDiagLocal().x(), 0.5f);
        }
        for (btCollisionObject* object : {proxy.getTickQueryObject(), proxy.getInterpolatedQueryObject()}) {
            if (!object) continue;
            EXPECT_EQ(PhysicsProxy::fromObject(object), &proxy);
            EXPECT_EQ(object->getCollisionShape(), &query);
            EXPECT_EQ(object->getWorldTransform().getOrigin(), btVector3(1, 2, 3));
            EXPECT_EQ(object->getCollisionFlags() & c.queryFlags, c.queryFlags);
            // Flags meant for the body alone must not reach the query objects. In the dynamic case
            // the mask is the material callback flag; in the kinematic case both sets are equal,
            // so the mask is 0 and the line holds by itself.
            EXPECT_EQ(object->getCollisionFlags() & c.bodyFlags & ~c.queryFlags, 0);
        }
        // A second build replaces the objects; the old ones are released.
        buildPhysicsObjects(proxy, description);
        // Were the first objects kept, a case with three would show six here.
        EXPECT_EQ(g_allocationsLive.load() - live, c.objects);
    }
    EXPECT_EQ(g_allocationsLive.load(), live);
}

// The last argument turns the name of a case into part of the test's name, so a new case needs a
// unique name made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, PhysicsObjectBuilding,
    ::testing::Values(BuildCase{"StaticWithBothQueries", true, true, true, 0, btCollisionObject::CF_KINEMATIC_OBJECT,
                                btCollisionObject::CF_KINEMATIC_OBJECT, 3},
                      BuildCase{"DynamicWithMaterialCallback", true, true, true, 2,
                                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, 0, 3},
                      BuildCase{"TickQueryOnly", false, true, false, 0, 0, btCollisionObject::CF_NO_CONTACT_RESPONSE, 1},
                      BuildCase{"Nothing", false, false, false, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

// The description leaves queryShape and the three with-flags at their defaults, which must yield
// all three objects, with both query objects falling back to the body's shape.
TEST(PhysicsObjectBuilding, QueryObjectsShareTheBodyShapeWhenNoneIsGiven)
{
    btBoxShape shape(btVector3(1, 1, 1));
    TerrainSurfacePhysicsProxy proxy;
    PhysicsObjectDescription description;
    description.shape = &shape;
    buildPhysicsObjects(proxy, description);
    EXPECT_EQ(proxy.getTickQueryObject()->getCollisionShape(), &shape);
    EXPECT_EQ(proxy.getInterpolatedQueryObject()->getCollisionShape(), &shape);
    EXPECT_EQ(proxy.getRigidBody()->getFriction(), btScalar(0.5));  // the library's default
}

}  // namespace
