// A hosted play session owns the object registry: a creation placed through it is simulated by the
// session's own world physics, frame by frame, as the main loop runs the session.
#include <gtest/gtest.h>

#include <map>

#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "Game/HostedSessionTest.h"
#include "support/TestSupport.h"

namespace {

using namespace sessiontest;

btTransform at(float x, float y, float z) { return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)); }

class SessionRegistryTest : public HostedSessionTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startSession(hostedGame(), true));
        for (const Uuid& uuid : m_session->shapeManager()->getShapeUuids()) {
            if (m_session->shapeManager()->isBlock(uuid)) {
                m_block = uuid;
                break;
            }
        }
        ASSERT_FALSE(m_block.isNil());
    }
    void TearDown() override { endSession(); }

    // Unit blocks of the game's first block kind, attached one by one as the server's build
    // handling attaches them (equal neighbours merge).
    template <typename Body>
    std::shared_ptr<Body> build(std::shared_ptr<Body> body, std::initializer_list<Vec3i> cells)
    {
        for (const Vec3i& cell : cells) {
            auto shape = m_session->shapeManager()->createBlockShape(m_block, 0xFFFFFFFFu, {1, 1, 1});
            m_registry->attachShapeToBody(m_registry->createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shape), body, true);
        }
        return body;
    }

    std::vector<std::shared_ptr<RigidBody>> liveDynamicBodies() const
    {
        std::vector<std::shared_ptr<RigidBody>> bodies;
        const auto& map = m_registry->getBodyMap();
        for (std::uint32_t i = 0; i < map.count(); ++i) {
            const auto& body = map.valueAt(i);
            if (!body->wantsDestruction() && body->isDynamic()) bodies.push_back(body);
        }
        return bodies;
    }

    Uuid m_block;
};

TEST_F(SessionRegistryTest, ABarFallsOntoTwoPillarsAndCutInTheMiddleFallsApartInTwo)
{
    EXPECT_EQ(g_vorlixGOMBase, m_registry);
    // Two pillars three cells high (0.75 units), sunk 0.1 into the ground: tops at z = 0.65.
    build(m_registry->createStaticBody(at(0, 0, -0.1f), 0), {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    build(m_registry->createStaticBody(at(0, 0, -0.1f), 0), {{6, 0, 0}, {6, 0, 1}, {6, 0, 2}});
    // A bar of seven cells spanning both, dropped from 3 units up.
    auto bar = build(m_registry->createDynamicBody(at(0, 0, 3.0f), 0),
                     {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
    ASSERT_EQ(liveDynamicBodies().size(), 1u);

    runFrames(120);
    ASSERT_NE(bar->getBodyProxy(), nullptr);
    const btTransform resting = bar->getBodyProxy()->getWorldTransform();
    EXPECT_NEAR(resting.getOrigin().z(), 0.65f, 0.05f) << "the bar did not come to rest on the pillars";

    // Cut the middle cell out; what is left falls apart into two bodies, each with one pillar
    // under its outer end only.
    std::map<Uuid, std::int32_t> counts;
    ASSERT_TRUE(m_registry->removeBlockRegion({3, 0, 0}, {4, 1, 1}, counts, bar));
    EXPECT_EQ(counts[m_block], 1);
    EXPECT_EQ(m_registry->separateBody(bar), 1);
    runFrames(1);
    const auto halves = liveDynamicBodies();
    ASSERT_EQ(halves.size(), 2u);
    for (const auto& half : halves) {
        ASSERT_NE(half->getBodyProxy(), nullptr);
        EXPECT_NEAR(half->getBodyProxy()->getWorldTransform().getOrigin().z(), 0.65f, 0.05f);
    }

    // Their weight hangs past the pillars: both tip over and fall to the ground.
    runFrames(200);
    for (const auto& half : liveDynamicBodies()) {
        const Aabb bounds = half->getWorldAabb();
        ASSERT_EQ(bounds.state, Aabb::Finite);
        EXPECT_LT(bounds.min.z(), 0.3f) << "a half stayed up on its pillar";
    }
    EXPECT_EQ(liveDynamicBodies().size(), 2u);
    // Every object the registry handed to replication had been marked changed, and nothing else
    // in the session asserted along the way.
    EXPECT_TRUE(m_console.asserts.empty()) << m_console.asserts.front();
}

}  // namespace
