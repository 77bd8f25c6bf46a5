/*
 * Checks the island generator from three sides: which kind of ground a cell gets, which tile the
 * seed puts there, and how colour, material and clutter change towards the edge. AlphaWorld sets
 * the data path, loads the tile database and creates a layout, in that order, and the tests then
 * read single points from its generator. With the fixture tiles a height is a tile number, so it
 * tells which tile was chosen. Messages are recorded by the console in AlphaWorld and checked by
 * count or by text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/AlphaTerrainGenerator.h"
#include "VorlixCommon/Terrain/TiledPattern.h"
#include "support/TestSupport.h"

using terrain::AlphaTerrainGenerator;

namespace {

const Uuid kClutterA = uuidFromString("6a1f0c3e-2b4d-4e8f-9a7c-5d3e1f2a4b6c");

// The fixture world (make_tiles.py): every tile is flat at its own number (10 for barrierE, 20
// barrierSW, 30 desert, 40 desertFade, 50 and 60 one-cell normal, 70 the 2 x 2 normal tile plus
// 0.25 per cell in x and 0.5 in y, 80 unreachable), grey of that number, material 0 of that
// weight and clutter 0 everywhere.
struct AlphaWorld {
    // The path variable is set before initialize, because the database is found through it: an
    // empty folder there gives a world without tiles. The bounds reach past cell 12, where the
    // unreachable ring starts.
    explicit AlphaWorld(std::uint32_t seed = 1234, const std::string& gameData = std::string(VORLIX_TEST_FIXTURES) + "/tiles/alpha")
    {
        directories.addPathVariable("$GAME_DATA", gameData);
        generator.initialize();
        generator.create(seed, terrain::CellBounds{-17, 16, -17, 16});
        generator.setClutterTable({{kClutterA, 5}});
    }
    float heightOfCell(int cx, int cy) { return generator.getHeightAt(cx * 64, cy * 64, 0); }

    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    DirectoryManager directories;
    AlphaTerrainGenerator generator;
};

// Builds the expected colour: the three low bytes are scaled by 1 - t and cut to whole numbers,
// the top byte is kept. With t = 0.25 a byte of 40 becomes 30.
std::uint32_t darkened(std::uint32_t colour, float t)
{
    std::uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) out |= std::uint32_t(float((colour >> shift) & 0xFF) * (1.0f - t)) << shift;
    return out;
}

}  // namespace

TEST(AlphaTerrainGenerator, RingsAroundTheCentreChooseThePatchKind)
{
    // Neither initialize nor create is called: the kind follows from the cell coordinates alone.
    AlphaTerrainGenerator generator;
    struct Case {
        int cx, cy;
        const char* kind;
    };
    // The rings are mirrored about the line between cells -1 and 0, so cell c pairs with -1 - c: 7
    // and -8 are both normal, 11 and -12 both barrier. When both coordinates lie in the barrier
    // ring the cell is a corner, as (-12, -12) is.
    const std::vector<Case> cases = {
        {0, 0, "normal"},      {7, -8, "normal"},      {-8, 7, "normal"},     {8, 0, "desertFade"},
        {-9, 9, "desertFade"}, {10, 10, "desert"},     {-11, 0, "desert"},    {11, 0, "barrierE"},
        {-12, 3, "barrierW"},  {0, 11, "barrierN"},    {5, -12, "barrierS"},  {-12, -12, "barrierSW"},
        {11, 11, "barrierNE"}, {-12, 11, "barrierNW"}, {11, -12, "barrierSE"}, {12, 0, "unreachable"},
        {0, -13, "unreachable"}, {100, -100, "unreachable"},
    };
    for (const Case& c : cases) EXPECT_EQ(generator.patchKindOf(c.cx, c.cy), c.kind) << c.cx << ", " << c.cy;
}

TEST(AlphaTerrainGenerator, EveryKindReadsItsOwnTilesWithIdsFromOne)
{
    AlphaWorld world;
    // Names are counted from 0 and ids from 1, so id 1 is the front name and id 0 is left to mean
    // no tile.
    EXPECT_EQ(world.generator.getTileNames().front(), "barrier_e.tile");
    EXPECT_EQ(world.generator.getTilePath(1), "../Data/Terrain/Tiles/barrier_e.tile");
    EXPECT_EQ(world.generator.getTilePath(0), "");
    struct Case {
        int cx, cy;
        std::set<float> heights;
    };
    // Sets, because the seed chooses among the normal tiles. Cell (-3, 5) is odd in both
    // directions and so falls on the far cell of an aligned 2 x 2 block: 70 + 0.25 + 0.5 = 70.75.
    const std::vector<Case> cases = {
        // The first tile of the first kind reads as ground, not as "no tile".
        {11, 0, {10.0f}},
        {11, -5, {10.0f}},
        {-12, -12, {20.0f}},
        {10, 10, {30.0f}},
        {8, 0, {40.0f}},
        {12, 0, {80.0f}},
        {0, 0, {50.0f, 60.0f, 70.0f}},
        {-3, 5, {50.0f, 60.0f, 70.75f}},
        // barrierN has no tiles in this database: flat and empty.
        {0, 11, {0.0f}},
    };
    for (const Case& c : cases) {
        const float h = world.heightOfCell(c.cx, c.cy);
        EXPECT_EQ(c.heights.count(h), 1u) << c.cx << ", " << c.cy << " reads " << h;
    }
    EXPECT_EQ(world.log.errorCount(), 0) << world.log.dump();
}

TEST(AlphaTerrainGenerator, TheSeedAloneDecidesTheIsland)
{
    AlphaWorld a(77);
    // These two set no path variable of their own; they find the data through the directories of
    // a, so a has to stay alive. Their bounds also differ from those of a, and b must still match
    // it.
    AlphaTerrainGenerator b, c;
    b.initialize();
    b.create(77, terrain::CellBounds{});
    c.initialize();
    c.create(78, terrain::CellBounds{});
    std::vector<float> la, lb, lc;
    for (int cy = -8; cy < 8; ++cy) {
        for (int cx = -8; cx < 8; ++cx) {
            la.push_back(a.heightOfCell(cx, cy));
            lb.push_back(b.getHeightAt(cx * 64, cy * 64, 0));
            lc.push_back(c.getHeightAt(cx * 64, cy * 64, 0));
        }
    }
    EXPECT_EQ(la, lb);
    EXPECT_NE(la, lc);
    // Both tile sizes of "normal" are in use, and the 2 x 2 tile lies whole on an aligned block.
    const std::set<float> used(la.begin(), la.end());
    EXPECT_TRUE(used.count(50.0f) || used.count(60.0f));
    EXPECT_TRUE(used.count(70.0f));
    for (int cy = -8; cy < 8; cy += 2) {
        for (int cx = -8; cx < 8; cx += 2) {
            // Blocks start at even cells. One whose first cell does not read 70 was filled with
            // one-cell tiles and has nothing to compare.
            if (a.heightOfCell(cx, cy) != 70.0f) continue;
            EXPECT_EQ(a.heightOfCell(cx + 1, cy), 70.25f);
            EXPECT_EQ(a.heightOfCell(cx, cy + 1), 70.5f);
            EXPECT_EQ(a.heightOfCell(cx + 1, cy + 1), 70.75f);
        }
    }
}

TEST(AlphaTerrainGenerator, ColourFadesToDesertAndIsDarkenedByThePattern)
{
    AlphaWorld world;
    const std::uint32_t desert = 0xFF6FABFFu;
    struct Case {
        int x, y;
        std::uint32_t beforeDarkening;
    };
    // The fade runs from 512 to 640 along the larger of |x| and |y|: 576 is 64 / 128 of the way,
    // and 512 is its start, where the tile still counts in full.
    const std::vector<Case> cases = {
        // Past the fade: the desert colour whatever the tile says.
        {700, 0, desert},
        {-640, 30, desert},
        {2, 700, desert},
        // Half-way through the fade over the grey-40 fade tile: (40/2 + 255/2, 40/2 + 171/2, 40/2 + 111/2).
        {576, 0, 0xFF4B6993u},
        {0, -576, 0xFF4B6993u},
        // Inside the island: the tile's own colour.
        {512, 0, 0xFF282828u},
    };
    for (const Case& c : cases) {
        const float t = sampleTiledPattern64(c.x, c.y) * 0.5f;
        EXPECT_EQ(world.generator.getColorAt(c.x, c.y, 0), darkened(c.beforeDarkening, t)) << c.x << ", " << c.y;
    }
}

TEST(AlphaTerrainGenerator, MaterialZeroRisesTowardsTheEdge)
{
    AlphaWorld world;
    struct Case {
        int x, y;
        std::uint32_t first;
    };
    // The rise is the fade's share of 255, cut to a whole number. 600 is 88 / 128 = 0.6875 of the
    // way and gives 175; 630 gives 235, which with the tile's 40 would be 275 and stops at 255.
    const std::vector<Case> cases = {
        {640, 0, 255},         // desert tile (30), raised to full
        {-700, 0, 255},
        {576, 0, 40 + 127},    // half-way: 127 added to the fade tile's 40
        {600, 0, 40 + 175},
        {630, 0, 255},         // saturates
        {0, 0, 0xFFFFFFFFu},   // inside: the tile's own weight, checked below
    };
    for (const Case& c : cases) {
        std::uint32_t a = 0, b = 1;
        world.generator.getMaterialAt(c.x, c.y, 0, a, b);
        if (c.first == 0xFFFFFFFFu) {
            EXPECT_TRUE(a == 50 || a == 60 || a == 70) << a;
        } else {
            EXPECT_EQ(a, c.first) << c.x << ", " << c.y;
        }
        EXPECT_EQ(b, 0u);
    }
}

TEST(AlphaTerrainGenerator, ClutterThinsOutAcrossTheFade)
{
    AlphaWorld world;
    // The counters are named by distance in world units. Clutter has two steps per unit, 128 to a
    // cell, so 1024 stands for 512 and 1282 for 641.
    int kept512 = 0, removed514 = 0, removed640 = 0, kept641 = 0;
    for (int y = 0; y < 128; ++y) {
        kept512 += world.generator.getClutterIdxAt(1024, y) == 5 ? 1 : 0;
        removed514 += world.generator.getClutterIdxAt(1028, y) == -1 ? 1 : 0;
        removed640 += world.generator.getClutterIdxAt(-1280, y) == -1 ? 1 : 0;
        kept641 += world.generator.getClutterIdxAt(1282, y) == 5 ? 1 : 0;
    }
    EXPECT_EQ(kept512, 128);
    // 514 is 2 / 128 into the fade. If clutter is dropped in that proportion, about 2 of the 128
    // go, so a limit of 12 leaves room.
    EXPECT_LT(removed514, 12) << "almost never at the inner edge";
    EXPECT_EQ(removed640, 128) << "all but never at the outer edge";
    EXPECT_EQ(kept641, 128) << "past the fade the tile decides";
}

TEST(AlphaTerrainGenerator, WithoutADatabaseTheWorldIsFlatAndBlack)
{
    testsupport::TempFolder empty;
    AlphaWorld world(5, empty.path());
    EXPECT_TRUE(world.generator.getPatchRandomizers().empty());
    EXPECT_EQ(world.generator.getHeightAt(0, 0, 0), 0.0f);
    EXPECT_EQ(world.generator.getColorAt(0, 0, 0), 0u);
    EXPECT_TRUE(world.generator.getAssetsForCell(0, 0, 0).empty());
    EXPECT_EQ(world.log.errorCount(), 0) << world.log.dump();
}

TEST(AlphaTerrainGenerator, BadDatabaseEntriesAreReportedAndTheRestLoads)
{
    struct Case {
        const char* name;
        std::string json;
        std::vector<std::string> errors;
        std::size_t tiles;
    };
    // Names run from kA0 to kD2: i = 32 gives 'A' + 3 and '0' + 2, so the 33rd kind is the one
    // named in the expected error.
    std::string manyKinds = "{";
    for (int i = 0; i < 33; ++i) manyKinds += (i ? "," : "") + std::string("\"k") + char('A' + i / 10) + char('0' + i % 10) + "\":[]";
    manyKinds += "}";
    // Sizes 64, 128 and so on up to 576. Eight sizes are kept, so the last tile is reported and
    // eight names remain.
    std::string nineSizes = "{\"normal\":[";
    for (int i = 1; i <= 9; ++i) nineSizes += (i > 1 ? "," : "") + std::string("{\"name\":\"n1.tile\",\"size\":") + std::to_string(64 * i) + "}";
    nineSizes += "]}";
    const std::vector<Case> cases = {
        {"good", R"({"normal": [{"name": "n1.tile", "size": 64}]})", {}, 1},
        {"size below a cell",
         R"({"normal": [{"name": "tiny.tile", "size": 32}, {"name": "n1.tile", "size": 64}]})",
         {"has size 32, below one cell (64)"}, 1},
        {"wrong types",
         R"({"normal": [{"name": 5, "size": 64}, {"name": "n1.tile", "size": "64"}, 7, {"name": "n1.tile", "size": 64}]})",
         {"tile 0 needs", "tile 1 needs", "tile 2 needs"}, 1},
        {"kind not a list", R"({"desert": "sand", "normal": [{"name": "n1.tile", "size": 64}]})",
         {"Terrain patch kind 'desert' is not a list of tiles"}, 1},
        {"ninth size", nineSizes, {"left out: at most 8 tile sizes per kind"}, 8},
        {"33 kinds", manyKinds, {"Terrain patch kind 'kD2' left out: at most 32 kinds are read"}, 0},
        {"not json", "{\"normal\": [", {"Failed to parse terrain patches: "}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        // An ofstream creates no folders, so the path has to exist before the write below.
        std::filesystem::create_directories(folder.path() + "/Terrain/Database");
        std::ofstream(folder.path() + "/Terrain/Database/alphaterrain.json") << c.json;
        AlphaWorld world(5, folder.path());
        EXPECT_EQ(world.generator.getTileNames().size(), c.tiles);
        // The exact count catches extra messages as well. The folder holds no n1.tile, yet the
        // good case expects no error, so a listed tile without its file is not reported at this
        // point.
        EXPECT_EQ(world.log.errorCount(), int(c.errors.size())) << world.log.dump();
        for (const std::string& error : c.errors) EXPECT_TRUE(world.log.contains(error)) << error << "\n" << world.log.dump();
    }
}

// The game's own island (data/tools/make_tiles.py): every ring the layout uses has tiles and each
// tile reads without an error.
TEST(AlphaTerrainGenerator, TheShippedIslandReadsWholeAcrossEveryRing)
{
    AlphaWorld world(20261218, std::string(VORLIX_DATA_DIR) + "/Data");
    for (const char* kind : {"normal", "desertFade", "desert", "barrierS", "barrierN", "barrierW", "barrierE", "barrierSW",
                             "barrierSE", "barrierNW", "barrierNE", "unreachable"})
        EXPECT_EQ(world.generator.getPatchRandomizers().count(kind), 1u) << kind;
    std::size_t assets = 0, creations = 0;
    int sampled = 0;
    // 26 x 26 cells, from -13 to 12, so the scan takes in a line of unreachable cells on each
    // side.
    for (int cy = -13; cy < 13; ++cy) {
        for (int cx = -13; cx < 13; ++cx) {
            assets += world.generator.getAssetsForCell(cx, cy, 0).size();
            creations += world.generator.getCreationsForCell(cx, cy).size();
            sampled += world.generator.getHeightAt(cx * 64 + 30, cy * 64 + 34, 0) != 0.0f ? 1 : 0;
        }
    }
    EXPECT_GT(sampled, 26 * 26 / 2) << "most cells have ground above 0";
    EXPECT_GT(assets, 0u);
    EXPECT_GT(creations, 0u);
    EXPECT_EQ(world.log.errorCount(), 0) << world.log.dump();
    // This is the one assert text accepted; an empty list passes too.
    for (const std::string& a : world.log.asserts) EXPECT_EQ(a, "roll >= 0");
}
