// One surface patch's geometry: where the generator is sampled, how quads are split, what the
// vertex stage receives, and the patch constants of each level.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ClientTerrainTestSupport.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/Terrain/Client/Terrain3Tile.h"

namespace {

using clientterraintest::SampleGenerator;
using terrain::Terrain3Tile;
using terrain::TerrainGpuVertex;

TEST(TerrainPatchGeometryTest, VerticesAndMaterialsAreTheLevelsGridSamples)
{
    struct Case {
        std::int32_t level, x0, y0, vertexStep, materialStep;
    };
    const Case cases[] = {{0, 0, 0, 2, 1}, {4, 0, 0, 32, 16}, {2, -184, 368, 8, 4}};
    for (const Case& c : cases) {
        // Heights name their sample point, so each vertex tells where it was sampled.
        SampleGenerator generator([](std::int32_t x, std::int32_t y) { return static_cast<float>(x + 10000 * y); });
        generator.recording = true;
        Terrain3Tile tile;
        tile.initSlot(3, "TerrainPatch_3");
        tile.generate(generator, c.x0, c.y0, c.level);
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 24; ++column)
                ASSERT_EQ(tile.vertices()[row * 24 + column].f[2],
                          static_cast<float>(c.x0 + column * c.vertexStep + 10000 * (c.y0 + row * c.vertexStep)))
                    << "level " << c.level << " vertex " << column << "," << row;
        std::set<std::pair<std::int32_t, std::int32_t>> materials;
        for (const auto& call : generator.calls) {
            EXPECT_EQ(call.level, c.level);
            if (call.kind == 'm') materials.insert({call.x, call.y});
        }
        ASSERT_EQ(materials.size(), 47u * 47u);
        EXPECT_EQ(materials.begin()->first, c.x0);
        EXPECT_EQ(materials.rbegin()->first, c.x0 + 46 * c.materialStep);
        EXPECT_EQ(materials.rbegin()->second, c.y0 + 46 * c.materialStep);
    }
}

TEST(TerrainPatchGeometryTest, QuadsSplitAlongTheDiagonalWhoseHeightsDifferLess)
{
    // Flat: every quad the default split. One raised vertex at (column 1, row 0) makes the quad at
    // the origin split along v .. v + 25 instead.
    SampleGenerator flat;
    Terrain3Tile tile;
    tile.initSlot(0, "TerrainPatch_0");
    tile.generate(flat, 0, 0, 0);
    for (int q = 0; q < 23 * 23; ++q) {
        const int v = (q / 23) * 24 + q % 23;
        const std::array<std::int32_t, 6> expected{v, v + 1, v + 24, v + 1, v + 25, v + 24};
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), tile.indices().begin() + q * 6)) << "quad " << q;
    }
    SampleGenerator raised([](std::int32_t x, std::int32_t y) { return x == 2 && y == 0 ? 1.0f : 0.0f; });
    tile.generate(raised, 0, 0, 0);
    const std::array<std::int32_t, 6> diagonal{0, 1, 25, 0, 25, 24};
    EXPECT_TRUE(std::equal(diagonal.begin(), diagonal.end(), tile.indices().begin()));
    // Both splits keep the triangles counter-clockwise seen from above.
    std::vector<TerrainGpuVertex> vertices;
    tile.buildGpuVertices(vertices);
    std::vector<std::uint16_t> corners;
    tile.buildGpuIndices(corners);
    ASSERT_EQ(corners.size(), 3174u);
    for (std::size_t t = 0; t < corners.size(); t += 3) {
        const float* a = vertices[corners[t]].position;
        const float* b = vertices[corners[t + 1]].position;
        const float* c = vertices[corners[t + 2]].position;
        ASSERT_GT((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), 0.0f) << "triangle " << t / 3;
    }
}

