// Static structures merged into the body built on, and the checks on merges a client asks for.
#include "BodyTestSupport.h"

using namespace bodytest;

namespace {

// Places a body at an offset without any rotation, so the expected cells and origins below can be
// worked out axis by axis.
btTransform at(float x, float y = 0, float z = 0)
{
    return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z));
}

// One cell is 0.25 long, as the -2.0 row shows with its -8 cells. 0.26 is 1.04 cells and gives 1,
// while 0.124 is 0.496 cells and gives 0. 0.125 and -0.125 are exact in binary, so both are true
// ties of half a cell, and they must go to 1 and -1 rather than both upwards or both to 0.
TEST(MergeBodies, GridOffsetRoundsHalfAwayFromZero)
{
    BodyWorld w;
    auto target = w.registry.make<StaticBody>();
    struct Case {
        float x;
        std::int32_t cells;
    };
    for (const Case& c : {Case{0.26f, 1}, Case{-0.125f, -1}, Case{0.124f, 0}, Case{0.125f, 1}, Case{-2.0f, -8}}) {
        auto source = w.registry.make<StaticBody>(1, at(c.x));
        EXPECT_EQ(target->gridOffsetOf(*source), Vec3i(c.cells, 0, 0)) << c.x;
    }
}

TEST(MergeBodies, SourceShapesMoveOntoTheTargetGridAndTheSourceIsDestroyed)
{
    BodyWorld w;
    w.registry.lifts[2];
    auto target = w.registry.make<StaticBody>();
    target->addShape(w.block({0, 0, 0}));
    auto source = w.registry.make<StaticBody>(1, at(0.26f));
    auto moved = w.block({0, 0, 0});
    source->addShape(moved);
    w.registry.addBodyToLift(2, target);
    w.registry.addBodyToLift(2, source);

    ASSERT_TRUE(target->mergeBody(source));
    EXPECT_EQ(moved->getParentBody(), target);
    // The source stands 1.04 cells along x, which rounds to 1, so cell 0 becomes cell 1. The
    // remaining 0.01 is dropped: the block snaps to the target's grid.
    EXPECT_EQ(moved->getPosition(), Vec3i(1, 0, 0));
    EXPECT_TRUE(source->wantsDestruction());
    // The merged source must leave the lift's list, and the target must still be in it exactly
    // once.
    EXPECT_EQ(w.registry.lifts[2], (std::vector<std::int32_t>{target->getId()}));
}

TEST(MergeBodies, MergingABodyIntoItselfOrAnEmptyPointerIsRefused)
{
    BodyWorld w;
    auto target = w.registry.make<StaticBody>();
    target->addShape(w.block({0, 0, 0}));
    auto dynamic = w.registry.make<DynamicBody>();
    dynamic->addShape(w.block({1, 0, 0}));
    EXPECT_FALSE(target->mergeBody(target));  // used to move the last shape out and back in forever
    EXPECT_FALSE(target->mergeBody(nullptr));
    EXPECT_FALSE(target->mergeCreation(dynamic));
    // The counts show that a refused merge leaves the shapes where they were on both sides.
    EXPECT_EQ(target->getShapeCount(), 1);
    EXPECT_FALSE(target->wantsDestruction());
    EXPECT_EQ(dynamic->getShapeCount(), 1);
}

TEST(MergeBodies, JoinedBodiesOfAMergedCreationBecomeDynamicAndKeepTheirPlace)
{
    BodyWorld w;
    auto target = w.registry.make<StaticBody>();
    target->addShape(w.block({0, 0, 0}));
    auto source = w.registry.make<StaticBody>(1, at(0.25f));
    auto base = w.block({0, 0, 0});
    source->addShape(base);
    auto door = w.registry.make<StaticBody>(1, at(0.25f, 0, 1));
    auto panel = w.block({0, 0, 0});
    door->addShape(panel);
    // The joint is what ties the door to the source. The two bodies share no shapes, and
    // mergeCreation is handed the source alone.
    w.joint(base, panel, {0, 0, 1});

    ASSERT_TRUE(target->mergeCreation(source));
    EXPECT_EQ(base->getParentBody(), target);
    // The cast gives null if the panel has no such parent, so it is asserted before the pointer is
    // used.
    auto created = std::dynamic_pointer_cast<RigidBody>(panel->getParentBody());
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->isDynamic());
    // The panel stood at x = 0.25 + 0 * 0.25. It now has cell 1 in a body whose origin is at x =
    // 0, which is 0.25 again.
    EXPECT_EQ(panel->getPosition(), Vec3i(1, 0, 0));
    // One cell further on its grid, one cell back in its frame: the same place in the world.
    EXPECT_TRUE((created->getStoredTransform().getOrigin() - btVector3(0, 0, 1)).fuzzyZero());
    EXPECT_TRUE(source->wantsDestruction());
    EXPECT_TRUE(door->wantsDestruction());
}

TEST(MergeBodies, ClientMergeRequestsAreChecked)
{
    BodyWorld w;
    w.registry.lifts[3];
    // Bodies get the same default transform, so their cells can be compared directly: cells 0 and
    // 1 share a face, cells 0 and 5 do not.
    const auto makeStatic = [&](const Vec3i& cell, std::uint16_t world = 1) {
        auto body = w.registry.make<StaticBody>(world);
        body->addShape(w.block(cell));
        return body;
    };
    auto target = makeStatic({0, 0, 0});
    auto touching = makeStatic({1, 0, 0});
    auto apart = makeStatic({5, 0, 0});
    auto otherWorld = makeStatic({1, 0, 0}, 2);
    auto onLift = makeStatic({0, 1, 0});
    w.registry.addBodyToLift(3, onLift);
    auto dynamic = w.registry.make<DynamicBody>();
    dynamic->addShape(w.block({0, 0, 1}));
    const btVector3 near(0.5f, 0, 0);
    const btVector3 far(100, 0, 0);

    struct Case {
        const char* name;
        // Held as NetObj so that static bodies, a dynamic one and null pointers fit in one table.
        std::shared_ptr<NetObj> target;
        std::shared_ptr<NetObj> source;
        btVector3 sender;
        bool accepted;
    };
    // The first row is the accepted request and the others each spoil it in one respect. The
    // bodies from the other world, on the lift and the dynamic one all lie against the target's
    // block, so a missing contact cannot be what refuses them.
    const std::vector<Case> cases = {
        {"touching, in reach", target, touching, near, true},
        {"unknown target", nullptr, touching, near, false},
        {"unknown source", target, nullptr, near, false},
        {"same body twice", target, target, near, false},
        {"dynamic source", target, dynamic, near, false},
        {"other world", target, otherWorld, near, false},
        {"other lift", target, onLift, near, false},
        {"not touching", target, apart, near, false},
        {"out of reach", target, touching, far, false},
    };
    // With a reach of 8, the sender at 0.5 is close enough and the one at 100 is not.
    for (const Case& c : cases)
        EXPECT_EQ(StaticBody::acceptClientMerge(c.target, c.source, c.sender, 8.0f), c.accepted) << c.name;
    // The row's name is not passed to acceptClientMerge, so this text in the log has to come from
    // the check itself.
    EXPECT_TRUE(w.log.contains("same body twice"));
}

}  // namespace
