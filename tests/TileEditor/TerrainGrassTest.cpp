// Grass samples: painting, erasing, the sampler and the clutter sections.
#include <gtest/gtest.h>

#include "TileEditorTestSupport.h"
#include "VorlixCommon/Constants/StartupConstants.h"
#include "VorlixCommon/Terrain/TileFormat.h"
#include "support/TestSupport.h"

namespace {

using namespace tilebuilder;

TEST(TerrainGrass, PaintingSetsSelectedKindsAndErasingClearsOnlyThem)
{
    vorlixSrand(7);
    TerrainSurface surface;
    surface.create(64, 64);
    TerrainGrass grass(&surface, tiletest::clutterKinds());
    grass.create(64, 64);
    // A Gauss stamp weighs above 1 at the centre: the divisor never drops below 1, so it paints.
    grass.paint({3}, {10.0f, 10.0f, 2.0f, 1.0f, &gaussBrush()}, false);
    EXPECT_EQ(grass.sampleAt(20, 20), 3);
    grass.paint({5}, {30.0f, 10.0f, 2.0f, 1.0f, &solidBrush()}, false);
    grass.paint({3}, {20.0f, 10.0f, 30.0f, 1.0f, &solidBrush()}, true);
    EXPECT_EQ(grass.sampleAt(20, 20), TerrainGrass::kNone);
    EXPECT_EQ(grass.sampleAt(60, 20), 5);

    float height = 0;
    std::uint32_t colour = 0;
    Vec3f normal;
    EXPECT_EQ(grass.sample(0, 0, 30.1f, 10.1f, height, colour, normal), 5);
    EXPECT_EQ(grass.sample(1, 0, 1.0f, 1.0f, height, colour, normal), -1) << "outside the tile";
}

TEST(TerrainGrass, SectionsCarryTheTableTheSamplesUse)
{
    TerrainGrass grass(nullptr, tiletest::clutterKinds());
    grass.create(128, 64);
    std::vector<std::uint8_t> buffer(tile::kSectionLimit);
    EXPECT_EQ(grass.writeCell(buffer.data(), buffer.size(), 1, 0), 16385u) << "an empty cell";
    EXPECT_EQ(buffer[0], 0);

    // A file whose table puts the grass at local index 3 gives the grass's own index 7.
    std::vector<std::uint8_t> section(1 + 17 + 16384, 255);
    section[0] = 1;
    section[1] = 3;
    std::copy(tiletest::kGrassUuid.bytes().begin(), tiletest::kGrassUuid.bytes().end(), section.begin() + 2);
    section[18 + 5] = 3;
    ASSERT_TRUE(grass.readCell(section.data(), section.size(), 0, 0, 5));
    EXPECT_EQ(grass.sampleAt(5, 0), 7);
    EXPECT_EQ(grass.writeCell(buffer.data(), buffer.size(), 0, 0), 16385u + 17u);
    EXPECT_EQ(buffer[1], 7);
    EXPECT_FALSE(grass.readCell(section.data(), section.size() - 1, 0, 0, 5)) << "short section";

    testsupport::RecordingConsole console(testsupport::AssertMode::Record);
    section[5] = 0xEE;  // a uuid nobody knows
    ASSERT_TRUE(grass.readCell(section.data(), section.size(), 0, 0, 5));
    EXPECT_EQ(grass.sampleAt(5, 0), 0);
    EXPECT_EQ(console.asserts.size(), 1u);

    // A sample whose index the table does not list grows nothing, beside one it does list.
    section[5] = tiletest::kGrassUuid.bytes()[3];
    section[18 + 6] = 4;
    ASSERT_TRUE(grass.readCell(section.data(), section.size(), 0, 0, 5));
    EXPECT_EQ(grass.sampleAt(5, 0), 7);
    EXPECT_EQ(grass.sampleAt(6, 0), TerrainGrass::kNone);
    EXPECT_EQ(console.asserts.size(), 2u);

    // A cell grown all over with kind 0 lists it, though no sample differs from the next.
    TerrainGrass uniform(nullptr, tiletest::clutterKinds());
    uniform.create(64, 64);
    uniform.paint({0}, {32.0f, 32.0f, 200.0f, 1.0f, &solidBrush()}, false);
    ASSERT_EQ(uniform.sampleAt(0, 0), 0);
    ASSERT_EQ(uniform.sampleAt(127, 127), 0);
    EXPECT_EQ(uniform.writeCell(buffer.data(), buffer.size(), 0, 0), 16385u + 17u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0);
}

}  // namespace
