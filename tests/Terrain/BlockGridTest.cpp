// The body block grid's probe of a box against a destruction level, the shape database's own
// test of one shape, the box type, and ghost copies of bodies.
#include "ObjectModel/RegistryTestSupport.h"
#include "ObjectModel/ShapeTestSupport.h"
#include "support/TestSupport.h"

#include "VorlixCommon/ObjectModel/Bodies/Aabb.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostCopy.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/World/ShapeGridData.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace {

using namespace registrytest;
using shapetest::json;
using shapetest::uuid;

// A chunk's cells as one whole-chunk array, as the mesher reads them.
std::vector<std::uint32_t> wholeChunk(const ShapeGridData& grid, std::uint32_t chunk)
{
    // The pointer denseCells returns may lead into scratch, which dies when this function returns,
    // so the cells are copied into the returned vector.
    std::vector<std::uint32_t> scratch(ShapeGridData::kChunkCells);
    const std::uint32_t* cells = grid.denseCells(chunk, scratch.data());
    return {cells, cells + ShapeGridData::kChunkCells};
}

// The value at a position of the grid, read across the seam from the chunk of home through its
// neighbour links as the mesher reads it.
std::uint32_t readAcross(const ShapeGridData& grid, std::uint32_t home, std::int32_t x, std::int32_t y, std::int32_t z)
{
    // Seven chunk-sized slots: home unpacks into slot 0 and neighbour k into slot k + 1. With one
    // shared buffer a later denseCells call could overwrite cells that cellAt still has to read.
    std::vector<std::uint32_t> scratch(7 * ShapeGridData::kChunkCells);
    ShapeGridData::Neighbours neighbours{};
    for (int k = 0; k < 6; ++k) {
        // A negative link means there is no chunk on that side; its entry then keeps the null it
        // got from the value initialisation.
        const std::int32_t next = grid.chunkNeighbour(home, k);
        if (next >= 0) neighbours[k] = grid.denseCells(next, scratch.data() + (k + 1) * ShapeGridData::kChunkCells);
    }
    // The position is local to home and may lie one step outside it: x = -1 is the last column of
    // the chunk before it, x = 16 the first column of the next one.
    return ShapeGridData::cellAt(grid.denseCells(home, scratch.data()), neighbours, x, y, z);
}

const char* const kSturdy = "61000000-0000-4000-8000-000000000000";  // qualityLevel 0: nothing destroys it
const char* const kWeak = "61000000-0000-4000-8000-000000000001";    // qualityLevel 1
const char* const kPlain = "61000000-0000-4000-8000-000000000003";   // no qualityLevel: 3
const char* const kOdd = "61000000-0000-4000-8000-00000000000f";     // qualityLevel -2
const char* const kUnknown = "61000000-0000-4000-8000-0000000000ff";

// Loads four block types with different quality levels. kUnknown is not in the list, so the tests
// can use it as a uuid the database lacks.
class ShapeLevels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a half-filled database.
        ASSERT_TRUE(shapes.parseBlockList(json(std::string(R"({"blockList":[)") +                          //
                                               R"({"uuid":")" + kSturdy + R"(","tiling":1,"qualityLevel":0},)" +  //
                                               R"({"uuid":")" + kWeak + R"(","tiling":1,"qualityLevel":1},)" +    //
                                               R"({"uuid":")" + kPlain + R"(","tiling":1},)" +                    //
                                               R"({"uuid":")" + kOdd + R"(","tiling":1,"qualityLevel":-2}]})"),
                                          0))
            << shapes.getLastError();
    }
    ShapeManager shapes;
};

