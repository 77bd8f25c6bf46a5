// What a client may not decide about hits and paint: a hit's weight comes from the hit shape, a
// sender swings only at a hammer's pace, and a paint box must lie within the body it names. Each
// refusal is logged and leaves the world as it was.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

using namespace requesttest;

namespace {

// Builds a hit whose claimed weight and strength come from the client. The claim travels in
// impactMass, and the tests vary it to show that the server's result does not follow it.
HitRecord hammerHitOn(const ChildShape& shape, const btVector3& point, float claimedSize)
{
    HitRecord r;
    r.targetType = 4;
    r.targetId = shape.getId();
    r.hitPosition = {point.x(), point.y(), point.z()};
    r.hitNormal = {-1, 0, 0};
    r.pushDirection = {1, 0, 0};
    r.impactMass = claimedSize;
    r.impulseStrength = 5000.0f;
    return r;
}

float soundSize(const Sound& sound)
{
    for (const auto& [name, value] : sound.parameters)
        if (name == "Size") return value;
    // No real size is negative, so a sound without the parameter cannot pass for one with a
    // matching size.
    return -1.0f;
}

TEST(HammerLimits, TheHitsSizeIsTheShapesOwnWhateverTheClientClaims)
{
    RequestWorld w;
    auto body = w.s.dynamicBody(registrytest::at(1, 0, 3), {{0, 0, 0}});
    w.frame();
    // Read once for all three hits: no frame runs between them, so the body stays where it is even
    // though it is pushed.
    const btVector3 centre = body->getBodyProxy()->getRigidBody()->getCenterOfMassPosition();
    double now = 0.0;
    w.requests->setClock([&] { return now; });
    for (const float claimed : {0.0f, 10.0f, 1e9f}) {
        SCOPED_TRACE(claimed);
        w.sounds.clear();
        // A second between hits keeps the sender within its swing rate, so a refusal here could
        // not come from the pace limit.
        now += 1.0;
        ASSERT_TRUE(w.requests->handleHit(hammerHitOn(*body->getShape(0), centre, claimed), kAlice));
        ASSERT_EQ(w.soundCount("Collision - Single"), 1);
        EXPECT_FLOAT_EQ(soundSize(w.sounds[0]), body->getShape(0)->getShape()->getMass() / 76800.0f);
    }
}

TEST(HammerLimits, ASenderSwingingFasterThanAHammerIsRefusedAndNothingMoves)
{
    RequestWorld w;
    double now = 50.0;
    w.requests->setClock([&] { return now; });
    auto body = w.s.dynamicBody(registrytest::at(1, 0, 3), {{0, 0, 0}});
    w.frame();
    btRigidBody& rigid = *body->getBodyProxy()->getRigidBody();
    const btVector3 centre = rigid.getCenterOfMassPosition();
    const HitRecord hit = hammerHitOn(*body->getShape(0), centre, 10.0f);
    // A combo's burst goes through.
    for (int i = 0; i < int(ClientCommunication::kHitBurst); ++i) EXPECT_TRUE(w.requests->handleHit(hit, kAlice)) << i;
    // The burst has set the body moving. Velocity, log and sounds are cleared so that what is
    // measured next belongs to the refused hit alone.
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    w.s.log.clear();
    w.sounds.clear();
    // The clock has not moved since the burst began, so no part of the budget has come back.
    EXPECT_FALSE(w.requests->handleHit(hit, kAlice));
    EXPECT_TRUE(w.s.log.contains("refused: swinging faster than a hammer can"));
    EXPECT_LT(rigid.getLinearVelocity().length(), 1e-4f);
    EXPECT_TRUE(w.sounds.empty());
    // Another player has a budget of its own.
    EXPECT_TRUE(w.requests->handleHit(hammerHitOn(*body->getShape(0), centre, 1.0f), kBob));
    // A quarter of a second later the sender may swing again.
    now += 1.0 / ClientCommunication::kHitsPerSecond;
    // One interval is enough to swing again, so the refused attempt above did not use up any
    // budget.
    EXPECT_TRUE(w.requests->handleHit(hit, kAlice));
}

TEST(PaintLimits, ABoxReachingOutsideTheBodyIsRefusedAndNothingIsPainted)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {3, 3, 3}), kAlice));
    w.frame();
    const auto body = w.bodies().at(0);
    struct Case {
        const char* what;
        Vec3i low, high;
        bool accepted;
    };
    // The block fills cells 0 to 2 in x and y and 4 to 6 in z, and upper bounds are exclusive. A
    // high corner of (3, 3, 7) therefore just fits, while an x of 4 is one cell too far.
    const Case cases[] = {
        {"beside the body", {10, 10, 10}, {12, 12, 12}, false},
        {"one cell past the body", {1, 1, 4}, {4, 2, 5}, false},
        {"below the body", {0, 0, 3}, {1, 1, 4}, false},
        {"the whole body", {0, 0, 4}, {3, 3, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a refusal logged earlier cannot satisfy the check below.
        w.s.log.clear();
        PaintRecord paint;
        paint.targetType = 4;
        paint.bodyId = body->getId();
        paint.color = 0xFF00FF00u;
        paint.regionMin = {c.low.x, c.low.y, c.low.z};
        paint.regionMax = {c.high.x, c.high.y, c.high.z};
        const std::uint32_t before = body->getShape(0)->getShape()->getColor();
        EXPECT_EQ(w.requests->handlePaintShape(paint, kAlice), c.accepted);
        if (c.accepted) continue;
        EXPECT_TRUE(w.s.log.contains("refused: region outside body"));
        // Painting part of a block could split it, so an unchanged shape count matters as much as
        // an unchanged colour.
        EXPECT_EQ(body->getShapeCount(), 1);
        EXPECT_EQ(body->getShape(0)->getShape()->getColor(), before);
    }
}

}  // namespace
