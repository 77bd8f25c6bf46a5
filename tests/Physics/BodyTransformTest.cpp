// The transforms a body proxy shows between ticks, and the blend after a network correction.
#include <cmath>

#include "PhysicsTestSupport.h"

using namespace physicstest;

namespace {

class BodyTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_physicsTickState = PhysicsTickState{};
        body = bodies.build(1, BodyBuilder::row(1), at(0, 0, 0), 1.0f);
        rb = body->getRigidBody();
    }

    // The rigid body as the world leaves it after a tick: at x with velocity v along x.
    void tickState(float x, float v)
    {
        rb->setWorldTransform(at(x, 0, 0) * body->m_localOffset.inverse());
        rb->setInterpolationWorldTransform(rb->getWorldTransform());
        rb->setLinearVelocity(btVector3(v, 0, 0));
        rb->setInterpolationLinearVelocity(btVector3(v, 0, 0));
    }

    float shownX() const { return body->getInterpolatedWorldTransform().getOrigin().x(); }

    BodyBuilder bodies;
    std::shared_ptr<BodyPhysicsProxy> body;
    btRigidBody* rb = nullptr;
};

TEST_F(BodyTransformTest, DynamicBodyIsExtrapolatedFromItsLastTick)
{
    tickState(1.0f, 2.0f);
    // One tick this frame, 0.01 s since: shown 0.01 s ahead of the tick.
    body->updateTransforms(10, 1, 0.01f, 0.035f);
    EXPECT_NEAR(shownX(), 1.02f, 1e-5f);
    EXPECT_NEAR(body->getTickWorldTransform().getOrigin().x(), 1.0f, 1e-6f);
    EXPECT_EQ(body->m_tickLinearVelocity, btVector3(2, 0, 0));
    // No tick this frame: the tick object keeps its transform, the shown one is extrapolated by
    // sinceLastTick - 0.025.
    rb->setLinearVelocity(btVector3(5, 0, 0));
    tickState(1.5f, 2.0f);
    body->updateTransforms(10, 0, 0.02f, 0.01f);
    EXPECT_NEAR(body->getTickWorldTransform().getOrigin().x(), 1.0f, 1e-6f);
    EXPECT_EQ(body->m_tickLinearVelocity, btVector3(2, 0, 0));
    EXPECT_NEAR(shownX(), 1.5f - 0.005f * 2.0f, 1e-5f);
}

TEST_F(BodyTransformTest, StaticBodyShowsItsLiveTransform)
{
    body->m_isDynamic = false;
    tickState(3.0f, 1.0f);
    body->updateTransforms(10, 1, 0.02f, 0.02f);
    EXPECT_NEAR(shownX(), 3.0f, 1e-6f);
    EXPECT_EQ(body->m_blendedTransform.getOrigin(), btVector3(0, 0, 0));
}

TEST_F(BodyTransformTest, CorrectionBlendsOverThreeTenthsOfASecond)
{
    tickState(0.0f, 0.0f);
    g_physicsTickState.frameDeltaTime = 0.125;
    body->beginCorrection(100);
    // The server moved the body 1 unit; the blend starts on the old path.
    tickState(1.0f, 0.0f);
    const std::vector<float> expectedFactors{7.0f / 12.0f, 1.0f / 6.0f, 0.0f};
    std::uint32_t tick = 100;
    for (float expected : expectedFactors) {
        tick += 5;
        body->updateTransforms(tick, 5, 0.0f, 0.125f);
        EXPECT_NEAR(body->m_blendFactor, expected, 1e-5f);
        // Shown: the corrected path weighted against the old one by the blend factor.
        EXPECT_NEAR(shownX(), 1.0f - expected, 1e-4f);
    }
    EXPECT_EQ(body->m_blendTick, 0u);
}

TEST_F(BodyTransformTest, AFullBlendShowsTheOldPath)
{
    tickState(0.0f, 0.0f);
    body->beginCorrection(50);
    tickState(2.0f, 0.0f);
    body->updateTransforms(50, 0, 0.0f, 0.0f);
    EXPECT_NEAR(body->m_blendFactor, 1.0f, 1e-6f);
    EXPECT_NEAR(shownX(), 0.0f, 1e-4f);
}

// A correction stamped with a tick the frame's count has not reached (a joined game's tick count
// lags the host's by its whole start-up) keeps the moving body near its path while it blends:
// the old path is not wound through the difference in tick counts.
TEST_F(BodyTransformTest, ACorrectionStampedAheadOfTheFrameKeepsTheBodyNearItsPath)
{
    std::int32_t id = 2;
    for (const std::uint32_t stamp : {13u, 5000u, 0x80000000u}) {
        SCOPED_TRACE(stamp);
        body = bodies.build(id++, BodyBuilder::row(1), at(0, 0, 0), 1.0f);
        rb = body->getRigidBody();
        g_physicsTickState.frameDeltaTime = 0.025;
        tickState(0.0f, 2.0f);
        body->beginCorrection(stamp);
        tickState(0.05f, 2.0f);
        for (std::uint32_t tick = 12; tick < 16; ++tick) {
            body->updateTransforms(tick, 1, 0.0f, 0.025f);
            EXPECT_TRUE(std::isfinite(shownX()));
            EXPECT_NEAR(shownX(), 0.15f, 0.15f);
        }
    }
}

}  // namespace