// A block falls when its quality level is not zero and the level asked for is at least as high.
// kPlain counts as 3, so level 2 leaves it and level 3 destroys it; kOdd at -2 survives -3 but not
// -2. An unknown uuid is never reported destructible.
TEST_F(ShapeLevels, AShapeIsDestroyedFromItsQualityLevelOnUnlessThatIsZero)
{
    struct Case {
        const char* uuid;
        std::int32_t level;
        bool destructible;
    };
    const std::vector<Case> cases = {
        {kSturdy, 0, false}, {kSturdy, 1, false}, {kSturdy, 100, false}, {kSturdy, -5, false},
        {kWeak, 0, false},   {kWeak, 1, true},    {kWeak, 2, true},      {kPlain, 1, false},
        {kPlain, 2, false},  {kPlain, 3, true},   {kPlain, 9, true},     {kOdd, -3, false},
        {kOdd, -2, true},    {kOdd, 0, true},     {kUnknown, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(shapes.isDestructibleAtLevel(uuid(c.uuid), c.level), c.destructible) << c.uuid << " at " << c.level;
}

// probeBox answers true as soon as one block in the box would survive the level. Neither addBlock
// nor probeBox is passed the ShapeManager, yet the expected answers depend on the levels loaded by
// the fixture, so these cases need it.
TEST_F(ShapeLevels, AProbeFindsAnyBlockTheLevelDoesNotDestroy)
{
    struct Block {
        const char* uuid;
        Vec3i at;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        Vec3i min, max;
        std::int32_t level;
        bool result;
    };
    // The box's upper corner is exclusive: a sturdy block at x = 4 is not found with max.x = 4.
    // The two mixed cases place the surviving block first and last, so a probe that judged by just
    // one of them would fail. The unknown type gives false although isDestructibleAtLevel also
    // says false for it, so the probe is not simply the negation of that test.
    const std::vector<Case> cases = {
        {"empty box", {}, {0, 0, 0}, {4, 4, 4}, 1, false},
        {"weak block at its level", {{kWeak, {1, 1, 1}}}, {0, 0, 0}, {4, 4, 4}, 1, false},
        {"weak block below its level", {{kWeak, {1, 1, 1}}}, {0, 0, 0}, {4, 4, 4}, 0, true},
        {"sturdy block", {{kSturdy, {1, 1, 1}}}, {0, 0, 0}, {4, 4, 4}, 5, true},
        {"sturdy first, weak last", {{kSturdy, {0, 0, 0}}, {kWeak, {3, 3, 3}}}, {0, 0, 0}, {4, 4, 4}, 1, true},
        {"weak first, sturdy last", {{kWeak, {0, 0, 0}}, {kSturdy, {3, 3, 3}}}, {0, 0, 0}, {4, 4, 4}, 1, true},
        {"sturdy block outside the box", {{kSturdy, {4, 0, 0}}, {kWeak, {1, 0, 0}}}, {0, 0, 0}, {4, 4, 4}, 1, false},
        {"across a chunk border", {{kPlain, {15, 0, 0}}, {kSturdy, {16, 0, 0}}}, {14, 0, 0}, {18, 1, 1}, 3, true},
        {"unknown block type reads as empty", {{kUnknown, {1, 1, 1}}}, {0, 0, 0}, {4, 4, 4}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeGridData grid;
        for (const Block& block : c.blocks) grid.addBlock(uuid(block.uuid), block.at, {1, 1, 1}, 0xFFFFFF);
        const std::uint32_t before = grid.count();
        // addBlock leaves chunks dirty too. Clearing the flags here means that a flag found set
        // afterwards comes from the probe.
        for (std::uint32_t i = 0; i < grid.count(); ++i) grid.setChunkDirty(i, 0);
        EXPECT_EQ(grid.probeBox(c.min, c.max, c.level), c.result);
        EXPECT_EQ(grid.count(), before) << "a probe creates no chunk";
        for (std::uint32_t i = 0; i < grid.count(); ++i) {
            // Shifting right by 4 divides by 16 and rounds down, after widening the box by one
            // cell on both sides. For 0 to 4 this gives chunks -1 to 0; for 14 to 18 it gives 13
            // >> 4 = 0 to 19 >> 4 = 1.
            const Vec3i& key = grid.chunkKey(i);
            const bool inRange = key.x >= (c.min.x - 1) >> 4 && key.x <= (c.max.x + 1) >> 4;
            // The y and z limits can be fixed at -1 and 0 because the boxes in the table start at
            // 0 and end at 4 or less on these axes. The probe marks the chunks it covers as dirty
            // even though it leaves their cells alone.
            if (inRange && key.y >= -1 && key.y <= 0 && key.z >= -1 && key.z <= 0) EXPECT_EQ(grid.chunkDirty(i), 1) << i;
        }
        // Probing changes no cell.
        ShapeGridData copy;
        // The same blocks in the same order give the second grid the same chunk numbering, so
        // index i can be compared directly between the two.
        for (const Block& block : c.blocks) copy.addBlock(uuid(block.uuid), block.at, {1, 1, 1}, 0xFFFFFF);
        for (std::uint32_t i = 0; i < grid.count(); ++i) EXPECT_EQ(wholeChunk(grid, i), wholeChunk(copy, i)) << i;
    }
}

// A block's margin chunks hold no cells of their own until a block is written into one; they
// read empty meanwhile, and once one is written its neighbours read its cells across the seam.
TEST(BlockGrid, MarginChunksReadEmptyUntilABlockIsWrittenIntoThem)
{
    // A block in the corner cell touches the lower border on three axes, so its margin reaches
    // chunks -1 and 0 on each of them: 2 * 2 * 2 = 8 chunks.
    ShapeGridData grid;
    grid.addBlock(uuid(kPlain), {0, 0, 0}, {1, 1, 1}, 0x11);
    ASSERT_EQ(grid.count(), 8u);
    const auto chunkOf = [&](const Vec3i& key) { return static_cast<std::uint32_t>(grid.findChunk(key)); };
    for (std::uint32_t i = 0; i < grid.count(); ++i) {
        const bool home = grid.chunkKey(i) == Vec3i(0, 0, 0);
        EXPECT_EQ(grid.chunkHoldsCells(i), home) << i;
        EXPECT_EQ(grid.chunkDirty(i), 1) << i;
        std::uint32_t filled = 0;
        for (std::uint32_t c : wholeChunk(grid, i)) filled += c != 0;
        EXPECT_EQ(filled, home ? 1u : 0u) << i;
    }
    // Emptying cells of a chunk without any keeps it so.
    grid.clearBox({-3, -3, -3}, {-1, -1, -1});
    // The cleared box covers cells -3 and -2 on each axis, which are local 13 and 14 of this
    // chunk. Clearing must not allocate storage just to write zeros into it.
    EXPECT_FALSE(grid.chunkHoldsCells(chunkOf({-1, -1, -1})));

    const std::uint32_t home = chunkOf({0, 0, 0});
    const std::uint32_t west = chunkOf({-1, 0, 0});
    // Grid x = -1 lies in the chunk starting at -16, so its local x is -1 + 16 = 15.
    grid.addBlock(uuid(kPlain), {-1, 0, 0}, {1, 1, 1}, 0x22);
    EXPECT_TRUE(grid.chunkHoldsCells(west));
    EXPECT_EQ(grid.cell(west, 15, 0, 0), 0x22u);
    // The same seam is read from both sides: home looks at x = -1 and finds the new block, west
    // looks at x = 16 and finds the first block at grid x = 0.
    EXPECT_EQ(readAcross(grid, home, -1, 0, 0), 0x22u);
    EXPECT_EQ(readAcross(grid, west, 16, 0, 0), 0x11u);
    // With the exclusive upper corner this box holds just the cell (-1, 0, 0).
    grid.clearBox({-1, 0, 0}, {0, 1, 1});
    EXPECT_EQ(readAcross(grid, home, -1, 0, 0), 0u);
}

// A chunk holds the box of the cells written into it and grows over blocks that land outside:
// every block keeps its cells through each move, cleared cells stay empty, the box is the union
// of what was written (the whole chunk past half of it), and reads across the seam see the cells.
TEST(BlockGrid, AChunkGrowsOverItsBlocksAndKeepsEveryCell)
{
    // One write or clear, applied to the grid left by the steps before it, so the order of the
    // table matters. low is inclusive and high exclusive, both local to the home chunk.
    struct Step {
        const char* name;
        Vec3i at, size;
        std::uint32_t colour;  // 0: the box is cleared
        Vec3i low, high;       // the home chunk's box afterwards
    };
    // The second step leaves a gap at z = 8 that the box covers but that must read empty. The row
    // spans x = 14 to 17: the home chunk takes 14 and 15, so its box ends at 16, and the next
    // chunk takes the other two. The clearing steps show that the box neither shrinks when cells
    // inside it are emptied nor grows when the cleared cells lie outside.
    const std::vector<Step> steps = {
        {"one block", {5, 6, 7}, {1, 1, 1}, 0x01, {5, 6, 7}, {6, 7, 8}},
        {"above it", {5, 6, 9}, {1, 1, 1}, 0x02, {5, 6, 7}, {6, 7, 10}},
        {"below on every axis", {2, 3, 4}, {1, 1, 1}, 0x03, {2, 3, 4}, {6, 7, 10}},
        {"a row reaching out of the chunk", {14, 6, 7}, {4, 1, 1}, 0x04, {2, 3, 4}, {16, 7, 10}},
        {"cleared inside the box", {5, 6, 7}, {1, 1, 4}, 0, {2, 3, 4}, {16, 7, 10}},
        {"cleared outside the box", {0, 15, 0}, {1, 1, 1}, 0, {2, 3, 4}, {16, 7, 10}},
        {"over half the chunk", {0, 0, 0}, {1, 16, 16}, 0x05, {0, 0, 0}, {16, 16, 16}},
        {"the whole chunk stays", {9, 9, 9}, {1, 1, 1}, 0x06, {0, 0, 0}, {16, 16, 16}},
    };
    ShapeGridData grid;
    // An independent model of the grid, keyed by grid position. Cleared cells stay in it with
    // value 0, and a missing key means the cell was never written.
    std::map<std::tuple<int, int, int>, std::uint32_t> expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.colour != 0) {
            grid.addBlock(uuid(kPlain), step.at, step.size, step.colour);
        } else {
            grid.clearBox(step.at, step.at + step.size);
        }
        for (int x = step.at.x; x < step.at.x + step.size.x; ++x)
            for (int y = step.at.y; y < step.at.y + step.size.y; ++y)
                for (int z = step.at.z; z < step.at.z + step.size.z; ++z) expected[{x, y, z}] = step.colour;
        // The first step already writes into chunk (0, 0, 0), so the lookup finds it at every
        // step.
        const std::uint32_t home = static_cast<std::uint32_t>(grid.findChunk({0, 0, 0}));
        EXPECT_EQ(grid.chunkCellBox(home).low, step.low);
        EXPECT_EQ(grid.chunkCellBox(home).high, step.high);
        // Every cell of every chunk, whole as the mesher copies it and one by one.
        for (std::uint32_t i = 0; i < grid.count(); ++i) {
            const Vec3i& key = grid.chunkKey(i);
            const std::vector<std::uint32_t> whole = wholeChunk(grid, i);
            for (int x = 0; x < 16; ++x)
                for (int y = 0; y < 16; ++y)
                    for (int z = 0; z < 16; ++z) {
                        // Chunk key times 16 plus the local position gives the grid position: key
                        // -1 with local 15 is -1, key 1 with local 0 is 16.
                        const auto found = expected.find({key.x * 16 + x, key.y * 16 + y, key.z * 16 + z});
                        const std::uint32_t value = found == expected.end() ? 0u : found->second;
                        // ASSERT stops at the first wrong cell; with 4096 cells per chunk, EXPECT
                        // could flood the output.
                        ASSERT_EQ(grid.cell(i, x, y, z), value) << key.x << " " << key.y << " " << key.z << ": " << x << " " << y << " " << z;
                        ASSERT_EQ(whole[ShapeGridData::cellIndex(x, y, z)], value) << x << " " << y << " " << z;
                    }
        }
        // The fourth step writes this cell, just past the home chunk's end. Until then the read
        // across the seam has to give 0, and from then on 0x04.
        const auto beyond = expected.find({16, 6, 7});
        EXPECT_EQ(readAcross(grid, home, 16, 6, 7), beyond == expected.end() ? 0u : beyond->second);
    }
}

// The state decides whether the corners count: extending an empty box drops its old corners, and
// extending an infinite one changes nothing.
TEST(BoxType, ExtendAndEqualityFollowTheState)
{
    const Aabb empty{};
    const Aabb infinite{{1, 2, 3}, {4, 5, 6}, Aabb::Infinite};
    Aabb box = empty;
    // If the zero corners of the empty box were kept, min would come out as (0, 0, 0) instead of
    // the point itself.
    box.extend({1, 2, 3});
    EXPECT_EQ(box.state, Aabb::Finite);
    EXPECT_EQ(box.min, btVector3(1, 2, 3));
    EXPECT_EQ(box.max, btVector3(1, 2, 3));
    box.extend({-1, 5, 3});
    EXPECT_EQ(box.min, btVector3(-1, 2, 3));
    EXPECT_EQ(box.max, btVector3(1, 5, 3));
    Aabb all = infinite;
    all.extend({100, 100, 100});
    EXPECT_EQ(all.state, Aabb::Infinite);
    EXPECT_EQ(all.max, btVector3(4, 5, 6));

    struct Case {
        const char* name;
        Aabb a, b;
        bool equal;
    };
    // Corners are compared only when both boxes are finite. The comparison has no tolerance:
    // adding 1e-6 to the z of 3 changes the stored float, and that alone makes the boxes unequal.
    const std::vector<Case> cases = {
        {"empty boxes whatever their corners", Aabb{{1, 1, 1}, {2, 2, 2}, Aabb::Empty}, Aabb::NullAabb, true},
        {"infinite boxes whatever their corners", infinite, Aabb{{}, {}, Aabb::Infinite}, true},
        {"finite and empty", Aabb{{0, 0, 0}, {0, 0, 0}, Aabb::Finite}, Aabb::NullAabb, false},
        {"finite, equal corners", box, box, true},
        {"finite, one corner apart", box, Aabb{box.min, box.max + btVector3(0, 0, 1e-6f), Aabb::Finite}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST(GhostCopy, AGhostTakesEveryShapeLastFirstAndTheBodyStays)
{
    ServerSession s(false);
    auto body = s.staticBody(at(1, 2, 3), {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    // The list is copied by value before the ghost is made, because the body's own list is empty
    // afterwards.
    const std::vector<std::shared_ptr<ChildShape>> shapes = body->getShapes();
    ASSERT_EQ(shapes.size(), 3u);
    const btTransform where = at(10, 0, 0);
    auto ghost = createGhostCopy(body, where);
    ASSERT_NE(ghost, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<GhostBody>(ghost), nullptr);
    EXPECT_EQ(ghost->getWorldId(), body->getWorldId());
    EXPECT_TRUE(s.registry->getBodyMap().find(ghost->getId()).found());
    EXPECT_EQ(body->getShapeCount(), 0);
    // Losing its last shape this way does not schedule the body for destruction; it stays as an
    // empty body.
    EXPECT_FALSE(body->wantsDestruction());
    ASSERT_EQ(ghost->getShapes().size(), 3u);
    EXPECT_EQ(ghost->getShapes()[0], shapes[2]);
    EXPECT_EQ(ghost->getShapes()[2], shapes[0]);
}

// A refused source gives a null pointer and keeps its shapes, so a caller has to check the result
// before using it.
TEST(GhostCopy, GhostsAndBodiesBeingDestroyedAreNotCopied)
{
    ServerSession s(false);
    auto ghost = s.registry->createGhostBody(at(0, 0, 0), 0);
    s.registry->attachShapeToBody(s.block({0, 0, 0}), ghost, true);
    EXPECT_EQ(createGhostCopy(ghost, at(0, 0, 0)), nullptr);
    EXPECT_EQ(ghost->getShapeCount(), 1);

    auto leaving = s.staticBody(at(0, 0, 0), {{0, 0, 0}});
    // destroy() marks the body but leaves its shape attached, so the refusal that follows is due
    // to the mark and not to a lack of shapes.
    leaving->destroy();
    ASSERT_TRUE(leaving->wantsDestruction());
    // Counted after destroy(), so a difference later can only come from createGhostCopy.
    const std::size_t bodies = s.registry->getBodyMap().count();
    EXPECT_EQ(createGhostCopy(leaving, at(0, 0, 0)), nullptr);
    EXPECT_EQ(leaving->getShapeCount(), 1);
    EXPECT_EQ(s.registry->getBodyMap().count(), bodies) << "no ghost was made";
}

}  // namespace
