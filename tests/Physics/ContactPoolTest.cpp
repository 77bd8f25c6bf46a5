// The contact pool that makes its memory a chunk at a time: it hands out distinct elements up to
// its cap and no further, takes back only its own, and a world on it keeps every contact.
#include "PhysicsTestSupport.h"

#include <set>

#include "VorlixCommon/Physics/GrowingPool.h"
#include "VorlixCommon/Physics/MyCollisionDispatcher.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"

using namespace physicstest;

TEST(GrowingPool, HandsOutDistinctElementsInChunksUpToItsCap)
{
    struct Case {
        std::int32_t chunk, cap;
    };
    for (const Case& c : {Case{4, 10}, Case{5, 5}, Case{1, 3}, Case{8, 3}}) {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << ", cap " << c.cap);
        GrowingPool pool(64, c.chunk, c.cap);
        EXPECT_EQ(pool.reservedCount(), 0);
        std::set<char*> handed;
        for (std::int32_t i = 0; i < c.cap; ++i) {
            char* element = static_cast<char*>(pool.allocate());
            ASSERT_NE(element, nullptr);
            // Every byte of it is the caller's, apart from any other element.
            for (char* other : handed) EXPECT_TRUE(element + 64 <= other || other + 64 <= element);
            std::fill(element, element + 64, char(i));
            handed.insert(element);
            EXPECT_TRUE(pool.owns(element));
            EXPECT_LE(pool.reservedCount(), std::min(c.cap, (i / c.chunk + 1) * c.chunk));
        }
        EXPECT_EQ(pool.reservedCount(), c.cap);
        EXPECT_EQ(pool.usedCount(), c.cap);
        EXPECT_EQ(pool.allocate(), nullptr);

        char outside[64];
        EXPECT_FALSE(pool.owns(outside));
        EXPECT_FALSE(pool.release(outside));
        EXPECT_FALSE(pool.release(nullptr));
        // One given back is handed out again, and the cap holds once more.
        char* back = *handed.rbegin();
        EXPECT_TRUE(pool.release(back));
        EXPECT_EQ(pool.usedCount(), c.cap - 1);
        EXPECT_EQ(pool.allocate(), back);
        EXPECT_EQ(pool.allocate(), nullptr);
        for (char* element : handed) EXPECT_TRUE(pool.release(element));
        EXPECT_EQ(pool.usedCount(), 0);
        EXPECT_EQ(pool.reservedCount(), c.cap);
    }
}

// A world whose contacts outgrow the pool's first chunk: the chunks past it are made up to the
// cap, the contacts past the cap come from the heap, every body lands, and all of it goes back
// with the bodies.
TEST(PhysicsContactPool, GrowsPastItsFirstChunkWithinItsCap)
{
    g_physicsTickState = PhysicsTickState{};
    BodyBuilder bodies;
    PhysicsBase physics{24, 4};
    physics.initWorld();
    auto* dispatcher = static_cast<MyCollisionDispatcher*>(physics.getDynamicsWorld()->getDispatcher());
    EXPECT_EQ(dispatcher->contactPoolSize(), 24);
    std::vector<std::shared_ptr<BodyPhysicsProxy>> placed;
    Ground ground(physics);
    for (int i = 0; i < 48; ++i) {
        placed.push_back(bodies.build(i + 1, BodyBuilder::row(1), at(float(i % 8) * 2 - 8.0f, float(i / 8) * 2 - 6.0f, 0.5f), 1.0f));
        physics.addBodyPhysics(placed.back());
    }
    stepFrames(physics, 120);
    const GrowingPool* grown = dispatcher->grownContactPool();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->reservedCount(), 20);
    EXPECT_EQ(grown->usedCount(), 20);
    ASSERT_EQ(dispatcher->getNumManifolds(), 48);
    std::set<const btPersistentManifold*> seen;
    int inChunks = 0;
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        EXPECT_TRUE(seen.insert(manifold).second);
        inChunks += grown->owns(manifold);
    }
    EXPECT_EQ(inChunks, 20);
    for (const auto& body : placed) {
        btVector3 lowest, highest;
        body->getRigidBody()->getAabb(lowest, highest);
        EXPECT_NEAR(lowest.z(), 0.0f, 0.08f);
        EXPECT_LT(body->getRigidBody()->getLinearVelocity().length(), 0.1f);
    }
    for (const auto& body : placed) physics.removeBodyPhysics(body);
    stepFrames(physics, 2);
    EXPECT_EQ(dispatcher->getNumManifolds(), 0);
    EXPECT_EQ(grown->usedCount(), 0);
}
