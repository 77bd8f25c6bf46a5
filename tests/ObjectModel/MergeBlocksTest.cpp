// Blocks placed next to equal blocks grow into one box.
#include "BodyTestSupport.h"

using namespace bodytest;

namespace {

// Merges the new block the way the registry attaches one, and returns the blocks merged away.
std::list<std::shared_ptr<ChildShape>> place(const std::shared_ptr<RigidBody>& body, const std::shared_ptr<ChildShape>& shape)
{
    // Merging runs before addShape, so the new block has grown to its final extent when the body
    // takes it in. The absorbed blocks have left the body by then and are handed back to the
    // caller.
    std::list<std::shared_ptr<ChildShape>> removed;
    body->mergeAdjacentBlocks(removed, shape);
    body->addShape(shape);
    return removed;
}

struct Extent {
    Vec3i position;
    Vec3i size;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// Sorted by position, because merging changes the order of the shapes in the body and the
// comparison should not depend on it.
std::vector<Extent> extents(const RigidBody& body)
{
    std::vector<Extent> out;
    for (const auto& s : body.getShapes()) out.push_back({s->getPosition(), s->getCellBox().size});
    std::sort(out.begin(), out.end(), [](const Extent& a, const Extent& b) { return a.position < b.position; });
    return out;
}

TEST(MergeBlocks, EqualNeighboursMergeAndOthersDoNot)
{
    struct Case {
        const char* name;
        std::vector<Extent> existing;
        Extent placed;
        std::uint32_t placedColor;
        bool otherKind;
        std::size_t mergedAway;
        std::vector<Extent> result;
    };
    // Two blocks merge when their touching faces match, so that the union is again a box. The slab
    // has 2 by 3 faces on both sides and grows to 1 + 2 = 3 along z; a unit block on the side of a
    // 2-long one would leave an L shape. In "between two" the new block absorbs both neighbours,
    // which gives a length of 3 and two removed blocks.
    const std::vector<Case> cases = {
        {"equal neighbour", {{{0, 0, 0}, {1, 1, 1}}}, {{1, 0, 0}, {1, 1, 1}}, 0, false, 1, {{{0, 0, 0}, {2, 1, 1}}}},
        {"below the existing one", {{{1, 0, 0}, {1, 1, 1}}}, {{0, 0, 0}, {1, 1, 1}}, 0, false, 1, {{{0, 0, 0}, {2, 1, 1}}}},
        {"other colour", {{{0, 0, 0}, {1, 1, 1}}}, {{1, 0, 0}, {1, 1, 1}}, 7, false, 0,
         {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 1, 1}}}},
        {"other kind", {{{0, 0, 0}, {1, 1, 1}}}, {{1, 0, 0}, {1, 1, 1}}, 0, true, 0,
         {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 1, 1}}}},
        {"faces of different size", {{{0, 0, 0}, {2, 1, 1}}}, {{0, 1, 0}, {1, 1, 1}}, 0, false, 0,
         {{{0, 0, 0}, {2, 1, 1}}, {{0, 1, 0}, {1, 1, 1}}}},
        {"between two", {{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {1, 1, 1}}}, {{1, 0, 0}, {1, 1, 1}}, 0, false, 2,
         {{{0, 0, 0}, {3, 1, 1}}}},
        {"stacked slab", {{{0, 0, 0}, {2, 3, 1}}}, {{0, 0, 1}, {2, 3, 2}}, 0, false, 1, {{{0, 0, 0}, {2, 3, 3}}}},
    };
    for (const Case& c : cases) {
        BodyWorld w;
        auto body = w.registry.make<StaticBody>();
        for (const Extent& e : c.existing) body->addShape(w.block(e.position, e.size));
        auto shape = w.block(c.placed.position, c.placed.size, c.placedColor, c.otherKind ? &w.otherBlockUuid : nullptr);
        const auto removed = place(body, shape);
        EXPECT_EQ(removed.size(), c.mergedAway) << c.name;
        EXPECT_EQ(extents(*body), c.result) << c.name;
        for (const auto& s : removed) EXPECT_EQ(s->getParentBody(), nullptr) << c.name;
    }
}

