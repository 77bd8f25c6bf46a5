// Bodies in a session's world with its real physics: a built creation settles on the ground, and
// the borders hold bodies inside +-704 and below the ceiling at 896.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"

using namespace registrytest;

namespace {

// Bullet works the box out from the collision shape and the body's current transform, so the
// corners are in world coordinates and have to be asked for again after each step.
void bounds(const std::shared_ptr<RigidBody>& body, btVector3& lo, btVector3& hi)
{
    body->getBodyProxy()->getRigidBody()->getAabb(lo, hi);
}

}  // namespace

TEST(WorldPhysics, ACreationOfBlocksAndAPartFallsOntoTheGroundAndSettles)
{
    ServerSession s;
    auto creation = s.dynamicBody(at(3, 2, 6), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}});
    s.registry->attachShapeToBody(s.part({1, 1, 0}, {2, 1, 3}), creation, true);
    // Three shapes: the cubes at x 0 to 2 of the first row as one block, the cube at (0, 1, 0) as
    // the second, the attached part as the third.
    ASSERT_EQ(creation->getShapeCount(), 3);  // the row merged into one block

    s.runFrames(240);
    EXPECT_NEAR(lowestZ(*creation), 0.0f, 0.06f);
    const btRigidBody& rb = *creation->getBodyProxy()->getRigidBody();
    EXPECT_LT(rb.getLinearVelocity().length(), 0.05f);
    EXPECT_LT(rb.getAngularVelocity().length(), 0.05f);
    // The server's stored transform follows the simulation.
    EXPECT_NEAR(creation->getStoredTransform().getOrigin().z(), creation->getBodyProxy()->getWorldTransform().getOrigin().z(),
                1e-4f);
}

TEST(WorldPhysics, BordersStopBodiesAtTheWallsAndTheCeiling)
{
    struct Case {
        const char* name;
        btVector3 start;
        btVector3 velocity;
        int axis;
        float sign;
        float limit;
    };
    const std::vector<Case> cases = {
        {"+x wall", {695, 0, 1}, {20, 0, 0}, 0, 1, 704},
        {"-x wall", {-695, 0, 1}, {-20, 0, 0}, 0, -1, 704},
        {"+y wall", {0, 695, 1}, {0, 20, 0}, 1, 1, 704},
        {"-y wall", {0, -695, 1}, {0, -20, 0}, 1, -1, 704},
        {"ceiling", {0, 0, 880}, {0, 0, 40}, 2, 1, 896},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSession s;
        auto body = s.dynamicBody(at(c.start.x(), c.start.y(), c.start.z()), {{0, 0, 0}});
        s.runFrames(1);
        body->getBodyProxy()->getRigidBody()->setLinearVelocity(c.velocity);
        // Distance of the body's leading face from the origin along the case's axis, positive for
        // either direction. At the -x wall a lower corner at -703.9 gives 703.9, so each case can
        // compare with a positive limit.
        const auto outermost = [&] {
            btVector3 lo, hi;
            bounds(body, lo, hi);
            return c.sign > 0 ? hi[c.axis] : -lo[c.axis];
        };
        float reached = -1e9f;
        // The largest value over all ticks is kept because the border pushes the body back: its
        // place after the loop would not show how far it got.
        for (int i = 0; i < 60; ++i) {
            s.runFrames(1);
            reached = std::max(reached, outermost());
        }
        EXPECT_GT(reached, c.limit - 0.05f);  // it got there
        // Never further in than one tick of travel, and pushed back out.
        EXPECT_LE(reached, c.limit + c.velocity.length() * kPhysicsTickSeconds);
        EXPECT_LE(outermost(), c.limit + 0.05f);
    }
}

TEST(WorldPhysics, RaysHitTheBordersInnerFaces)
{
    ServerSession s;
    PhysicsHit hit;
    // The second vector is the ray's displacement, not its end point. 800 units along x meet the
    // wall at fraction 0.88; upwards the start height counts too: 10 + 0.886 * 1000 = 896.
    ASSERT_TRUE(s.physics().rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(0, 0, 10), btVector3(800, 0, 0), hit));
    EXPECT_NEAR(hit.fraction * 800.0f, 704.0f, 0.01f);
    EXPECT_EQ(hit.proxyType, PhysicsProxyType::Invalid);
    ASSERT_TRUE(s.physics().rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, btVector3(0, 0, 10), btVector3(0, 0, 1000), hit));
    EXPECT_NEAR(10.0f + hit.fraction * 1000.0f, 896.0f, 0.01f);
}
