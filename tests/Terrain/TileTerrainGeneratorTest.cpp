#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Terrain/TileTestSupport.h"
#include "VorlixCommon/Terrain/TileTerrainGenerator.h"

using terrain::TileCellKey;
using namespace tiletest;

namespace {

// World cells map to the probe tile's two cells by a rule the test sets; every resolve is counted.
class ProbeWorld : public terrain::TileTerrainGenerator {
public:
    std::function<bool(int, int, TileCellKey&)> rule = [](int cx, int, TileCellKey& key) {
        key.m_tileId = 1;
        key.m_offset.m_x = terrain::floorMod(cx, 2);
        key.m_offset.m_y = 0;
        return true;
    };
    std::map<std::pair<int, int>, int> resolves;

    bool resolveCell(int cx, int cy, TileCellKey& key) override
    {
        ++resolves[{cx, cy}];
        return rule(cx, cy, key);
    }
    std::string getTilePath(int) const override { return "$GAME_DATA/Terrain/Tiles/probe.tile"; }
};

}  // namespace

TEST(TileTerrainGenerator, WorldPositionsReadTheirCellOfTheTile)
{
    TileFolder folder;
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    ProbeWorld world;
    struct Case {
        int x, y, level;
        int tileCell, column, row;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0, 0},
        {70, 4, 0, 1, 3, 2},
        // A negative coordinate lies in a negative cell at a position counted from its corner.
        {-2, 0, 0, 1, 31, 0},
        {-64, -62, 0, 1, 0, 1},
        {128, 0, 0, 0, 0, 0},
        {160, 32, 4, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(world.getHeightAt(c.x, c.y, c.level), probeHeight(c.level, c.tileCell, c.column, c.row));
        EXPECT_EQ(world.getColorAt(c.x, c.y, c.level), probeColor(c.level, c.tileCell, c.column, c.row));
    }
    std::uint32_t a = 0, b = 0;
    world.getMaterialAt(-1, 3, 0, a, b);
    EXPECT_EQ(a, 0x11000000u | 3u << 8 | 63u);
    EXPECT_EQ(b, 0x22000001u);
    EXPECT_TRUE(log.asserts.empty());

    // x = -1 is position 63 of cell -1: off the level-0 height grid, so the reader asserts and
    // reads position 62.
    EXPECT_EQ(world.getHeightAt(-1, 0, 0), probeHeight(0, 1, 31, 0));
    EXPECT_EQ(log.asserts, (std::vector<std::string>{"x % lodScale == 0 && y % lodScale == 0"}));
    log.asserts.clear();
    world.getHeightAt(0, 0, 6);
    EXPECT_EQ(log.asserts.front(), "lod < 6");
}

TEST(TileTerrainGenerator, ClutterCellsAre128HalfUnitsWide)
{
    TileFolder folder;
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    ProbeWorld world;
    world.setClutterTable({{uuidFromString("6a1f0c3e-2b4d-4e8f-9a7c-5d3e1f2a4b6c"), 3}});
    // Local indices run 0, 1, none, 5 along each row; only local 0 is in the table here.
    EXPECT_EQ(world.getClutterIdxAt(0, 0), 3);
    EXPECT_EQ(world.getClutterIdxAt(2, 0), -1);
    EXPECT_EQ(world.getClutterIdxAt(-128, 0), 3);
    EXPECT_EQ(world.getClutterIdxAt(-126, 0), -1);
    EXPECT_EQ(world.resolves.count(std::make_pair(-1, 0)), 1u);
    EXPECT_EQ(world.resolves.count(std::make_pair(0, 0)), 1u);
}

TEST(TileTerrainGenerator, CellsWithoutATileReadEmptyAndAreAskedAgain)
{
    TileFolder folder;
    ProbeWorld world;
    world.rule = [](int, int, TileCellKey&) { return false; };
    std::uint32_t a = 1, b = 1;
    EXPECT_EQ(world.getHeightAt(4, 4, 0), 0.0f);
    EXPECT_EQ(world.getColorAt(4, 4, 0), 0u);
    world.getMaterialAt(4, 4, 0, a, b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(world.getClutterIdxAt(4, 4), -1);
    EXPECT_TRUE(world.getAssetsForCell(0, 0, 0).empty());
    EXPECT_TRUE(world.getCreationsForCell(0, 0).empty());
    EXPECT_EQ(world.resolves[std::make_pair(0, 0)], 6);
}

TEST(TileTerrainGenerator, TheLeastRecentlyUsedCellLeavesTheCacheFirst)
{
    TileFolder folder;
    ProbeWorld world;
    // Tile cells stay cached in the reader, so only resolves are counted here.
    for (int cx = 0; cx < 64; ++cx) world.getAssetsForCell(cx, 0, 0);
    world.getAssetsForCell(0, 0, 0);  // cell 0 becomes the most recent; cell 1 the least
    world.getAssetsForCell(64, 0, 0);
    EXPECT_EQ(world.resolves[std::make_pair(64, 0)], 1);
    world.getAssetsForCell(0, 0, 0);
    EXPECT_EQ(world.resolves[std::make_pair(0, 0)], 1) << "recently used, kept";
    world.getAssetsForCell(1, 0, 0);
    EXPECT_EQ(world.resolves[std::make_pair(1, 0)], 2) << "least recently used, evicted";
    world.getAssetsForCell(2, 0, 0);
    EXPECT_EQ(world.resolves[std::make_pair(2, 0)], 2) << "evicted to make room for cell 1";
}

TEST(TileTerrainGenerator, ListsAndFixedAnswers)
{
    TileFolder folder;
    ProbeWorld world;
    EXPECT_EQ(world.getAssetsForCell(1, 0, 2).size(), 3u);
    EXPECT_EQ(world.getCreationsForCell(-3, 5).size(), 2u);
    EXPECT_TRUE(world.getResourcesForCell(0, 0).empty());
    EXPECT_EQ(world.getEffectMaterialAt(10, 10), "");
    terrain::ClutterTable table{{uuidFromString("6a1f0c3e-2b4d-4e8f-9a7c-5d3e1f2a4b6c"), 3}};
    world.setClutterTable(std::move(table));
    EXPECT_TRUE(table.empty());  // NOLINT(bugprone-use-after-move): the hand-over empties it
}
