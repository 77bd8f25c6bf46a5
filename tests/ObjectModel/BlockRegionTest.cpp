/*
 * Cuts box-shaped regions out of blocks with removeBlockRegion and checks what remains: the
 * returned count, the pieces in order, and the part of the region that lay inside the block. The
 * pieces come back in a list, which describe turns into comparable position and size pairs while
 * testing axes and type. Other tests follow the material, a turned block and the joints through a
 * cut. The fixture unlinks the shapes recorded in its world after each test.
 */
#include <gtest/gtest.h>

#include "ChildShapeTestSupport.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"

using namespace testsupport;

namespace {

struct Piece {
    Vec3i position;
    Vec3i size;
    friend bool operator==(const Piece&, const Piece&) = default;
    friend std::ostream& operator<<(std::ostream& s, const Piece& p) { return s << p.position << p.size; }
};

// The EXPECT checks do not stop the test, so a turned piece is reported and still lands in the
// result. List order is kept because callers compare it with an ordered vector.
std::vector<Piece> describe(const std::list<std::shared_ptr<ChildShape>>& pieces)
{
    std::vector<Piece> out;
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece->getZAxis(), Vec3i(0, 0, 1));
        EXPECT_EQ(piece->getXAxis(), Vec3i(1, 0, 0));
        EXPECT_EQ(piece->getTypeId(), NetObjTypeId::BlockChildShape);
        out.push_back({piece->getPosition(), piece->getShape()->getCellBox().size});
    }
    return out;
}

class BlockRegionTest : public ::testing::Test {
protected:
    ChildShapeWorld world;
    ServerScope server;

    // Runs before the fixture's members are destroyed, so world still exists while its shapes are
    // unlinked.
    void TearDown() override
    {
        for (const auto& shape : world.links.created) unlink(shape);
    }
};

}  // namespace

TEST_F(BlockRegionTest, CutsLeaveUpToSixUnrotatedPiecesInAxisOrder)
{
    // hMin is inclusive and hMax exclusive, in the same cell coordinates as blockPos. inLow and
    // inHigh are that region clipped to the block: x 12 to 20 against a block from 10 to 14 gives
    // 12 to 14.
    struct Case {
        const char* name;
        Vec3i blockPos, blockSize, hMin, hMax;
        std::vector<Piece> pieces;
        Vec3i inLow, inHigh;
    };
    // Slabs come off along x first, then y, then z, low side before high, each spanning what the
    // earlier cuts left. A side that the region reaches or passes gives no piece.
    const std::vector<Case> cases = {
        {"one cell out of a bar", {0, 0, 0}, {4, 1, 1}, {1, 0, 0}, {2, 1, 1},
         {{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {2, 1, 1}}}, {1, 0, 0}, {2, 1, 1}},
        {"region covering the whole block", {0, 0, 0}, {2, 2, 2}, {-5, -5, -5}, {5, 5, 5}, {}, {0, 0, 0}, {2, 2, 2}},
        {"centre of a cube", {0, 0, 0}, {3, 3, 3}, {1, 1, 1}, {2, 2, 2},
         {{{0, 0, 0}, {1, 3, 3}}, {{2, 0, 0}, {1, 3, 3}},
          {{1, 0, 0}, {1, 1, 3}}, {{1, 2, 0}, {1, 1, 3}},
          {{1, 1, 0}, {1, 1, 1}}, {{1, 1, 2}, {1, 1, 1}}},
         {1, 1, 1}, {2, 2, 2}},
        {"region reaching past one end", {10, 0, 0}, {4, 2, 1}, {12, -1, -1}, {20, 1, 3},
         {{{10, 0, 0}, {2, 2, 1}}, {{12, 1, 0}, {2, 1, 1}}}, {12, 0, 0}, {14, 1, 1}},
    };
    for (const Case& c : cases) {
        auto block = world.makeBlock(c.blockPos, c.blockSize);
        std::list<std::shared_ptr<ChildShape>> pieces;
        Vec3i inLow, inHigh;
        const std::int32_t count = block->removeBlockRegion(c.hMin, c.hMax, pieces, inLow, inHigh);
        EXPECT_EQ(count, std::int32_t(c.pieces.size())) << c.name;
        EXPECT_EQ(describe(pieces), c.pieces) << c.name;
        EXPECT_EQ(inLow, c.inLow) << c.name;
        EXPECT_EQ(inHigh, c.inHigh) << c.name;
        // The block itself is left for the caller to replace.
        EXPECT_EQ(block->getShape()->getCellBox().size, c.blockSize) << c.name;

        // The clipped region plus the pieces must fill the block exactly: 1 + 9 + 9 + 3 + 3 + 1 +
        // 1 = 27 for the cube.
        std::int32_t cells = (inHigh - inLow).x * (inHigh - inLow).y * (inHigh - inLow).z;
        for (const Piece& p : describe(pieces)) cells += p.size.x * p.size.y * p.size.z;
        EXPECT_EQ(cells, c.blockSize.x * c.blockSize.y * c.blockSize.z) << c.name << ": cells lost or doubled";
    }
    EXPECT_TRUE(world.log.asserts.empty());
}

