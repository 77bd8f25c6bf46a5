#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace {

// Heights and colours from functions of the grid position; every height query is recorded.
class FieldGenerator : public terrain::ITerrainGenerator {
public:
    std::function<float(int, int)> height = [](int, int) { return 0.0f; };
    std::function<terrain::PackedColor(int, int)> color = [](int, int) { return 0u; };
    std::vector<std::pair<int, int>> heightQueries;

    float getHeightAt(int x, int y, int) override
    {
        heightQueries.emplace_back(x, y);
        return height(x, y);
    }
    terrain::PackedColor getColorAt(int x, int y, int) override { return color(x, y); }
    void getMaterialAt(int, int, int, std::uint32_t& a, std::uint32_t& b) override { a = b = 0; }
    std::int8_t getClutterIdxAt(int, int) override { return -1; }
    std::string getEffectMaterialAt(int, int) override { return {}; }
    const std::vector<terrain::TerrainAssetInstance>& getAssetsForCell(int, int, int) override { return m_assets; }
    const std::vector<terrain::TerrainResourceInstance>& getResourcesForCell(int, int) override { return m_resources; }
    const std::vector<terrain::TerrainCreationInstance>& getCreationsForCell(int, int) override { return m_creations; }

private:
    std::vector<terrain::TerrainAssetInstance> m_assets;
    std::vector<terrain::TerrainResourceInstance> m_resources;
    std::vector<terrain::TerrainCreationInstance> m_creations;
};

// A height that differs at every grid point, so that reading the wrong corner shows.
float distinctHeight(int x, int y) { return float(x) * 0.5f + float(y) * 7.0f + 3.0f; }

