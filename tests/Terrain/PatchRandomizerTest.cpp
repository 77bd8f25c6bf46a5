/*
 * Pins the seeded 2D noise to fixed numbers and checks how the patch randomizer covers a grid of
 * cells with tiles of one or more cells. A randomizer is filled with addTile, then computeWeights,
 * then seed, and only then asked through pickTile; randomizerWith does the first two steps and the
 * tests seed it themselves. pickTile gives a tile id and the cell's offset inside that tile, which
 * lets the tests check that the cells of one block agree. Most tests record failed asserts, so a
 * refused pick can be examined afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Terrain/AlphaTerrainPatchRandomizer.h"
#include "VorlixCommon/Terrain/Noise2D.h"
#include "support/TestSupport.h"

using terrain::AlphaTerrainPatchRandomizer;
using terrain::Noise2D;
using terrain::TileCellKey;

// Golden values from a separate implementation of the same arithmetic (written in another
// language), so a slip in a shift, a sign or an operand order shows here.
TEST(Noise2D, HashMatchesTheReferenceValues)
{
    struct Case {
        std::int32_t x, y, seed, expected;
    };
    // (1, 2) and (2, 1) must differ, so x and y cannot be swapped unnoticed. Negative coordinates
    // and seeds are included because shifts and overflow treat the sign bit differently.
    const std::vector<Case> cases = {
        {0, 0, 0, 0},
        {1, 2, 0, 1245902896},
        {2, 1, 0, 710208682},
        {-5, 7, 1234, 1687911360},
        {100000, -3, -99, 745712985},
        {7, 7, 7104, 1479903359},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " seed " + std::to_string(c.seed));
        const Noise2D noise(c.seed);
        EXPECT_EQ(noise.hash(c.x, c.y), c.expected);
        EXPECT_EQ(noise.hash(c.x, c.y), c.expected) << "the same on every call";
    }
    struct MixCase {
        std::int32_t in, out;
    };
    // Zero stays zero, and negative inputs give results that are not negative. INT32_MIN is the
    // edge case, having no positive counterpart.
    for (const MixCase& c : std::vector<MixCase>{{0, 0}, {1, 316017654}, {-1, 316035995}, {123456789, 1670705081},
                                                 {INT32_MIN, 1699865937}})
        EXPECT_EQ(terrain::mixHash32(c.in), c.out) << c.in;
}

TEST(Noise2D, SmoothNoiseMatchesTheReferenceAndHitsLatticeValues)
{
    struct Case {
        float x, y;
        std::int32_t seed;
        float expected;
    };
    // The second and third rows belong together: -0.8442 at x = 3 and -0.6694 at x = 3.5 put the
    // value at x = 4 near -0.4945.
    const std::vector<Case> cases = {
        {0.0f, 0.0f, 0, -0.28179097f},
        {3.0f, 5.0f, 0, -0.84415406f},
        {3.5f, 5.0f, 0, -0.66935132f},
        {-2.25f, 7.75f, 42, -0.58199712f},
        {10.5f, -0.5f, -7, 0.29910750f},
    };
    for (const Case& c : cases) {
        const Noise2D noise(c.seed);
        EXPECT_NEAR(noise.sample(c.x, c.y), c.expected, 1e-6f) << c.x << ", " << c.y;
    }
    // Half-way between two lattice points along x the value is their mean.
    const Noise2D noise(0);
    // The blend weight is one half at the middle, for a straight blend as for a smoothed one, so
    // this holds for either curve.
    EXPECT_NEAR(noise.sample(3.5f, 5.0f), (noise.sample(3.0f, 5.0f) + noise.sample(4.0f, 5.0f)) * 0.5f, 1e-6f);
    // About 109 points along a slanted line, through negative and positive coordinates. The range
    // is open at -1 and closed at 1.
    for (float x = -20.0f; x < 20.0f; x += 0.37f) {
        const float v = noise.sample(x, x * 0.5f);
        EXPECT_GT(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
}

namespace {

// Builds an unseeded randomizer from tile ids grouped by size, where size is the number of cells
// along one side.
AlphaTerrainPatchRandomizer randomizerWith(const std::map<std::int32_t, std::vector<std::int32_t>>& tiles)
{
    AlphaTerrainPatchRandomizer randomizer;
    for (const auto& [size, ids] : tiles) {
        for (std::int32_t id : ids) randomizer.addTile(size, id);
    }
    // Has to follow the last addTile, because a weight depends on which other sizes exist: size 2
    // gets 100 when it is the smallest and 37 when size 1 is there too.
    randomizer.computeWeights();
    return randomizer;
}

}  // namespace

TEST(PatchRandomizer, SmallestSizeAlwaysTakesItsBlockLargerOnesSometimes)
{
    struct Case {
        const char* name;
        std::map<std::int32_t, std::vector<std::int32_t>> tiles;
        std::map<std::int32_t, std::uint32_t> weights;
    };
    const std::vector<Case> cases = {
        {"one size", {{1, {3, 4}}}, {{1, 100}}},
        {"three sizes", {{1, {1}}, {2, {2}}, {4, {3}}}, {{1, 100}, {2, 37}, {4, 37}}},
        {"smallest starts at 2", {{2, {1}}, {4, {2}}}, {{2, 100}, {4, 37}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole map, so a weight for a size without tiles would fail as well.
        EXPECT_EQ(randomizerWith(c.tiles).getSizeWeights(), c.weights);
    }
}

TEST(PatchRandomizer, OneCellTilesAreSpreadOverEveryTileWithoutOffsets)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto randomizer = randomizerWith({{1, {11, 12, 13}}});
    randomizer.seed(99);
    std::set<std::uint32_t> used;
    // 12 x 12 = 144 cells around the origin, enough for each of the three tiles to turn up.
    for (int cy = -6; cy < 6; ++cy) {
        for (int cx = -6; cx < 6; ++cx) {
            TileCellKey key;
            ASSERT_TRUE(randomizer.pickTile(cx, cy, key));
            EXPECT_EQ(key.m_offset.m_x, 0);
            EXPECT_EQ(key.m_offset.m_y, 0);
            used.insert(key.m_tileId);
        }
    }
    // Equality of the sets means both that no tile is left out and that no foreign id appears.
    EXPECT_EQ(used, (std::set<std::uint32_t>{11, 12, 13}));
}

TEST(PatchRandomizer, BlocksOfALargerSizeTakeOneTileWhole)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    // Tile 20 is 2 x 2 cells; 1 and 2 are single cells.
    auto randomizer = randomizerWith({{1, {1, 2}}, {2, {20}}});
    int wholeBlocks = 0, splitBlocks = 0;
    for (std::uint32_t seed : {1u, 2u, 777u}) {
        randomizer.seed(seed);
        // 10 x 10 blocks for each of three seeds, 300 in all, half of them at negative positions
        // on each axis.
        for (int by = -5; by < 5; ++by) {
            for (int bx = -5; bx < 5; ++bx) {
                std::vector<TileCellKey> keys;
                for (int oy = 0; oy < 2; ++oy) {
                    for (int ox = 0; ox < 2; ++ox) {
                        TileCellKey key;
                        // Block -5 covers the cells -10 and -9. The keys are collected row by row,
                        // the order the offsets table below expects.
                        ASSERT_TRUE(randomizer.pickTile(bx * 2 + ox, by * 2 + oy, key));
                        keys.push_back(key);
                    }
                }
                // The first cell decides what the block must be: either all four cells show tile
                // 20, each with its own offset, or none does. A mixture would draw a cut-off tile.
                if (keys[0].m_tileId == 20) {
                    ++wholeBlocks;
                    const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
                    for (int i = 0; i < 4; ++i) {
                        EXPECT_EQ(keys[std::size_t(i)].m_tileId, 20u) << "block " << bx << ", " << by;
                        EXPECT_EQ(keys[std::size_t(i)].m_offset.m_x, offsets[i][0]);
                        EXPECT_EQ(keys[std::size_t(i)].m_offset.m_y, offsets[i][1]);
                    }
                } else {
                    ++splitBlocks;
                    for (const TileCellKey& key : keys) {
                        EXPECT_NE(key.m_tileId, 20u) << "block " << bx << ", " << by;
                        EXPECT_EQ(key.m_offset.m_x, 0);
                        EXPECT_EQ(key.m_offset.m_y, 0);
                    }
                }
            }
        }
    }
    // Both outcomes must have occurred, or one of the branches above would have checked nothing.
    EXPECT_GT(wholeBlocks, 0);
    EXPECT_GT(splitBlocks, 0);
}

// Cells are grouped by rounding down, not towards zero. Cell -1 belongs to block -1, which starts
// at cell -2, so its offset is 1; plain integer division would give -1 / 2 = 0 and move it into
// the block at the origin.
TEST(PatchRandomizer, NegativeCellsBelongToTheBlockBelowThem)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    auto randomizer = randomizerWith({{2, {5, 6, 7}}});
    randomizer.seed(3);
    struct Case {
        int cx, cy, offX, offY;
    };
    TileCellKey origin;
    // Size 2 is the only size here, so this block is certain to be one whole tile, and its first
    // cell names the tile for the other three.
    ASSERT_TRUE(randomizer.pickTile(-2, -2, origin));
    for (const Case& c : std::vector<Case>{{-2, -2, 0, 0}, {-1, -2, 1, 0}, {-2, -1, 0, 1}, {-1, -1, 1, 1}}) {
        TileCellKey key;
        ASSERT_TRUE(randomizer.pickTile(c.cx, c.cy, key));
        EXPECT_EQ(key.m_tileId, origin.m_tileId) << c.cx << ", " << c.cy;
        EXPECT_EQ(key.m_offset.m_x, c.offX);
        EXPECT_EQ(key.m_offset.m_y, c.offY);
    }
    EXPECT_EQ(randomizer.rollSize(-1, -1), 2);
}

TEST(PatchRandomizer, UnseededOrEmptyKindsFallBackToOneCell)
{
    struct Case {
        const char* name;
        std::map<std::int32_t, std::vector<std::int32_t>> tiles;
        bool seeded;
        bool picks;
        std::vector<std::string> asserts;
    };
    // The text of the failed assert as the log records it, quotes included, so it has to match the
    // asserted expression exactly.
    const std::string unreachable = "0 && \"This should be unreachable! No terrain patches defined?\"";
    // Neither failing case has a one-cell tile, so falling back to one cell finds nothing to pick:
    // pickTile returns false after both asserts, in this order.
    const std::vector<Case> cases = {
        {"not seeded", {{2, {1}}}, false, false, {unreachable, "patchCount > 0"}},
        {"no tiles", {}, true, false, {unreachable, "patchCount > 0"}},
        {"seeded", {{1, {1}}}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingConsole log{testsupport::AssertMode::Record};
        auto randomizer = randomizerWith(c.tiles);
        if (c.seeded) randomizer.seed(5);
        TileCellKey key;
        EXPECT_EQ(randomizer.pickTile(4, 4, key), c.picks);
        std::vector<std::string> asserts;
        for (const std::string& a : log.asserts) {
            // Left out of the comparison, so a case passes with or without this assert.
            if (a != "roll >= 0") asserts.push_back(a);
        }
        EXPECT_EQ(asserts, c.asserts);
    }
}

TEST(PatchRandomizer, TheSeedDecidesTheLayout)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    // Three separate randomizers with the same tiles, so the seed is the one thing that can make
    // their layouts differ.
    auto a = randomizerWith({{1, {1, 2, 3, 4}}, {2, {5, 6}}});
    auto b = randomizerWith({{1, {1, 2, 3, 4}}, {2, {5, 6}}});
    auto c = randomizerWith({{1, {1, 2, 3, 4}}, {2, {5, 6}}});
    a.seed(1000);
    b.seed(1000);
    c.seed(1001);
    int differing = 0;
    for (int cy = -8; cy < 8; ++cy) {
        for (int cx = -8; cx < 8; ++cx) {
            TileCellKey ka, kb, kc;
            ASSERT_TRUE(a.pickTile(cx, cy, ka) && b.pickTile(cx, cy, kb) && c.pickTile(cx, cy, kc));
            EXPECT_EQ(ka, kb);
            // Counts the cells where seeds 1000 and 1001 disagree. One is enough, because two
            // layouts drawn from six tiles will also agree in places by chance.
            differing += ka == kc ? 0 : 1;
        }
    }
    EXPECT_GT(differing, 0);
}
