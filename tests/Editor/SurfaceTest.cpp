// The editor's ground: its grids after create, the triangle diagonals, the tile corners, the
// surface levels of the tile file and the brushes.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "editor/Collision.h"
#include "editor/TileCorners.h"

using namespace ordwright;

namespace {

// A ground joined to its own collision world, fresh for each test. Size is in world units:
// vertices lie 2 apart and weight texels 1 apart, so 64 gives 33 vertices and 65 texels a side.
struct Surface {
    Surface(int size = 64)
    {
        // The collision world is initialised before the surface receives it. The constructor ends
        // with create, so tests that need ray hits or triangles matching changed heights call
        // rebuild themselves.
        collision->initialize();
        surface.initialize(collision);
        surface.create(size, size);
    }
    // Declared before the surface, so this reference is released only after the surface has been
    // destroyed.
    std::shared_ptr<Collision> collision = std::make_shared<Collision>();
    TerrainSurface surface;
};

// A stroke with the same effect over its whole radius. Position and radius are in world units, so
// a vertex index has to be doubled to aim at it.
BrushStroke solid(float x, float y, float radius, float strength = 1.0f)
{
    return {x, y, radius, strength, &SolidBrush::instance()};
}

}  // namespace

TEST(TerrainSurface, CreateMakesFlatWhiteUnpaintedGridsAndRebuildAddsACentredHeightfield)
{
    Surface s;
    // 64 / 2 + 1 = 33 vertices a side, 64 + 1 = 65 texels a side, and 32 * 32 quads of 6 indices
    // make 6144.
    EXPECT_EQ(s.surface.vertices().size(), 33u * 33u);
    EXPECT_EQ(s.surface.weightsLow().size(), 65u * 65u);
    EXPECT_EQ(s.surface.indices().size(), 6144u);
    for (float h : s.surface.heights())
        ASSERT_EQ(h, 0.0f);
    for (const auto& v : s.surface.vertices())
        ASSERT_EQ(v.colour, 0xFFFFFFFFu);
    for (const auto& t : s.surface.weightsHigh())
        ASSERT_EQ(t, (TerrainSurface::Texel{0, 0, 0, 0}));
    s.surface.setHeight(5, 5, 3.0f);
    s.surface.rebuild();
    const btCollisionObject* field = s.surface.heightfieldObject();
    ASSERT_NE(field, nullptr);
    // Vertex (5, 5) lies at world (10, 10), so the ray falls straight onto the raised point.
    // Bullet centres a heightfield shape on its own bounds, so the hit is right only if the
    // object's position makes up for that shift.
    const RayHit hit = s.collision->rayTest({10.0f, 10.0f, 100.0f}, {10.0f, 10.0f, -100.0f}, GroundGroup, -1);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point.z, 3.0f, 1e-3f);
}

TEST(TerrainSurface, EachQuadIsCutAlongTheDiagonalWithTheSmallerHeightDifference)
{
    Surface s;
    // Quad (0, 0): a = 0, a1 = 1, b = 33, b1 = 34.
    s.surface.rebuild();
    // On flat ground both diagonals differ by 0, and the tie goes to the one from 1 to 33.
    EXPECT_EQ(std::vector<std::uint32_t>(s.surface.indices().begin(), s.surface.indices().begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 33, 1, 34, 33}));
    // Vertex 1 now differs from 33 by 5 while 0 and 34 are still equal, so the cut changes to 0 to
    // 34.
    s.surface.setHeight(1, 0, 5.0f);
    s.surface.rebuild();
    EXPECT_EQ(std::vector<std::uint32_t>(s.surface.indices().begin(), s.surface.indices().begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 34, 0, 34, 33}));
    // Border vertices keep the upward normal; an interior one beside the bump tilts.
    EXPECT_EQ(s.surface.vertices()[1].normal, glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    // Index 1 + 33 is vertex (1, 1), directly beside the bump and off the border.
    EXPECT_LT(s.surface.vertices()[1 + 33].normal.z, 1.0f);
}