float length(const Vec3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

TEST(TerrainGenerator, InterpolatedHeightReadsTheFourCornersOfItsGridSquare)
{
    struct Case {
        float x, y;
        int level;
        std::vector<std::pair<int, int>> corners;  // in query order
        float expected;
    };
    const std::vector<Case> cases = {
        // On a grid point the sample itself, with its square starting there.
        {4.0f, 6.0f, 0, {{4, 6}, {6, 6}, {4, 8}, {6, 8}}, distinctHeight(4, 6)},
        // Inside [0, 2) at level 0 the square spans 0..2; at level 5 it spans 0..64.
        {1.0f, 0.0f, 0, {{0, 0}, {2, 0}, {0, 2}, {2, 2}}, (distinctHeight(0, 0) + distinctHeight(2, 0)) * 0.5f},
        {1.0f, 0.0f, 5, {{0, 0}, {64, 0}, {0, 64}, {64, 64}}, distinctHeight(0, 0) * (63.0f / 64.0f) + distinctHeight(64, 0) / 64.0f},
        // A negative grid point takes the square below with weight 1 on its far corner.
        {-2.0f, 0.0f, 0, {{-4, 0}, {-2, 0}, {-4, 2}, {-2, 2}}, distinctHeight(-2, 0)},
        {-1.0f, -1.0f, 0, {{-2, -2}, {0, -2}, {-2, 0}, {0, 0}},
         (distinctHeight(-2, -2) + distinctHeight(0, -2) + distinctHeight(-2, 0) + distinctHeight(0, 0)) * 0.25f},
        {10.0f, 20.0f, 2, {{8, 16}, {16, 16}, {8, 24}, {16, 24}},
         0.5f * (0.25f * distinctHeight(16, 24) + 0.75f * distinctHeight(8, 24)) + 0.5f * (0.25f * distinctHeight(16, 16) + 0.75f * distinctHeight(8, 16))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " level " + std::to_string(c.level));
        FieldGenerator generator;
        generator.height = distinctHeight;
        EXPECT_FLOAT_EQ(generator.getHeightInterpolated(c.x, c.y, c.level), c.expected);
        EXPECT_EQ(generator.heightQueries, c.corners);
    }
}

TEST(TerrainGenerator, InterpolatedColourBlendsEachChannelInItsOwnByte)
{
    struct Case {
        terrain::PackedColor c00, c10;
        float x;
        terrain::PackedColor expected;
    };
    const std::vector<Case> cases = {
        // At a corner the colour comes back exactly.
        {0x80402010u, 0x00000000u, 0.0f, 0x80402010u},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f, 0xFFFFFFFFu},
        // Half-way between black and white: 127.5 truncates to 127 in every channel.
        {0x00000000u, 0xFFFFFFFFu, 1.0f, 0x7F7F7F7Fu},
        // Channels do not bleed into each other: only red varies.
        {0x000000FFu, 0x00000000u, 1.0f, 0x0000007Fu},
        {0xFF000000u, 0x00000000u, 1.0f, 0x7F000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FieldGenerator generator;
        generator.color = [&](int x, int) { return x == 0 ? c.c00 : c.c10; };
        EXPECT_EQ(generator.getColorInterpolated(c.x, 0.0f, 0), c.expected);
    }
    // Four equal colours come back equal or one less in each channel, never more.
    for (terrain::PackedColor colour : {0x01020304u, 0x8899AABBu, 0xFE7F3300u}) {
        FieldGenerator generator;
        generator.color = [&](int, int) { return colour; };
        const terrain::PackedColor blended = generator.getColorInterpolated(0.7f, 1.3f, 0);
        for (int shift = 0; shift < 32; shift += 8) {
            const int in = int((colour >> shift) & 0xFF), out = int((blended >> shift) & 0xFF);
            EXPECT_TRUE(out == in || out == in - 1) << std::hex << colour << " channel " << shift;
        }
    }
}

TEST(TerrainGenerator, NormalsFollowTheSlopeAndStayUprightOnFlatGround)
{
    struct Case {
        const char* name;
        std::function<float(int, int)> height;
        int level;
        Vec3f expected;
    };
    const float r = 1.0f / std::sqrt(2.0f);
    const std::vector<Case> cases = {
        {"flat level 0", [](int, int) { return 5.0f; }, 0, {0, 0, 1}},
        {"flat level 5", [](int, int) { return -3.0f; }, 5, {0, 0, 1}},
        // Rising by 1 per unit along x tilts the normal 45 degrees towards -x.
        {"slope x", [](int x, int) { return float(x); }, 0, {-r, 0, r}},
        {"slope y level 3", [](int, int y) { return float(y); }, 3, {0, -r, r}},
        {"falling y", [](int, int y) { return -float(y); }, 1, {0, r, r}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldGenerator generator;
        generator.height = c.height;
        const Vec3f n = generator.getNormalAt(8, 16, c.level);
        EXPECT_NEAR(n.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(n.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(n.z, c.expected.z, 1e-6f);
    }
    FieldGenerator probe;
    probe.height = distinctHeight;
    probe.getNormalAt(8, 16, 1);
    const std::vector<std::pair<int, int>> order = {{12, 16}, {4, 16}, {8, 20}, {8, 12}};
    EXPECT_EQ(probe.heightQueries, order);
}

TEST(TerrainGenerator, InterpolatedNormalIsNotRenormalised)
{
    FieldGenerator flat;
    flat.height = [](int, int) { return 2.0f; };
    const Vec3f up = flat.getNormalInterpolated(3.3f, -7.1f, 0);
    EXPECT_FLOAT_EQ(up.z, 1.0f);
    EXPECT_FLOAT_EQ(length(up), 1.0f);

    // A ridge along x = 1: the normals at x = 0 and x = 2 lean opposite ways and their blend is short.
    FieldGenerator ridge;
    ridge.height = [](int x, int) { return -float(std::abs(x - 1)); };
    const Vec3f blended = ridge.getNormalInterpolated(1.0f, 0.0f, 0);
    EXPECT_LT(length(blended), 0.99f);
    EXPECT_NEAR(blended.x, 0.0f, 1e-6f);
}

TEST(TerrainGenerator, CoarseValuesAverageOnlyOffTheCoarserGrid)
{
    struct Case {
        int x, y, level;
        float expected;
    };
    auto h = distinctHeight;
    const std::vector<Case> cases = {
        // On the coarser grid (spacing 4 at level 0): the sample itself, no lift.
        {4, 8, 0, h(4, 8)},
        {-4, -8, 0, h(-4, -8)},
        // Between two coarse samples along x, along y, and in the middle of four.
        {2, 8, 0, (h(0, 8) + h(4, 8)) * 0.5f + 0.001f},
        {-2, 8, 0, (h(-4, 8) + h(0, 8)) * 0.5f + 0.001f},
        {4, 10, 0, (h(4, 8) + h(4, 12)) * 0.5f + 0.001f},
        {2, 2, 0, (h(4, 0) + h(0, 0) + h(0, 4) + h(4, 4)) * 0.25f + 0.001f},
        // Level 2: spacing 8, coarser grid 16.
        {8, 16, 2, (h(0, 16) + h(16, 16)) * 0.5f + 0.001f},
        {32, -16, 2, h(32, -16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " level " + std::to_string(c.level));
        FieldGenerator generator;
        generator.height = distinctHeight;
        EXPECT_FLOAT_EQ(generator.getCoarseHeightAt(c.x, c.y, c.level), c.expected);
    }
}

TEST(TerrainGenerator, CoarseNormalAveragesTheNormalsOfTheCoarserSamples)
{
    // A height field curved in x: normals differ at every x, so the average is distinguishable.
    FieldGenerator generator;
    generator.height = [](int x, int) { return float(x * x) * 0.05f; };
    const Vec3f onGrid = generator.getCoarseNormalAt(4, 0, 0);
    const Vec3f exact = generator.getNormalAt(4, 0, 0);
    EXPECT_EQ(onGrid, exact);

    const Vec3f between = generator.getCoarseNormalAt(2, 0, 0);
    const Vec3f left = generator.getNormalAt(0, 0, 0), right = generator.getNormalAt(4, 0, 0);
    EXPECT_FLOAT_EQ(between.x, (left.x + right.x) * 0.5f);
    EXPECT_FLOAT_EQ(between.z, (left.z + right.z) * 0.5f);
}
