// Weld requests carry one creation into another's grid when the sender may touch both; held-item
// requests change only the sender's own character.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"

using namespace requesttest;

namespace {

// Row order: the images of the x, y and z axes, then the offset in cells.
struct WeldMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static WeldMatrix offset(float x, float y, float z)
    {
        WeldMatrix w;
        w.m[12] = x;
        w.m[13] = y;
        w.m[14] = z;
        return w;
    }
};

// Whether some shape of the body covers the cell.
bool occupies(const RigidBody& body, const Vec3i& cell)
{
    for (const auto& shape : body.getShapes()) {
        const Vec3i lo = shape->getPosition();
        const Vec3i size = shape->getCellBox().size;
        bool inside = true;
        for (int i = 0; i < 3; ++i) inside = inside && cell[i] >= lo[i] && cell[i] < lo[i] + size[i];
        if (inside) return true;
    }
    return false;
}

// Body B stands at the origin with its cell (0, 0, 4); creation A is one block floating beside it.
struct WeldScene {
    RequestWorld w;
    std::shared_ptr<StaticBody> bodyB = w.s.staticBody(registrytest::at(0, 0, 0), {{0, 0, 4}});
    std::shared_ptr<DynamicBody> bodyA = w.s.dynamicBody(registrytest::at(1, 0, 3), {{0, 0, 0}});
    std::uint32_t shapeA() const { return static_cast<std::uint32_t>(bodyA->getShape(0)->getId()); }
    std::uint32_t shapeB() const { return static_cast<std::uint32_t>(bodyB->getShape(0)->getId()); }
};

TEST(WeldRequests, ATouchingCreationMovesIntoTheOtherBodysGrid)
{
    WeldScene scene;
    scene.w.frame();
    ASSERT_TRUE(scene.w.requests->handleWeldShapes(scene.shapeA(), scene.shapeB(), WeldMatrix::offset(0, 0, 5).m, kAlice))
        << scene.w.s.log.dump();
    EXPECT_TRUE(scene.bodyA->wantsDestruction());
    // The welded block sits on top of B's block (equal blocks side by side become one).
    EXPECT_EQ(scene.w.cellsOf(*scene.bodyB), 2);
    EXPECT_TRUE(occupies(*scene.bodyB, {0, 0, 5}));
}

