// The contact-added hook on synthetic contact points.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "PhysicsTestSupport.h"

#include "VorlixCommon/Physics/ContactAddedCallback.h"

using namespace physicstest;

namespace {

// One side of the synthetic contact: who owns the collision object and whether the touching shape
// is a triangle.
struct Side {
    std::int32_t jointGroup;  // -1: a character's proxy instead of a body
    bool triangle;
};

// One contact and what the hook must make of it: its return value, whether friction and
// restitution are both cleared, and the z of the normal afterwards.
struct HookCase {
    const char* name;
    Side a, b;
    float normalZ;
    bool expectedResult;
    bool expectZeroed;
    float expectedNormalZ;
};

class ContactHook : public ::testing::TestWithParam<HookCase> {};

TEST_P(ContactHook, AdjustsOnlyJointGroupsAndTriangleNormals)
{
    const HookCase& c = GetParam();
    btBoxShape box(btVector3(1, 1, 1));
    btTriangleShape triangle(btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(0, 1, 0));
    // A character side has group -1, which is raised to 0 here. That body is still made but is not
    // attached to the object.
    auto bodyA = std::make_shared<BodyPhysicsProxy>(1, std::max(0, c.a.jointGroup), 0);
    auto bodyB = std::make_shared<BodyPhysicsProxy>(2, std::max(0, c.b.jointGroup), 0);
    CharacterPhysicsProxy character(5);
    btCollisionObject objectA, objectB;
    // The library's internal-edge correction needs a mesh with edge information; without one it
    // leaves the point alone, so the normal rule below is what the test sees.
    objectA.setCollisionShape(&box);
    objectB.setCollisionShape(&box);
    // The user pointer is a void pointer, so the address has to be stored as a PhysicsProxy for
    // both kinds. The cast gives the two branches that common type, and bodyA.get() converts to it
    // as well.
    objectA.setUserPointer(c.a.jointGroup < 0 ? static_cast<PhysicsProxy*>(&character) : bodyA.get());
    objectB.setUserPointer(c.b.jointGroup < 0 ? static_cast<PhysicsProxy*>(&character) : bodyB.get());
    const btTransform identity = btTransform::getIdentity();
    // The triangle goes into the wrapper only, while the object keeps the box as its root shape.
    // Bullet presents mesh contacts in a similar way, with the wrapper naming the single triangle.
    btCollisionObjectWrapper wrapA(nullptr, c.a.triangle ? static_cast<btCollisionShape*>(&triangle) : &box, &objectA, identity, 0, 0);
    btCollisionObjectWrapper wrapB(nullptr, c.b.triangle ? static_cast<btCollisionShape*>(&triangle) : &box, &objectB, identity, 0, 0);

    // y is derived from z to keep the normal at unit length: z = 0.9 gives y of about 0.436. The
    // negative distance makes this a penetrating contact.
    btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, std::sqrt(1 - c.normalZ * c.normalZ), c.normalZ), -0.01f);
    point.m_combinedFriction = 0.7f;
    point.m_combinedRestitution = 0.3f;
    EXPECT_EQ(contactAddedCallback(point, &wrapA, 0, 0, &wrapB, 0, 0), c.expectedResult);
    EXPECT_EQ(point.m_combinedFriction == 0.0f && point.m_combinedRestitution == 0.0f, c.expectZeroed);
    // Outside a shared joint group the friction must come through unchanged, not merely differ
    // from zero.
    if (!c.expectZeroed) {
        EXPECT_FLOAT_EQ(point.m_combinedFriction, 0.7f);
    }
    EXPECT_NEAR(point.m_normalWorldOnB.z(), c.expectedNormalZ, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactHook,
                         ::testing::Values(HookCase{"sameGroup", {5, false}, {5, false}, 0.9f, true, true, 0.9f},
                                           HookCase{"otherGroup", {5, false}, {6, false}, 0.9f, false, false, 0.9f},
                                           HookCase{"noGroup", {0, false}, {0, false}, 0.9f, false, false, 0.9f},
                                           HookCase{"character", {-1, false}, {5, false}, 0.9f, false, false, 0.9f},
                                           HookCase{"meshFirstUp", {0, true}, {0, false}, 0.9f, false, false, -0.9f},
                                           HookCase{"meshFirstDown", {0, true}, {0, false}, -0.9f, false, false, -0.9f},
                                           HookCase{"meshSecondDown", {0, false}, {0, true}, -0.9f, false, false, 0.9f},
                                           HookCase{"meshSecondUp", {0, false}, {0, true}, 0.9f, false, false, 0.9f},
                                           HookCase{"groupWinsOverMesh", {5, true}, {5, false}, 0.9f, true, true, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
