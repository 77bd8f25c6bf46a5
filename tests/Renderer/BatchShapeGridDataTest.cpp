// The body block grid the grid batches mesh: chunks made for a block box and its margin, linked
// to their face neighbours, reads across chunk borders and boxes cleared again.
#include <gtest/gtest.h>

#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "support/TestSupport.h"

namespace {

const Uuid kBlock = uuidFromString("00000000-0000-0000-0000-0000000b10c4");

TEST(BatchShapeGridData, ABlockMakesItsChunkAndTheMarginAroundIt)
{
    ShapeGridData grid;
    // One cell at the origin: chunks -1 and 0 on every axis.
    grid.addBlock(kBlock, {0, 0, 0}, {1, 1, 1}, 0x123456);
    EXPECT_EQ(grid.count(), 8u);
    for (std::uint32_t chunk = 0; chunk < grid.count(); ++chunk) {
        EXPECT_EQ(grid.chunkDirty(chunk), 1) << chunk;
        EXPECT_EQ(grid.chunkMask(chunk), 1u) << chunk;
        if (chunk > 0)
            EXPECT_EQ(grid.chunkId(chunk), grid.chunkId(chunk - 1) + 1);
    }
    // Keys in x, y, z order, x outermost.
    EXPECT_EQ(grid.chunkKey(0), Vec3i(-1, -1, -1));
    EXPECT_EQ(grid.chunkKey(1), Vec3i(-1, -1, 0));
    EXPECT_EQ(grid.chunkKey(7), Vec3i(0, 0, 0));

    // A negative size reaches below the position; an unknown type writes type 0 with the colour.
    grid.addBlock(kBlock, {20, 0, 0}, {-3, 1, 1}, 0xFF0000AA);
    const std::int32_t chunk = grid.findChunk({1, 0, 0});
    ASSERT_GE(chunk, 0);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(grid.cell(chunk, x, 0, 0), x >= 1 && x < 4 ? 0xAAu : 0u) << x;
}

TEST(BatchShapeGridData, NeighboursAreLinkedBothWaysAndReadAcrossBorders)
{
    ShapeGridData grid;
    std::unique_ptr<std::uint32_t[]> low(new std::uint32_t[ShapeGridData::kChunkCells]());
    std::unique_ptr<std::uint32_t[]> high(new std::uint32_t[ShapeGridData::kChunkCells]());
    low[ShapeGridData::cellIndex(15, 2, 3)] = 11;
    high[ShapeGridData::cellIndex(0, 2, 3)] = 22;
    const std::uint32_t* lowCells = low.get();
    const std::uint32_t* highCells = high.get();
    grid.addChunk({0, 0, 0}, std::move(low));
    EXPECT_EQ(grid.chunkNeighbour(0, 1), -1);
    grid.addChunk({1, 0, 0}, std::move(high));
    EXPECT_EQ(grid.chunkNeighbour(0, 1), 1);
    EXPECT_EQ(grid.chunkNeighbour(1, 0), 0);
    // Whole chunks are read in place.
    std::vector<std::uint32_t> scratch(ShapeGridData::kChunkCells);
    EXPECT_EQ(grid.denseCells(0, scratch.data()), lowCells);
    EXPECT_EQ(grid.denseCells(1, scratch.data()), highCells);

    const ShapeGridData::Neighbours ofLow{nullptr, highCells}, ofHigh{lowCells};
    EXPECT_EQ(ShapeGridData::cellAt(lowCells, ofLow, 16, 2, 3), 22u);
    EXPECT_EQ(ShapeGridData::cellAt(highCells, ofHigh, -1, 2, 3), 11u);
    EXPECT_EQ(ShapeGridData::cellAt(lowCells, ofLow, 0, 16, 0), 0u) << "no chunk above";
    EXPECT_EQ(ShapeGridData::cellAt(lowCells, ofLow, 15, 2, 3), 11u);
}

TEST(BatchShapeGridData, ClearingEmptiesCellsOfExistingChunksOnly)
{
    ShapeGridData grid;
    grid.addBlock(kBlock, {0, 0, 0}, {4, 1, 1}, 0x77);
    for (std::uint32_t chunk = 0; chunk < grid.count(); ++chunk)
        grid.setChunkDirty(chunk, 0);
    const std::uint32_t chunks = grid.count();
    grid.clearBox({1, 0, 0}, {3, 1, 1});
    grid.clearBox({100, 100, 100}, {101, 101, 101});
    EXPECT_EQ(grid.count(), chunks) << "clearing makes no chunk";
    const std::int32_t origin = grid.findChunk({0, 0, 0});
    EXPECT_EQ(grid.cell(origin, 0, 0, 0), 0x77u);
    EXPECT_EQ(grid.cell(origin, 1, 0, 0), 0u);
    EXPECT_EQ(grid.cell(origin, 2, 0, 0), 0u);
    EXPECT_EQ(grid.cell(origin, 3, 0, 0), 0x77u);
    EXPECT_EQ(grid.chunkDirty(origin), 1);
    EXPECT_EQ(grid.chunkMask(origin), 1u) << "masks stay";
}

TEST(BatchShapeGridData, AHugeBoxIsRefused)
{
    testsupport::RecordingConsole log;
    ShapeGridData grid;
    grid.addBlock(kBlock, {0, 0, 0}, {16 * 100, 16 * 100, 16}, 1);
    EXPECT_EQ(grid.count(), 0u);
    EXPECT_TRUE(log.contains("chunks is refused")) << log.dump();
}

}  // namespace