TEST(TerrainSurface, UnequalCornersSplitEachEdgeAtTheLowerSideAndLockTheEdges)
{
    Surface s;
    // Equal corners leave the lock off, so the lock found after the next call comes from the
    // unequal ones.
    s.surface.applyCorners(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(s.surface.edgeLock());
    s.surface.applyCorners(0.0f, 8.0f, 0.0f, 0.0f);
    EXPECT_TRUE(s.surface.edgeLock());
    // The middle column, 16, belongs to the lower side: 17 vertices stay at 0 and the remaining 16
    // stand at 8.
    for (int col = 0; col < 33; ++col)
        EXPECT_EQ(s.surface.height(col, 0), col <= 16 ? 0.0f : 8.0f) << col;
}

TEST(TerrainSurface, LevelSizesAndTheCornerTable)
{
    // A section holds 8 bytes for each vertex and each texel. Level 0 is 8 * 33 * 33 + 8 * 65 * 65
    // = 42512; level 5 is 8 * 2 * 2 + 8 * 3 * 3 = 104.
    EXPECT_EQ(TerrainSurface::levelSize(0), 42512u);
    EXPECT_EQ(TerrainSurface::levelSize(5), 104u);
    Surface s;
    std::vector<std::uint8_t> buffer(200);
    EXPECT_EQ(s.surface.writeCellLevel(buffer.data(), buffer.size(), 0, 0, 5), 104u);
    // A buffer one byte too small gives 0, and so does cell (1, 0) below, since a 64 unit tile has
    // only one cell.
    EXPECT_EQ(s.surface.writeCellLevel(buffer.data(), 103, 0, 0, 5), 0u);
    EXPECT_EQ(s.surface.writeCellLevel(buffer.data(), buffer.size(), 1, 0, 5), 0u);

    EXPECT_EQ((TileCorners{0, 0, 0, 1}).findIndex(), 0);
    EXPECT_EQ((TileCorners{3, 3, 3, 0}).findIndex(), 45);
    EXPECT_EQ((TileCorners{2, 0, 2, 0}).findIndex(), 25);
    EXPECT_EQ(TileCorners::label(5), "NE: 2 NW: 1 SW: 0 SE: 0 (5)");
    // The set drops repeated entries, so its size counts distinct corner combinations, not table
    // rows.
    std::set<std::array<int, 4>> distinct;
    for (const TileCorners& c : TileCorners::table())
        distinct.insert({c.ne, c.nw, c.sw, c.se});
    EXPECT_EQ(distinct.size(), 46u);
}

TEST(SurfaceBrushes, PaintingAndErasingALayerWithTheSolidBrush)
{
    Surface s;
    s.surface.paintLayer(2, false, solid(20.0f, 20.0f, 5.0f));
    // A reference, so the checks after the later strokes read the current weights. The high
    // weights further down are copied, since they are compared with their own earlier state.
    const auto& low = s.surface.weightsLow();
    for (int y = 0; y < 65; ++y) {
        for (int x = 0; x < 65; ++x) {
            // The rim counts as inside: texel (25, 20) has a squared distance of exactly 25 and is
            // painted.
            const bool inside = (x - 20) * (x - 20) + (y - 20) * (y - 20) <= 25;
            ASSERT_EQ(low[x + 65 * y][2], inside ? 255 : 0) << x << ", " << y;
            ASSERT_EQ(low[x + 65 * y][1], 0);
        }
    }
    // Another layer never lowers this one; erasing returns it to 0; layer 8 is no layer.
    s.surface.paintLayer(1, false, solid(20.0f, 20.0f, 5.0f));
    EXPECT_EQ(low[20 + 65 * 20][2], 255);
    s.surface.paintLayer(2, true, solid(20.0f, 20.0f, 5.0f));
    EXPECT_EQ(low[20 + 65 * 20][2], 0);
    const auto before = s.surface.weightsHigh();
    s.surface.paintLayer(8, false, solid(20.0f, 20.0f, 5.0f));
    EXPECT_EQ(s.surface.weightsHigh(), before);
}

TEST(SurfaceBrushes, LayerStrokesOnALoadedTileStartFromTheLoadedWeights)
{
    // Texel (10, 10) of a level 0 section holds 102 (0.4) for layer 1 and 204 (0.8) for layer 5.
    std::vector<std::uint8_t> section(TerrainSurface::levelSize(0));
    {
        Surface source;
        // An untouched tile supplies a valid section, in which only two bytes are then changed.
        ASSERT_EQ(source.surface.writeCellLevel(section.data(), section.size(), 0, 0, 0), section.size());
    }
    // The texels follow the 8 * 33 * 33 = 8712 vertex bytes, with one byte for each of 8 layers.
    // Texel 660 starts at 8712 + 5280 = 13992, so layer 1 is at 13993 and layer 5 at 13997.
    const std::size_t texel = 10 * 65 + 10, record = 8 * 33 * 33 + 8 * texel;
    section[record + 1] = 102;
    section[record + 5] = 204;
    // Loaded into a fresh tile, and into one whose weights earlier strokes had already used.
    for (const bool strokedBefore : {false, true}) {
        Surface s;
        // This stroke stays clear of texel (10, 10) but puts the painting state to use, so values
        // kept from before the load would show in the result.
        if (strokedBefore)
            s.surface.paintLayer(1, false, solid(40.0f, 40.0f, 3.0f));
        ASSERT_TRUE(s.surface.readCellLevel(section.data(), section.size(), 0, 0, 2));
        s.surface.paintLayer(1, false, solid(10.0f, 10.0f, 1.0f, 0.2f));
        s.surface.paintLayer(5, true, solid(10.0f, 10.0f, 1.0f, 0.2f));
        s.surface.paintLayer(2, false, solid(10.0f, 10.0f, 1.0f, 0.2f));
        // A strength of 0.2 is 51 of 255: layer 1 rises from 102 to 153, layer 2 from 0 to 51, and
        // layer 5 falls from 204 to 153. Layers 0 to 3 are in the low texel, 4 to 7 in the high
        // one.
        EXPECT_EQ(s.surface.weightsLow()[texel], (TerrainSurface::Texel{0, 153, 51, 0})) << strokedBefore;
        EXPECT_EQ(s.surface.weightsHigh()[texel], (TerrainSurface::Texel{0, 153, 0, 0})) << strokedBefore;
    }
}

TEST(SurfaceBrushes, VertexBrushesSpareLockedLinesTheLastRowAndColumnAndStrokesOffTheTile)
{
    struct Case {
        const char* name;
        int size;
        bool locked;
        BrushStroke stroke;
    };
    // The large radii reach past the corners, about 45 units from the centre of the small tile and
    // 91 on the large one, so a vertex left at 0 was spared and not missed.
    const std::vector<Case> cases = {
        {"whole one-cell tile", 64, false, solid(32.0f, 32.0f, 200.0f)},
        {"locked one-cell tile", 64, true, solid(32.0f, 32.0f, 200.0f)},
        {"locked two-cell tile", 128, true, solid(64.0f, 64.0f, 300.0f)},
        {"off the tile", 64, false, solid(-300.0f, -300.0f, 10.0f)},
    };
    for (const Case& c : cases) {
        Surface s(c.size);
        s.surface.setEdgeLock(c.locked);
        s.surface.raiseHeight(1.0f, c.stroke);
        const int last = s.surface.vertsX() - 1;
        for (int row = 0; row <= last; ++row) {
            for (int col = 0; col <= last; ++col) {
                const bool lockedLine = c.locked && (col == 0 || col == 32 || row == 0 || row == 32);
                const bool untouched = lockedLine || col == last || row == last || c.stroke.x < 0.0f;
                ASSERT_EQ(s.surface.height(col, row), untouched ? 0.0f : 1.0f) << c.name << " " << col << ", " << row;
            }
        }
    }
}

TEST(SurfaceBrushes, FlattenKeepsAPlateauAndPullsTowardsTheVertexNearestTheCentre)
{
    Surface s;
    for (int row = 0; row < 33; ++row)
        for (int col = 0; col < 33; ++col)
            s.surface.setHeight(col, row, col < 16 ? 4.0f : 0.0f);
    // The nearest vertex is (5, 15), and the stroke reaches only to x = 13, well short of the step
    // at x = 32. Everything within it is already at 4 and must stay there.
    s.surface.flattenHeight(solid(10.0f, 30.0f, 3.0f));
    EXPECT_FLOAT_EQ(s.surface.height(5, 15), 4.0f);
    // Centred on the step's high side: the low vertices within reach rise to 4.
    s.surface.flattenHeight(solid(30.0f, 30.0f, 2.5f));
    // Vertex (16, 15) lies at (32, 30), 2 units from the centre and inside the radius of 2.5.
    EXPECT_NEAR(s.surface.height(16, 15), 4.0f, 1e-3f);
    // Centred on the last high column, so the blur mixes heights across the step: the low side
    // must rise above 0 and the high side drop below 4.
    s.surface.blurHeight({30.0f, 10.0f, 6.0f, 1.0f, &LinearBrush::instance()});
    EXPECT_GT(s.surface.height(16, 5), 0.0f);
    EXPECT_LT(s.surface.height(15, 5), 4.0f);
}
