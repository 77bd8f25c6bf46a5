// Baking a terrain asset placement into collision: the hull points carry rotation, scale and the
// slope, the objects sit at the placement with an identity basis.
#include "Terrain/AssetTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"

#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Resources/CollisionMeshLoader.h"
#include "VorlixCommon/Terrain/TerrainPhysicsUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using assettest::uuidOf;

const btVector3 kUp(0, 0, 1);

btVector3 slopeNormal(float degrees)
{
    const float a = degrees * float(M_PI) / 180.0f;
    return btVector3(std::sin(a), 0, std::cos(a));
}

struct BakeCase {
    const char* name;
    std::uint32_t flags;
    btQuaternion rotation;
    float scale;
    btVector3 normal;
    btVector3 point;     // a template point
    btVector3 expected;  // where the placement's hull holds it
};

class HullBaking : public ::testing::TestWithParam<BakeCase> {};

TEST_P(HullBaking, PutsTheTemplatePointWhereThePlacementHoldsIt)
{
    const BakeCase& c = GetParam();
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::HandTable table;
    table.put(uuidOf(1), assettest::makeHull({c.point, btVector3(5, 5, 5)}), c.flags);
    const btVector3 at(10, 20, 30);
    auto placed = table.createCollisionObject(uuidOf(1), at, c.rotation, c.scale, c.normal);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->m_pShape->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    const auto& hull = static_cast<const btConvexHullShape&>(*placed->m_pShape);
    ASSERT_EQ(hull.getNumPoints(), 2);
    const btVector3 got = hull.getUnscaledPoints()[0];
    EXPECT_NEAR(got.x(), c.expected.x(), 1e-4f);
    EXPECT_NEAR(got.y(), c.expected.y(), 1e-4f);
    EXPECT_NEAR(got.z(), c.expected.z(), 1e-4f);
    // The tilt lives in the points alone: every object sits at the placement, unturned.
    for (const btCollisionObject* object : {static_cast<btCollisionObject*>(placed->m_pRigidBody),
                                            placed->m_pTickRaycastObject, placed->m_pInterpolatedRaycastObject}) {
        ASSERT_TRUE(object);
        EXPECT_EQ(object->getWorldTransform().getOrigin(), at);
        EXPECT_EQ(object->getWorldTransform().getBasis(), btMatrix3x3::getIdentity());
        EXPECT_EQ(object->getCollisionShape(), placed->m_pShape);
    }
    EXPECT_TRUE(log.asserts.empty());
}