TEST(WeldRequests, RequestsTheSenderMayNotMakeOrThatNameNoGridTransformChangeNothing)
{
    struct Case {
        const char* what;
        std::uint64_t sender;
        WeldMatrix matrix;
        bool shapeGone;
        bool bLiftOfBob;
        const char* log;
    };
    WeldMatrix halfCell = WeldMatrix::offset(0, 0, 4.5f);
    WeldMatrix mirror = WeldMatrix::offset(0, 0, 5);
    mirror.m[0] = -1;  // x turned around alone: a reflection
    WeldMatrix skew = WeldMatrix::offset(0, 0, 5);
    skew.m[1] = 1;  // x goes to (1, 1, 0)
    WeldMatrix projective = WeldMatrix::offset(0, 0, 5);
    projective.m[3] = 1;
    WeldMatrix nan = WeldMatrix::offset(0, 0, 5);
    nan.m[13] = std::numeric_limits<float>::quiet_NaN();
    WeldMatrix far = WeldMatrix::offset(0, 0, 1e9f);
    const std::vector<Case> cases = {
        {"half a cell", kAlice, halfCell, false, false, "no grid transform"},
        {"a mirror", kAlice, mirror, false, false, "no grid transform"},
        {"not a permutation", kAlice, skew, false, false, "no grid transform"},
        {"a last column", kAlice, projective, false, false, "no grid transform"},
        {"not a number", kAlice, nan, false, false, "no grid transform"},
        {"beyond the world", kAlice, far, false, false, "no grid transform"},
        {"out of reach", kFar, WeldMatrix::offset(0, 0, 5), false, false, "out of reach"},
        {"no character", kStranger, WeldMatrix::offset(0, 0, 5), false, false, "no character"},
        {"a shape that is gone", kAlice, WeldMatrix::offset(0, 0, 5), true, false, "child shape is gone"},
        {"onto another player's lift", kAlice, WeldMatrix::offset(0, 0, 5), false, true, "another player's lift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeldScene scene;
        if (c.bLiftOfBob) scene.w.s.registry->createLift(kBob, btVector3(0, 0, 0), 0)->addBody(scene.bodyB);
        scene.w.frame();
        const std::uint32_t shapeA = c.shapeGone ? 4711u : scene.shapeA();
        EXPECT_FALSE(scene.w.requests->handleWeldShapes(shapeA, scene.shapeB(), c.matrix.m, c.sender));
        EXPECT_TRUE(scene.w.s.log.contains(c.log)) << scene.w.s.log.dump();
        EXPECT_FALSE(scene.bodyA->wantsDestruction());
        EXPECT_EQ(scene.w.cellsOf(*scene.bodyB), 1);
    }
    // Overlapping B's block, or not touching it at all, is the weld's own refusal.
    for (const float z : {4.0f, 9.0f}) {
        WeldScene scene;
        scene.w.frame();
        EXPECT_FALSE(scene.w.requests->handleWeldShapes(scene.shapeA(), scene.shapeB(), WeldMatrix::offset(0, 0, z).m,
                                                        kAlice));
        EXPECT_EQ(scene.w.cellsOf(*scene.bodyB), 1);
    }
}

TEST(WeldRequests, AQuarterTurnIsAccepted)
{
    // x to y, y to -x, z stays: creation A turns about z and still lands on B's top face.
    WeldMatrix turn = WeldMatrix::offset(1, 0, 5);
    turn.m[0] = 0, turn.m[1] = 1, turn.m[4] = -1, turn.m[5] = 0;
    IntTransform t;
    ASSERT_TRUE(ClientCommunication::gridTransformFromMatrix(turn.m, t));
    EXPECT_EQ(t.transformPoint({1, 0, 0}), Vec3i(1, 1, 5));
    EXPECT_EQ(t.transformPoint({0, 1, 0}), Vec3i(0, 0, 5));
    WeldScene scene;
    scene.w.frame();
    ASSERT_TRUE(scene.w.requests->handleWeldShapes(scene.shapeA(), scene.shapeB(), turn.m, kAlice));
    // Offset alone, (0, 0, 0) would go to (1, 0, 5) and meet B's block only along an edge; turned,
    // it lands on B's top face.
    EXPECT_TRUE(occupies(*scene.bodyB, {0, 0, 5}));
    EXPECT_EQ(scene.w.cellsOf(*scene.bodyB), 2);
}

TEST(HeldItemRequests, OnlyTheOwnersCharacterTakesTheItem)
{
    RequestWorld w;
    const auto alice = w.senders[kAlice].character;
    HeldItemRequest request;
    request.characterId = static_cast<std::uint32_t>(alice->getId());
    request.item = kButton;
    request.instanceId = 12;
    EXPECT_FALSE(w.requests->handleSetHeldItem(request, kBob));
    EXPECT_TRUE(w.s.log.contains("belongs to user"));
    EXPECT_EQ(alice->getEquippedTool().uuid, Uuid());

    // Only what the sender holds: no tool 12 is Alice's, and the button is not in her hotbar yet.
    w.s.log.clear();
    EXPECT_FALSE(w.requests->handleSetHeldItem(request, kAlice));
    request.instanceId = -1;
    EXPECT_FALSE(w.requests->handleSetHeldItem(request, kAlice));
    EXPECT_EQ(w.s.log.count("refused: the player does not have item"), 2);
    EXPECT_EQ(alice->getEquippedTool().uuid, Uuid());

    w.containers.getContainer(w.senders[kAlice].hotbarId)->setItem(3, {kButton, -1, 0}, 1);
    EXPECT_TRUE(w.requests->handleSetHeldItem(request, kAlice));
    EXPECT_EQ(alice->getEquippedTool().uuid, kButton);
    EXPECT_EQ(alice->getEquippedTool().toolId, 0xFFFFFFFFu);

    request.characterId = 4711;
    EXPECT_FALSE(w.requests->handleSetHeldItem(request, kAlice));
}

TEST(CharacterEventRequests, OnlyTheSendersOwnCharacterMayBeNamed)
{
    RequestWorld w;
    const std::int32_t alice = w.senders[kAlice].character->getId();
    const std::int32_t bob = w.senders[kBob].character->getId();
    EXPECT_TRUE(w.requests->ownsCharacter(kAlice, alice));
    EXPECT_FALSE(w.requests->ownsCharacter(kAlice, bob));
    EXPECT_FALSE(w.requests->ownsCharacter(kAlice, 4711));
    w.senders[kAlice].character->destroy();
    EXPECT_FALSE(w.requests->ownsCharacter(kAlice, alice));
}

}  // namespace
