// A tile saved by this editor (version 2) passes through the game's side: the game's tile editor
// opens it with the same ground, saves it as version 5, and the game's terrain reader reads that
// back with the same samples.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TileBytes.h"
#include "TileEditor/TileEditorTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "support/TestSupport.h"

using namespace ordwright;

namespace {

// A world point in units; vertices lie on even points, texels on every point.
struct Point {
    int x, y;
};

terrain::TileCellKey cellKey(int cellX, int cellY)
{
    terrain::TileCellKey key;
    key.m_tileId = 1;
    key.m_offset.m_x = cellX;
    key.m_offset.m_y = cellY;
    return key;
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t packed(const TerrainSurface::Texel& t)
{
    return std::uint32_t(t[0]) | std::uint32_t(t[1]) << 8 | std::uint32_t(t[2]) << 16 | std::uint32_t(t[3]) << 24;
}

}  // namespace

TEST(GameTileExchange, EditorTileOpensInTheGamesTileEditorAndItsVersion5ReadsBackAlike)
{
    testsupport::TempFolder folder;

    // A 2 x 2 tile: a hill across the border of cells (0, 1) and (1, 1), a hollow in cell (1, 0),
    // two vertex colours, layer 1 painted on the hill, layer 5 on the far corner, and four
    // distinct corner levels, which set the edge heights.
    editortest::Document doc(folder.path());
    doc.newTile(2);
    TerrainSurface& surface = doc.surface();
    surface.raiseHeight(14.0f, {56.0f, 80.0f, 26.0f, 1.0f, &SmoothBrush::instance()});
    surface.raiseHeight(-6.0f, {92.0f, 36.0f, 18.0f, 1.0f, &SmoothBrush::instance()});
    surface.paintVertexColour({0.45f, 0.62f, 0.30f, 1.0f}, {64.0f, 64.0f, 90.0f, 1.0f, &SolidBrush::instance()});
    surface.paintVertexColour({0.80f, 0.20f, 0.10f, 1.0f}, {92.0f, 36.0f, 10.0f, 1.0f, &SolidBrush::instance()});
    surface.paintLayer(1, false, {56.0f, 80.0f, 20.0f, 1.0f, &SolidBrush::instance()});
    surface.paintLayer(5, false, {128.0f, 128.0f, 3.0f, 1.0f, &SolidBrush::instance()});
    // Unequal corners lock the edges and the cell borders, so they come after the sculpting.
    doc.terrain.setCorners(1, 2, 3, 0);  // NE, NW, SW, SE
    surface.rebuild();
    // The fixture does what it claims, so equal samples below mean the ground came across.
    ASSERT_GT(surface.height(28, 40), 5.0f);
    ASSERT_LT(surface.height(46, 18), -2.0f);
    ASSERT_GT(surface.height(32, 40), 0.5f);
    ASSERT_TRUE(doc.files().save("hills.tile")) << doc.files().lastError();

    tiletest::Tile game;
    ASSERT_TRUE(game.load(folder.path() + "/hills.tile"));
    EXPECT_EQ(game.files.width, 2);
    EXPECT_EQ(game.files.height, 2);
    EXPECT_EQ(game.files.type, 0u);
    EXPECT_EQ(game.files.cornerNE, 1u);
    EXPECT_EQ(game.files.cornerNW, 2u);
    EXPECT_EQ(game.files.cornerSW, 3u);
    EXPECT_EQ(game.files.cornerSE, 0u);
    EXPECT_NE(game.files.cornerPermutationIndex(), 0);
    ASSERT_EQ(game.surface.verticesPerRow(), surface.vertsX());
    ASSERT_EQ(game.surface.texelsPerRow(), surface.texelsX());

    // Hill top and flank, the cell border through the hill, the hollow, flat ground, both colours,
    // the tile's first and last vertex and texel, and the edge texels of layer 5.
    const std::vector<Point> points = {{56, 80}, {46, 74}, {64, 80}, {65, 80}, {64, 64}, {92, 36}, {96, 38},
                                       {120, 120}, {0, 0}, {128, 128}, {0, 128}, {128, 0}, {127, 128}};
    for (const Point& p : points) {
        SCOPED_TRACE("at " + std::to_string(p.x) + ", " + std::to_string(p.y));
        if (p.x % 2 == 0 && p.y % 2 == 0) {
            const int col = p.x / 2, row = p.y / 2;
            const std::size_t v = std::size_t(row * surface.vertsX() + col);
            EXPECT_EQ(game.surface.height(col, row), surface.height(col, row));
            EXPECT_EQ(game.surface.vertices()[v].colour, surface.vertices()[v].colour);
            const tilebuilder::ColorValue& c = game.surface.colors()[v];
            const ColorValue& painted = surface.colours()[v];
            EXPECT_NEAR(c.r, painted[0], 1.0f / 255.0f);
            EXPECT_NEAR(c.g, painted[1], 1.0f / 255.0f);
            EXPECT_NEAR(c.b, painted[2], 1.0f / 255.0f);
            EXPECT_NEAR(c.a, painted[3], 1.0f / 255.0f);
        }
        const std::size_t t = std::size_t(p.y * surface.texelsX() + p.x);
        EXPECT_EQ(game.surface.texelsLow()[t], surface.weightsLow()[t]);
        EXPECT_EQ(game.surface.texelsHigh()[t], surface.weightsHigh()[t]);
    }
    EXPECT_EQ(surface.weightsLow()[std::size_t(80 * surface.texelsX() + 64)][1], 255);
    EXPECT_EQ(surface.weightsHigh()[std::size_t(128 * surface.texelsX() + 128)][1], 255);

    ASSERT_TRUE(game.save("hills5.tile", folder.path()));
    const std::vector<std::uint8_t> v5 = readFile(folder.path() + "/hills5.tile");
    ASSERT_GE(v5.size(), 8u);
    EXPECT_EQ(editortest::wordAt(v5, 4), 5u);

    DirectoryManager directories;
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", folder.path()));
    terrain::TerrainTileReader reader([](int) { return std::string("$GAME_DATA/hills5.tile"); });
    for (const Point& p : points) {
        SCOPED_TRACE("read back at " + std::to_string(p.x) + ", " + std::to_string(p.y));
        // A point on a cell border is read from the cell before it and from the one after it.
        std::vector<std::pair<int, int>> cells = {{std::min(p.x / 64, 1), std::min(p.y / 64, 1)}};
        if (p.x == 64) cells.push_back({0, cells[0].second});
        if (p.y == 64) cells.push_back({cells[0].first, 0});
        for (const auto& [cx, cy] : cells) {
            const int lx = p.x - 64 * cx, ly = p.y - 64 * cy;
            const terrain::TileCellKey key = cellKey(cx, cy);
            SCOPED_TRACE("cell " + std::to_string(cx) + ", " + std::to_string(cy));
            if (p.x % 2 == 0 && p.y % 2 == 0) {
                const int col = p.x / 2, row = p.y / 2;
                EXPECT_EQ(reader.getHeight(key, 0, lx, ly), surface.height(col, row));
                const std::size_t v = std::size_t(row * surface.vertsX() + col);
                EXPECT_EQ(reader.getColor(key, 0, lx, ly), surface.vertices()[v].colour);
                // The coarser level keeps every second vertex.
                if (lx % 4 == 0 && ly % 4 == 0)
                    EXPECT_EQ(reader.getHeight(key, 1, lx, ly), surface.height(col, row)) << "level 1";
            }
            std::uint32_t low = 0, high = 0;
            reader.getMaterial(key, 0, lx, ly, low, high);
            const std::size_t t = std::size_t(p.y * surface.texelsX() + p.x);
            EXPECT_EQ(low, packed(surface.weightsLow()[t]));
            EXPECT_EQ(high, packed(surface.weightsHigh()[t]));
        }
    }
    tile::ByteCursor cursor(v5.data() + tile::kHeaderOffset, v5.size() - tile::kHeaderOffset);
    const tile::TypeAndCorners corners = tile::unpackTypeAndCorners(tile::readHeader(cursor).typeAndCorners);
    EXPECT_EQ(corners, (tile::TypeAndCorners{0, 1, 2, 3, 0}));
}