const float kTan30 = std::tan(float(M_PI) / 6.0f);
const btQuaternion kQuarterTurnZ(btVector3(0, 0, 1), float(M_PI) / 2.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, HullBaking,
    ::testing::Values(
        BakeCase{"FlatGroundSkew", TerrainAssetFlag_SlopeSkew, btQuaternion::getIdentity(), 1, kUp, {1, 0, 1}, {1, 0, 1}},
        // Below 1 but above the threshold: placed as is, whatever the flags.
        BakeCase{"NearlyFlatSkew", TerrainAssetFlag_SlopeSkew, btQuaternion::getIdentity(), 1,
                 btVector3(std::sqrt(1.0f - 0.9999f * 0.9999f), 0, 0.9999f), {1, 0, 1}, {1, 0, 1}},
        BakeCase{"NearlyFlatRotate", TerrainAssetFlag_SlopeRotate, btQuaternion::getIdentity(), 1,
                 btVector3(std::sqrt(1.0f - 0.9999f * 0.9999f), 0, 0.9999f), {1, 0, 1}, {1, 0, 1}},
        // A skewed point one unit along the slope and one up drops by tan(30 degrees).
        BakeCase{"SkewOnThirtyDegrees", TerrainAssetFlag_SlopeSkew, btQuaternion::getIdentity(), 1, slopeNormal(30),
                 {1, 0, 1}, {1, 0, 1 - kTan30}},
        BakeCase{"SkewKeepsTheOrigin", TerrainAssetFlag_SlopeSkew, btQuaternion::getIdentity(), 1, slopeNormal(30),
                 {0, 0, 0}, {0, 0, 0}},
        // Scale first, then the shear.
        BakeCase{"SkewAfterScale", TerrainAssetFlag_SlopeSkew, btQuaternion::getIdentity(), 2, slopeNormal(30),
                 {1, 0, 1}, {2, 0, 2 - 2 * kTan30}},
        // Rotate kinds lean with the ground: up turns onto the normal.
        BakeCase{"RotateOnThirtyDegrees", TerrainAssetFlag_SlopeRotate, btQuaternion::getIdentity(), 1,
                 slopeNormal(30), {0, 0, 1}, slopeNormal(30)},
        BakeCase{"NoSlopeFlagOnASlope", 0, btQuaternion::getIdentity(), 1, slopeNormal(30), {1, 0, 1}, {1, 0, 1}},
        BakeCase{"OwnRotation", 0, kQuarterTurnZ, 1, kUp, {1, 0, 0}, {0, 1, 0}},
        // The own rotation comes first, then the tilt.
        BakeCase{"OwnRotationThenTilt", TerrainAssetFlag_SlopeRotate, kQuarterTurnZ, 1, slopeNormal(30), {0, -1, 0},
                 {std::cos(float(M_PI) / 6.0f), 0, -0.5f}},
        // A script entry without "rot" has the all-zero rotation: no rotation, not NaN.
        BakeCase{"ZeroRotationIsNone", 0, btQuaternion(0, 0, 0, 0), 1, kUp, {1, 2, 3}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssetPhysics, TheBodyIsStaticWithFullFrictionAndHiddenFromTheDebugView)
{
    assettest::HandTable table;
    table.put(uuidOf(1), assettest::makeHull({{0, 0, 0}, {1, 1, 1}}), 0);
    auto placed = table.createCollisionObject(uuidOf(1), {1, 2, 3}, btQuaternion::getIdentity(), 1, kUp);
    ASSERT_TRUE(placed);
    const btRigidBody& body = *placed->m_pRigidBody;
    EXPECT_EQ(body.getInvMass(), 0.0f);
    EXPECT_TRUE(body.isStaticObject());
    EXPECT_EQ(body.getFriction(), 1.0f);
    EXPECT_EQ(body.getRestitution(), 0.0f);
    for (const btCollisionObject* object : {static_cast<btCollisionObject*>(placed->m_pRigidBody),
                                            placed->m_pTickRaycastObject, placed->m_pInterpolatedRaycastObject})
        EXPECT_TRUE(object->getCollisionFlags() & btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
}

TEST(AssetPhysics, PlacementsThatCannotCollideGiveNothing)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::HandTable table;
    table.put(uuidOf(1), nullptr, 0);
    countAllocation();
    table.put(uuidOf(2), new btBoxShape(btVector3(1, 1, 1)), 0);
    table.put(uuidOf(3), assettest::makeHull({{0, 0, 0}, {1, 1, 1}}), 0);
    const struct {
        const char* name;
        Uuid uuid;
        btVector3 position;
        float scale;
    } cases[] = {
        {"unknown kind", uuidOf(9), {0, 0, 0}, 1},
        {"kind without collision", uuidOf(1), {0, 0, 0}, 1},
        {"shape that is no hull", uuidOf(2), {0, 0, 0}, 1},
        {"position not finite", uuidOf(3), {NAN, 0, 0}, 1},
        {"scale not finite", uuidOf(3), {0, 0, 0}, INFINITY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.createCollisionObject(c.uuid, c.position, btQuaternion::getIdentity(), c.scale, kUp), nullptr) << c.name;
    EXPECT_TRUE(log.asserts.empty());
}

TEST(AssetPhysics, CompoundChildrenAreBakedEachAtTheIdentity)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::HandTable table;
    btCompoundShape* compound = createCompoundShape();
    compound->addChildShape(btTransform::getIdentity(), assettest::makeHull({{0, 0, 0}, {1, 0, 0}}));
    // A moved child is not what the mesh loader makes: reported, and used at the identity.
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 9)),
                            assettest::makeHull({{0, 0, 2}, {0, 1, 2}}));
    table.put(uuidOf(1), compound, 0);
    auto placed = table.createCollisionObject(uuidOf(1), {0, 0, 0}, btQuaternion::getIdentity(), 2, kUp);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->m_pShape->getShapeType(), COMPOUND_SHAPE_PROXYTYPE);
    const auto& baked = static_cast<const btCompoundShape&>(*placed->m_pShape);
    ASSERT_EQ(baked.getNumChildShapes(), 2);
    EXPECT_EQ(baked.getChildTransform(1), btTransform::getIdentity());
    const auto& second = static_cast<const btConvexHullShape&>(*baked.getChildShape(1));
    EXPECT_EQ(second.getUnscaledPoints()[1], btVector3(0, 2, 4));
    ASSERT_EQ(log.asserts.size(), 1u);
    EXPECT_EQ(log.asserts[0], "source->getChildTransform(i) == btTransform::getIdentity()");
}

TEST(AssetPhysics, ARockFromTheGameDataStopsAFallingBody)
{
    registrytest::ServerSession session;
    assettest::DataFolder data(VORLIX_DATA_DIR "/Data");
    std::string error;
    assettest::HandTable table;
    table.put(uuidOf(1), CollisionMeshLoader::loadCollisionShapeFromObj("$GAME_DATA/Terrain/Collision/rock.obj", error), 0);
    ASSERT_TRUE(error.empty()) << error;
    // High above the ground, so only the rock can hold the body.
    // At its own size: the game's asset models are four model units to a unit.
    auto rock = table.createCollisionObject(uuidOf(1), {0, 0, 40}, btQuaternion::getIdentity(), 0.25f, kUp);
    ASSERT_TRUE(rock);
    PhysicsBase& physics = session.physics();
    auto owner = std::make_shared<TerrainAssetPhysicsProxy>(uuidOf(1), nullptr);
    for (btCollisionObject* object : {static_cast<btCollisionObject*>(rock->m_pRigidBody), rock->m_pTickRaycastObject,
                                      rock->m_pInterpolatedRaycastObject})
        object->setUserPointer(owner.get());
    // As a terrain cell puts its assets into the world.
    physics.getDynamicsWorld()->addRigidBody(rock->m_pRigidBody, 1, -1);
    physics.getTickRaycastWorld()->addCollisionObject(rock->m_pTickRaycastObject, 1, -1);
    auto body = session.dynamicBody(registrytest::at(0, 0, 44), {{0, 0, 0}});
    session.runFrames(30);
    const float bottom = registrytest::lowestZ(*body);
    // The rock's flat top stands 1.3 above its origin.
    EXPECT_NEAR(bottom, 41.3f, 0.15f);
    PhysicsHit hit;
    EXPECT_TRUE(physics.rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, {0.5f, 0, 45}, {0, 0, -10}, hit) &&
                hit.proxy == owner.get());
    physics.removeStaticObjects(rock->m_pRigidBody, rock->m_pTickRaycastObject, nullptr);
    session.runFrames(10);
    EXPECT_LT(registrytest::lowestZ(*body), bottom - 0.05f);
}

}  // namespace