TEST_F(BlockRegionTest, PiecesKeepTheBlocksMaterial)
{
    auto block = world.makeBlock({0, 0, 0}, {2, 1, 1});
    block->getShape()->setColor(0xFF112233u);
    std::list<std::shared_ptr<ChildShape>> pieces;
    Vec3i inLow, inHigh;
    block->removeBlockRegion({0, 0, 0}, {1, 1, 1}, pieces, inLow, inHigh);
    ASSERT_EQ(pieces.size(), 1u);
    const auto& shape = static_cast<const BoxShape&>(*pieces.front()->getShape());
    EXPECT_EQ(shape.getUuid(), world.blockUuid);
    EXPECT_EQ(shape.getColor(), 0xFF112233u);
    EXPECT_EQ(shape.getDensity(), static_cast<const BoxShape&>(*block->getShape()).getDensity());
}

TEST_F(BlockRegionTest, RotatedBlockIsCutInTheCellsItOccupies)
{
    // Size (4, 1, 1) turned so that local x runs along -X (and local y along -Y): it covers
    // x in [-4, 0) and y in [-1, 0).
    auto shape = world.makeBlock({0, 0, 0}, {4, 1, 1})->getShape();
    auto block = std::make_shared<ChildShape>(Vec3i{0, 0, 0}, Vec3i{0, 0, 1}, Vec3i{-1, 0, 0}, shape, 5);
    block->setSelf(block);
    std::list<std::shared_ptr<ChildShape>> pieces;
    Vec3i inLow, inHigh;
    EXPECT_EQ(block->removeBlockRegion({-2, -1, 0}, {-1, 0, 1}, pieces, inLow, inHigh), 2);
    // The pieces run from low to high x in the outer grid, not along the block's own reversed x:
    // [-4, -2), then [-1, 0), with [-2, -1) cut out.
    EXPECT_EQ(describe(pieces), (std::vector<Piece>{{{-4, -1, 0}, {2, 1, 1}}, {{-1, -1, 0}, {1, 1, 1}}}));
    EXPECT_EQ(inLow, Vec3i(-2, -1, 0));
    EXPECT_EQ(inHigh, Vec3i(-1, 0, 1));
}

TEST_F(BlockRegionTest, JointsFollowThePieceOnTheirSideOfTheCut)
{
    auto body = std::make_shared<FakeBody>(5);
    auto block = world.makeBlock({0, 0, 0}, {3, 3, 1});
    block->onAttached(body, 0, 3);
    auto jointAt = [&](std::int32_t id, const Vec3i& pos) {
        auto joint = std::make_shared<FakeJoint>(id);
        joint->a = block;
        block->addJoint(pos, joint);
        return joint;
    };
    // Keys outside the block's y and z range still count by their x alone.
    auto lowX = jointAt(1, {0, 5, -3});
    auto highY = jointAt(2, {1, 2, 0});
    auto inside = jointAt(3, {1, 1, 0});

    std::list<std::shared_ptr<ChildShape>> pieces;
    Vec3i inLow, inHigh;
    // The region spans the full z, so just x and y give pieces: list[0] is x = 0, list[1] is x =
    // 2, and list[2] and list[3] are y = 0 and y = 2 within x = 1. The key (0, 5, -3) is beyond
    // the cut in y too, but x is decided first.
    ASSERT_EQ(block->removeBlockRegion({1, 1, 0}, {2, 2, 1}, pieces, inLow, inHigh), 4);
    const std::vector<std::shared_ptr<ChildShape>> list(pieces.begin(), pieces.end());
    EXPECT_EQ(lowX->a, list[0]);
    EXPECT_EQ(list[0]->getJointsAt({0, 5, -3}).size(), 1u);
    EXPECT_EQ(highY->a, list[3]);
    EXPECT_EQ(list[3]->getJointsAt({1, 2, 0}).size(), 1u);
    // A joint inside the region stays with the block, which the caller detaches.
    EXPECT_EQ(inside->a, block);
    EXPECT_EQ(block->getJointCount(), 1u);
    unlink(block);
}