TEST(TerrainPatchGeometryTest, GpuVerticesCarryPositionColourAndSlotAndTheBoundsSpanThePatch)
{
    SampleGenerator hill([](std::int32_t x, std::int32_t y) { return 0.01f * static_cast<float>(x + y) - 3.0f; });
    hill.colour = (17u << 24) | (34u << 16) | (51u << 8) | 68u;
    Terrain3Tile tile;
    tile.initSlot(7, "TerrainPatch_7");
    tile.generate(hill, 736, -736, 4);
    std::vector<TerrainGpuVertex> vertices;
    tile.buildGpuVertices(vertices);
    // One GPU vertex per record, row-major; the triangles index them.
    ASSERT_EQ(vertices.size(), 576u);
    EXPECT_EQ(vertices.size() * sizeof(TerrainGpuVertex), 36864u);
    std::vector<std::uint16_t> corners;
    tile.buildGpuIndices(corners);
    ASSERT_EQ(corners.size(), 3174u);
    for (std::size_t k = 0; k < corners.size(); ++k) ASSERT_EQ(corners[k], tile.indices()[k]) << k;
    EXPECT_FLOAT_EQ(vertices[25].position[0], 32.0f) << "record 25 is column 1 of row 1";
    EXPECT_FLOAT_EQ(vertices[25].position[1], 32.0f);
    const TerrainGpuVertex& first = vertices[0];
    EXPECT_FLOAT_EQ(first.position[0], 0.0f);
    EXPECT_FLOAT_EQ(first.position[2], 0.01f * (736 - 736) - 3.0f);
    EXPECT_FLOAT_EQ(first.texCoord[2], 7.0f);
    const float bytes[4] = {17.0f / 256, 34.0f / 256, 51.0f / 256, 68.0f / 256};
    for (int b = 0; b < 4; ++b) EXPECT_FLOAT_EQ(first.colour[b], bytes[b]);
    // Vertex (23, 23) is the far corner: 736 units at level 4, u = v = 1.
    const auto far = std::find_if(vertices.begin(), vertices.end(), [](const TerrainGpuVertex& v) {
        return v.position[0] == 736.0f && v.position[1] == 736.0f;
    });
    ASSERT_NE(far, vertices.end());
    EXPECT_FLOAT_EQ(far->texCoord[0], 1.0f);
    EXPECT_FLOAT_EQ(far->texCoord[1], 1.0f);
    // Bounds: x and y span the patch, z the heights (lowest at (736, -736), highest 1472 further).
    EXPECT_FLOAT_EQ(tile.boundsMin()[0], 0.0f);
    EXPECT_FLOAT_EQ(tile.boundsMax()[1], 736.0f);
    EXPECT_FLOAT_EQ(tile.boundsMin()[2], -3.0f);
    EXPECT_NEAR(tile.boundsMax()[2], 0.01f * 1472 - 3.0f, 1e-4f);
}

TEST(TerrainPatchGeometryTest, ATileLentAgainAfterItsUploadRebuildsTheSameVertices)
{
    // The surface frees a tile's CPU arrays once the patch is on the GPU; the next patch the
    // tile takes must get its grid fields (position, u, v, slot) back, not zeros.
    SampleGenerator hill([](std::int32_t x, std::int32_t y) { return 0.02f * static_cast<float>(x - y); });
    Terrain3Tile tile;
    tile.initSlot(9, "TerrainPatch_9");
    tile.generate(hill, 184, 368, 2);
    std::vector<TerrainGpuVertex> first;
    tile.buildGpuVertices(first);
    tile.releaseGeometry();
    ASSERT_FALSE(tile.hasGeometry());
    tile.generate(hill, 184, 368, 2);
    std::vector<TerrainGpuVertex> again;
    tile.buildGpuVertices(again);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t v = 0; v < first.size(); ++v)
        ASSERT_EQ(std::memcmp(&again[v], &first[v], sizeof(TerrainGpuVertex)), 0) << "vertex " << v;
    // Level 2 spans 23 x 8 units: u and v follow the position, the slot is the tile's.
    bool farCorner = false;
    for (const TerrainGpuVertex& v : again) {
        ASSERT_NEAR(v.texCoord[0] * 184.0f, v.position[0], 1e-3f);
        ASSERT_NEAR(v.texCoord[1] * 184.0f, v.position[1], 1e-3f);
        ASSERT_FLOAT_EQ(v.texCoord[2], 9.0f);
        farCorner = farCorner || (v.position[0] == 184.0f && v.position[1] == 184.0f);
    }
    EXPECT_TRUE(farCorner);
}

TEST(TerrainPatchGeometryTest, PatchConstantsHoldOriginMorphBandLevelAndSeams)
{
    struct Case {
        std::int32_t level;
        float start, end, inverse;
    };
    const Case cases[] = {{0, 86.946175f, 94.946175f, 0.125f},
                          {1, 173.89235f, 189.89235f, 0.0625f},
                          {2, 347.7847f, 379.7847f, 0.03125f},
                          {3, 695.5694f, 759.5694f, 0.015625f},
                          {4, 1391.1388f, 1519.1388f, 0.0078125f}};
    for (const Case& c : cases) {
        terrain::NodeRecord record;
        record.x = -92;
        record.y = 46;
        record.level = c.level;
        record.seams = {true, false, false, true};
        const std::array<float, 16> k = terrain::Terrain3Surface::patchConstants(record);
        EXPECT_FLOAT_EQ(k[0], -92.0f);
        EXPECT_FLOAT_EQ(k[1], 46.0f);
        EXPECT_FLOAT_EQ(k[2], 0.02f);
        EXPECT_NEAR(k[4], c.start, 2e-3f) << "level " << c.level;
        EXPECT_NEAR(k[5], c.end, 2e-3f);
        EXPECT_NEAR(k[6], c.inverse, 1e-4f);
        EXPECT_FLOAT_EQ(k[7], static_cast<float>(c.level));
        EXPECT_EQ((std::array<float, 4>{k[8], k[9], k[10], k[11]}), (std::array<float, 4>{1, 0, 0, 1}));
    }
}

}  // namespace
