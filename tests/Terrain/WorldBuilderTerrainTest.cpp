// The world builder's ground: one level-2 patch per 2 x 2 block of cells, rebuilt on the spot for
// the cells an edit names, on a processor without a device.
#include <gtest/gtest.h>

#include "ClientTerrainTestSupport.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/Terrain/Client/WorldBuilderTerrain.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace {

using terrain::WorldBuilderTerrain;

// Runs the terrain's static helpers on small cell lists, then a live terrain registered with a
// processor. The live test goes through init, setGenerator and refreshCells in that order and
// reads the outcome from two sides: the surface's tile map and the processor's list number 10. The
// two must agree after the full build and after an edit, and the list must be empty once the
// terrain is destroyed.
constexpr std::uint32_t kSurfaceBit = 10;

TEST(WorldBuilderTerrainTest, EachBlockOfFourCellsIsOnePatchInOrderOfItsFirstCell)
{
    struct Case {
        std::vector<IntPos> cells;
        std::vector<std::pair<std::int32_t, std::int32_t>> origins;
    };
    // A cell index is halved with floor and multiplied by 128: cell (3, 4) lies in block (1, 2),
    // so its patch starts at (128, 256), while -11 gives block -6 and so -768.
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}}},
        // Floor division: cells -1 and -2 share the block at -128, cell 2 starts the next one.
        {{{-1, 0}, {-2, -1}, {2, 0}, {-1, -1}}, {{-128, 0}, {-128, -128}, {128, 0}}},
        {{{3, 4}, {-11, -11}, {10, 10}}, {{128, 256}, {-768, -768}, {640, 640}}},
    };
    for (const Case& c : cases) {
        // The second case passes four cells but gets three records, since (-1, -1) falls into the
        // block that (-2, -1) already opened.
        const terrain::NodeRecordList records = WorldBuilderTerrain::surfaceRecords(c.cells);
        ASSERT_EQ(records.size(), c.origins.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].x, c.origins[i].first) << i;
            EXPECT_EQ(records[i].y, c.origins[i].second) << i;
            EXPECT_EQ(records[i].level, 2);
            EXPECT_FALSE(records[i].seams[0] || records[i].seams[1] || records[i].seams[2] || records[i].seams[3]);
        }
    }
    // Every cell is its own asset cell, duplicates kept.
    const auto keys = WorldBuilderTerrain::assetKeys({{3, 4}, {3, 4}, {-1, 2}});
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2].x, -1);
    EXPECT_EQ(keys[2].y, 2);
    EXPECT_EQ(keys[2].level, 2);
}

TEST(WorldBuilderTerrainTest, TheWholeWorldIsDrawnAndAnEditReplacesOnlyItsBlocksPatches)
{
    // Declared outside the inner scope so it outlives the terrain that is given its address and
    // can still be asked for its list afterwards.
    rend::RenderableProcessor processor{nullptr, 0};
    auto generator = std::make_shared<clientterraintest::SampleGenerator>();
    {
        WorldBuilderTerrain terrain(&processor);
        terrain.init();
        terrain.setGenerator(generator);
        std::vector<IntPos> world;
        for (std::int32_t y = -11; y <= 10; ++y)
            for (std::int32_t x = -11; x <= 10; ++x) world.push_back({x, y});
        terrain.refreshCells(world);
        const auto& surface = *terrain.surface();
        // Cells -11 .. 10 fall into the blocks -6 .. 5: twelve a side.
        EXPECT_EQ(surface.tileMap().size(), 144u);
        EXPECT_EQ(processor.list(kSurfaceBit).size(), 144u) << "registered at once, without a frame or a load";
        EXPECT_TRUE(surface.added().empty() && surface.removed().empty()) << "hand-over lists are emptied";
        EXPECT_FALSE(generator->isLocked());

        terrain::NodeRecord block;
        block.x = 128;
        block.y = 256;
        block.level = 2;
        // Plain auto makes a copy here; a reference into the map would follow the edit and leave
        // nothing old to compare with.
        const auto before = surface.tileMap().at(block);
        terrain::NodeRecord other = block;
        other.x = 0;
        const auto untouched = surface.tileMap().at(other);
        // Both cells halve to block (1, 2), so they name the same patch, at (128, 256).
        terrain.refreshCells({{3, 4}, {2, 5}});
        EXPECT_NE(surface.tileMap().at(block), before) << "the edited block is built again";
        EXPECT_EQ(surface.tileMap().at(other), untouched);
        EXPECT_EQ(processor.list(kSurfaceBit).size(), 144u);
    }
    EXPECT_EQ(processor.list(kSurfaceBit).size(), 0u) << "a dropped terrain leaves nothing registered";
}

}  // namespace
