// The edited ground: height, colour and material stamps, the triangle split, mip sections and the
// height field's picking.
#include <gtest/gtest.h>

#include <cstring>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include "TileEditorCommon/TerrainSurface.h"
#include "VorlixCommon/Terrain/TileFormat.h"

namespace {

using namespace tilebuilder;

// A flat white surface of size x size metres.
#define FLAT_SURFACE(name, size) \
    TerrainSurface name;         \
    name.create(size, size)

TEST(TerrainSurface, HeightStampsRaiseWithoutLimitLowerToTheFloorAndSpareALockedBorder)
{
    // Vertices lie 2 metres apart, 33 to a row here, so vertex (4, 16) stands at (8, 32), inside
    // the radius of 20. Vertex (0, 16) is the stroke's very centre, so only the border lock keeps
    // it at 0.
    TerrainSurface surface;
    surface.create(64, 64);
    surface.m_bLockBorder = true;
    const BrushStroke stroke{0.0f, 32.0f, 20.0f, 1.0f, &solidBrush()};
    // 200 steps of -1 would reach -200, but the height stops at the floor of -95. The 300 raises
    // then count from there and end at 205, with no memory of the depth cut off.
    for (int i = 0; i < 200; ++i) surface.raiseLower(stroke, -1.0f);
    EXPECT_EQ(surface.height(4, 16), TerrainSurface::kLowestHeight);
    EXPECT_EQ(surface.height(0, 16), 0.0f) << "border";
    for (int i = 0; i < 300; ++i) surface.raiseLower(stroke, 1.0f);
    EXPECT_EQ(surface.height(4, 16), -95.0f + 300.0f);
    // Colour reaches the border all the same.
    surface.paintColour({0, 0, 0, 1}, stroke);
    EXPECT_EQ(surface.vertices()[std::size_t(16 * 33)].colour, 0xFF000000u);
    EXPECT_TRUE(surface.m_bDirty);
}

TEST(TerrainSurface, MaterialStampsSetAndEraseOneChannel)
{
    FLAT_SURFACE(surface, 64);
    const BrushStroke stroke{10.0f, 10.0f, 3.0f, 1.0f, &solidBrush()};
    surface.paintMaterial(1, false, stroke);
    surface.paintMaterial(5, false, stroke);
    // Texels lie 1 metre apart, 65 to a row here. Materials 0 to 3 are the channels of the low
    // texel and 4 to 7 those of the high one, so material 5 is channel 1 of texelsHigh.
    const std::size_t texel = 10 * 65 + 10;
    EXPECT_EQ(surface.texelsHigh()[texel], (TerrainSurface::Texel{0, 255, 0, 0}));
    surface.paintMaterial(5, true, stroke);
    EXPECT_EQ(surface.texelsHigh()[texel][1], 0);
    EXPECT_EQ(surface.texelsLow()[texel][1], 255) << "other weights stay";
    surface.paintMaterial(8, false, stroke);  // no such material
    EXPECT_EQ(surface.texelsHigh()[texel], (TerrainSurface::Texel{0, 0, 0, 0}));
}

TEST(TerrainSurface, MaterialStampsOnALoadedSurfaceStartFromTheLoadedWeights)
{
    // Texel (10, 10) of a level 0 section holds 102 (0.4) for material 1 and 204 (0.8) for 5.
    std::vector<std::uint8_t> section(TerrainSurface::mipSectionSize(0));
    {
        FLAT_SURFACE(source, 64);
        ASSERT_EQ(source.writeMip(section.data(), section.size(), 0, 0, 0), section.size());
    }
    // A level 0 section is 33 x 33 vertex records, then 65 x 65 texel records, each of 8 bytes. A
    // texel record holds the four low weights and then the four high ones, so material 5 is its
    // byte 5.
    const std::size_t texel = 10 * 65 + 10, record = 8 * 33 * 33 + 8 * texel;
    section[record + 1] = 102;
    section[record + 5] = 204;
    // Loaded into a fresh surface, and into one whose weights earlier strokes had already used.
    for (const bool strokedBefore : {false, true}) {
        FLAT_SURFACE(surface, 64);
        // This stroke stays far from texel (10, 10), so it could change the result only through
        // weights the surface keeps beside its texels; readMip has to replace those too.
        if (strokedBefore) surface.paintMaterial(1, false, {40.0f, 40.0f, 3.0f, 1.0f, &solidBrush()});
        ASSERT_TRUE(surface.readMip(section.data(), section.size(), 0, 0, 5));
        const BrushStroke stroke{10.0f, 10.0f, 1.0f, 0.2f, &solidBrush()};
        // With a strength of 0.2, material 1 goes from 0.4 to 0.6 (153), material 5 from 0.8 down
        // to 0.6 (153) and material 2 from 0 to 0.2 (51).
        surface.paintMaterial(1, false, stroke);
        surface.paintMaterial(5, true, stroke);
        surface.paintMaterial(2, false, stroke);
        EXPECT_EQ(surface.texelsLow()[texel], (TerrainSurface::Texel{0, 153, 51, 0})) << strokedBefore;
        EXPECT_EQ(surface.texelsHigh()[texel], (TerrainSurface::Texel{0, 153, 0, 0})) << strokedBefore;
    }
}

TEST(TerrainSurface, QuadsAreCutAlongTheDiagonalWithLessHeightDifference)
{
    FLAT_SURFACE(surface, 4);
    surface.rebuild();
    // In the first quad a, b, c and d are vertices 0, 1, 3 and 4. Flat ground is a tie, and a tie
    // goes to b-c.
    EXPECT_EQ((std::vector<std::uint32_t>(surface.indices().begin(), surface.indices().begin() + 6)),
              (std::vector<std::uint32_t>{0, 1, 3, 1, 4, 3}))
        << "flat: along b-c";
    // The radius of 1 reaches no other vertex, as the nearest is 2 metres away. Now b and c differ
    // by 1 and a and d by 0, so the cut moves to a-d.
    surface.raiseLower({2.0f, 0.0f, 1.0f, 1.0f, &solidBrush()}, 1.0f);  // raises b (vertex 1)
    surface.rebuild();
    EXPECT_EQ((std::vector<std::uint32_t>(surface.indices().begin(), surface.indices().begin() + 6)),
              (std::vector<std::uint32_t>{0, 1, 4, 0, 4, 3}));
}

TEST(TerrainSurface, FlattenPullsTowardsTheHeightAroundTheCentre)
{
    FLAT_SURFACE(surface, 64);
    surface.raiseLower({10.0f, 10.0f, 0.5f, 4.0f, &solidBrush()}, 1.0f);  // vertex (5, 5) to 4
    ASSERT_EQ(surface.height(5, 5), 4.0f);
    surface.flatten({10.0f, 10.0f, 1.0f, 1.0f, &solidBrush()});
    EXPECT_NEAR(surface.height(5, 5), 2.0f, 0.05f);
}

TEST(TerrainSurface, MipSectionsHaveTheirSizesAndLevelZeroRestoresTheGround)
{
    FLAT_SURFACE(surface, 128);
    surface.raiseLower({70.0f, 40.0f, 30.0f, 0.8f, &smoothBrush()}, 1.0f);
    surface.paintColour({0.3f, 0.5f, 0.9f, 1.0f}, {80.0f, 30.0f, 20.0f, 0.6f, &linearBrush()});
    surface.paintMaterial(3, false, {90.0f, 20.0f, 15.0f, 0.7f, &linearBrush()});
    surface.paintMaterial(6, false, {100.0f, 30.0f, 15.0f, 0.7f, &linearBrush()});
    std::vector<std::uint8_t> buffer(tile::kSectionLimit);
    // Each size is 8 * (n * n + m * m) bytes, with n = 32 / 2^k + 1 and m = 64 / 2^k + 1: level 0
    // gives 8 * (1089 + 4225) = 42512, level 5 gives 8 * (4 + 9) = 104.
    const std::size_t sizes[6] = {42512, 11024, 2960, 848, 272, 104};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(surface.writeMip(buffer.data(), buffer.size(), 1, 0, k), sizes[k]);
    // Level k takes every 2^k-th vertex and texel of cell (1, 0), where the strokes are: height
    // and colour, then the texels' low and high bytes.
    for (int k = 1; k < 6; ++k) {
        ASSERT_GT(surface.writeMip(buffer.data(), buffer.size(), 1, 0, k), 0u);
        const int step = 1 << k, n = 32 / step + 1, m = 64 / step + 1;
        const std::uint8_t* p = buffer.data();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j, p += 8) {
                // The surface has 65 vertices to a row, and cell (1, 0) starts at column 32, the
                // border it shares with cell (0, 0).
                const std::size_t v = std::size_t(i * step * 65 + 32 + j * step);
                float z;
                std::uint32_t colour;
                std::memcpy(&z, p, 4);
                std::memcpy(&colour, p + 4, 4);
                ASSERT_EQ(z, surface.heights()[v]) << "level " << k << " vertex " << i << ", " << j;
                ASSERT_EQ(colour, surface.vertices()[v].colour) << "level " << k << " vertex " << i << ", " << j;
            }
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j, p += 8) {
                // p has run on past the vertex records to the texels, whose rows are 129 long with
                // the cell starting at texel 64.
                const std::size_t t = std::size_t(i * step * 129 + 64 + j * step);
                ASSERT_EQ(std::memcmp(p, surface.texelsLow()[t].data(), 4), 0) << "level " << k << " texel " << i << ", " << j;
                ASSERT_EQ(std::memcmp(p + 4, surface.texelsHigh()[t].data(), 4), 0) << "level " << k << " texel " << i << ", " << j;
            }
    }

    FLAT_SURFACE(back, 128);
    // Cleared so that the flag checked below can only have been set by readMip.
    back.m_bDirty = false;
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 2; ++cx) {
            const std::size_t size = surface.writeMip(buffer.data(), buffer.size(), cx, cy, 0);
            ASSERT_TRUE(back.readMip(buffer.data(), size, cx, cy, 5));
        }
    EXPECT_TRUE(back.m_bDirty);
    EXPECT_EQ(back.heights(), surface.heights());
    // No rebuild() has run on this surface, so readMip itself must keep the height list, the
    // vertex positions and the float colours in step.
    for (std::size_t v = 0; v < surface.vertices().size(); ++v) {
        ASSERT_EQ(back.vertices()[v].colour, surface.vertices()[v].colour);
        ASSERT_EQ(back.vertices()[v].position[2], surface.heights()[v]);
        ASSERT_EQ(packColour(back.colors()[v]), surface.vertices()[v].colour);
    }
    EXPECT_EQ(back.texelsLow(), surface.texelsLow());
    EXPECT_EQ(back.texelsHigh(), surface.texelsHigh());
    EXPECT_FALSE(back.readMip(buffer.data(), 42511, 0, 0, 5)) << "short section";
}