TEST(MergeBlocks, ARowPlacedInOrderEndsAsOneBlockWithTheMassOfAll)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    std::size_t destroyed = 0;
    // The first block finds no neighbour, the second absorbs one, and the third absorbs the row of
    // two as a single block, which makes two in total.
    for (int x = 0; x < 3; ++x) destroyed += place(body, w.block({x, 0, 0})).size();
    EXPECT_EQ(destroyed, 2u);
    ASSERT_EQ(body->getShapeCount(), 1);
    const Shape& merged = *body->getShape(0)->getShape();
    EXPECT_EQ(merged.getCellBox(), (CellBox{{3, 1, 1}, CellFace::All}));
    // A cell is 0.25 on a side, so its volume is 0.015625. Three cells at density 500 give
    // 23.4375.
    EXPECT_FLOAT_EQ(merged.getMass(), 3 * 0.015625f * 500.0f);
    // The body's mass must follow the merge: the absorbed blocks no longer count, and the grown
    // one counts in full.
    EXPECT_FLOAT_EQ(body->getMass(), merged.getMass());
    EXPECT_FLOAT_EQ(merged.getHalfExtents().x, 3 * 0.125f);
}

TEST(MergeBlocks, ARotatedBlockMergesWithIdentityAxes)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    body->addShape(w.block({0, 0, 0}, {1, 1, 2}));
    // Size (2, 1, 1) turned so that its length runs along -z from z = 4: it covers z 2..4.
    auto turned = w.block({0, 0, 4}, {2, 1, 1}, 0, nullptr, {1, 0, 0}, {0, 0, -1});
    ASSERT_EQ(place(body, turned).size(), 1u);
    // The survivor drops its rotation and is described again from its low corner, so its size
    // reads directly along the grid: z 0..2 and 2..4 become a length of 4.
    EXPECT_EQ(turned->getZAxis(), Vec3i(0, 0, 1));
    EXPECT_EQ(turned->getXAxis(), Vec3i(1, 0, 0));
    EXPECT_EQ(extents(*body), (std::vector<Extent>{{{0, 0, 0}, {1, 1, 4}}}));
}

TEST(MergeBlocks, JointsStayInPlaceWhileTheBlockGrowsTwice)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    auto wheelBody = w.registry.make<DynamicBody>();
    auto hosting = w.block({2, 0, 0});
    body->addShape(hosting);
    body->addShape(w.block({0, 0, 0}));
    auto wheel = w.block({2, 0, 2});
    wheelBody->addShape(wheel);
    // The joint sits in the cell just above the hosting block, at a place the later merges must
    // not shift.
    auto joint = w.joint(hosting, wheel, {2, 0, 1});
    // The new block first takes the hosting block (and its joint), then grows down to x = 0.
    ASSERT_EQ(place(body, w.block({1, 0, 0})).size(), 2u);
    ASSERT_EQ(body->getShapeCount(), 1);
    auto grown = body->getShape(0);
    EXPECT_EQ(extents(*body), (std::vector<Extent>{{{0, 0, 0}, {3, 1, 1}}}));
    // The joint is moved to the surviving block, not copied: its link names the grown block, and
    // the absorbed one is left with none.
    EXPECT_EQ(joint->a, grown);
    // The block's own position goes from x = 2 down to x = 0 in the process, so a joint placed
    // relative to its shape without correction would have moved along with it.
    EXPECT_EQ(joint->placement.position, Vec3i(2, 0, 1));
    EXPECT_EQ(grown->getJointsAt({2, 0, 1}).size(), 1u);
    EXPECT_EQ(hosting->getJointCount(), 0u);
}

TEST(MergeBlocks, PartsNeverMerge)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    body->addShape(w.block({0, 0, 0}));
    std::list<std::shared_ptr<ChildShape>> removed;
    // The part touches the block at x = 0, so it is the kind of shape, not the distance, that
    // prevents the merge.
    auto part = w.part({1, 0, 0});
    EXPECT_FALSE(body->mergeAdjacentBlocks(removed, part));
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(part->getPosition(), Vec3i(1, 0, 0));
}

}  // namespace