TEST(TerrainSurface, AMipSectionReachingPastTheSurfaceFillsOnlyWhatLiesOnIt)
{
    // Cell (1, 0) of a surface one cell wide: only the cell's first column, the shared border,
    // lies on it.
    std::vector<std::uint8_t> section(tile::kSectionLimit);
    const std::size_t n = 33, m = 65;
    for (std::size_t i = 0; i < n * n; ++i) {
        // Heights and weights both start at 1, so a written value can't be mistaken for the 0 of
        // untouched ground.
        const float z = float(i + 1);
        std::memcpy(&section[8 * i], &z, 4);
    }
    for (std::size_t i = 0; i < m * m; ++i) section[8 * (n * n + i)] = std::uint8_t(1 + i % 200);
    FLAT_SURFACE(surface, 64);
    ASSERT_TRUE(surface.readMip(section.data(), 8 * (n * n + m * m), 1, 0, 5));
    // The cell's first column lands on surface column 32, so row 2 there must show record 2 * 33 =
    // 66, whose height is 67.
    for (int row = 0; row <= 32; ++row)
        for (int col = 0; col <= 32; ++col)
            ASSERT_EQ(surface.height(col, row), col == 32 ? float(std::size_t(row) * n + 1) : 0.0f) << col << ", " << row;
    for (int ty = 0; ty <= 64; ++ty)
        for (int tx = 0; tx <= 64; ++tx)
            ASSERT_EQ(surface.texelsLow()[std::size_t(ty * 65 + tx)][0], tx == 64 ? std::uint8_t(1 + (ty * 65) % 200) : 0)
                << tx << ", " << ty;
}

TEST(TerrainSurface, TheHeightFieldAnswersPickRaysWhereTheGroundIs)
{
    // Locals are destroyed in reverse order, so the surface goes before the world it was given,
    // and the world before the broadphase and dispatcher it points to.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    TerrainSurface surface(&world);
    surface.create(64, 64);
    surface.raiseLower({40.0f, 20.0f, 6.0f, 1.0f, &solidBrush()}, 5.0f);
    surface.rebuild();
    // The ray test goes through the broadphase boxes first, so they are brought up to date after
    // the ground has changed.
    world.updateAabbs();
    btCollisionWorld::ClosestRayResultCallback hit(btVector3(40, 20, 100), btVector3(40, 20, -100));
    // With group and mask 1 the ray meets only objects that share that bit, so the height field
    // has to be registered with it.
    hit.m_collisionFilterGroup = 1;
    hit.m_collisionFilterMask = 1;
    world.rayTest(btVector3(40, 20, 100), btVector3(40, 20, -100), hit);
    ASSERT_TRUE(hit.hasHit());
    EXPECT_NEAR(hit.m_hitPointWorld.z(), 5.0f, 1e-3f);
    surface.release();
    EXPECT_EQ(world.getNumCollisionObjects(), 0);
}

}  // namespace
