// Ground clutter: the jittered sample pattern and its subsets, the kinds file with hostile
// entries, the instance records of a built cell, the rings of cells around the viewer and the
// "Foliage" density.
#include <gtest/gtest.h>

#include "AssetTestSupport.h"
#include "ClientTerrainTestSupport.h"
#include "VorlixCommon/Terrain/Client/Terrain3Clutter.h"
#include "VorlixCommon/Terrain/Client/Terrain3ClutterManager.h"

namespace {

using terrain::CellKey;
using terrain::ClutterCell;
using terrain::FloatPos;
using terrain::IntPos;
using terrain::Terrain3Clutter;
using terrain::Terrain3ClutterManager;

// One distance for each of the four subsets. An instance record carries its own ring's distance,
// 22 for a level 0 cell.
const float kDistances[4] = {22.0f, 54.0f, 86.0f, 118.0f};

// Every entry names the same mesh file, so kinds built here differ only by uuid and extra. A comma
// precedes extra, so an empty one would make the JSON invalid.
std::string kindEntry(const std::string& uuid, const std::string& extra)
{
    return R"({"uuid": ")" + uuid + R"(", "mesh": "m.obj", )" + extra + "}";
}

TEST(ClutterPatternTest, SubsetsSplitTheJitteredPatternByDensity)
{
    struct Case {
        std::int32_t extent, level;
        std::array<std::size_t, 4> sizes;
    };
    // The subsets take a quarter, a half, an eighth and the rest. Level 1 has 490 offsets: 122,
    // 245 and 61, which leaves 62. Level 5 gives the same as level 4, and levels of 0 or less give
    // nothing.
    const Case cases[] = {{32, 1, {122, 245, 61, 62}}, {32, 4, {764, 1528, 382, 382}}, {32, 5, {764, 1528, 382, 382}},
                          {32, 0, {0, 0, 0, 0}},       {32, -1, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        Terrain3ClutterManager manager(c.extent, kDistances, nullptr);
        manager.setDensityLevel(c.level);
        manager.rebuildSamplePattern();
        for (int s = 0; s < 4; ++s) EXPECT_EQ(manager.subsets()[s].size(), c.sizes[s]) << "level " << c.level << " subset " << s;
        // Offsets lie strictly inside the cell, so none falls on the border it shares with a
        // neighbour.
        for (const auto& subset : manager.subsets())
            for (const FloatPos& p : subset) ASSERT_TRUE(p.x > 0 && p.x < c.extent && p.y > 0 && p.y < c.extent);
    }
    Terrain3ClutterManager wide(64, kDistances, nullptr);
    wide.setDensityLevel(4);
    wide.rebuildSamplePattern();
    std::size_t total = 0;
    for (const auto& subset : wide.subsets()) total += subset.size();
    // Twice the extent is four times the area: the total is close to 4 * 3056, the level 4 count
    // for an extent of 32.
    EXPECT_EQ(total, 12246u);
    std::size_t level2 = 0;
    Terrain3ClutterManager two(32, kDistances, nullptr);
    two.setDensityLevel(2);
    two.rebuildSamplePattern();
    for (const auto& subset : two.subsets()) level2 += subset.size();
    EXPECT_EQ(level2, 1099u);
}

// Loads a kinds file from a temporary data folder into a manager with a cell extent of 32.
// Messages are recorded in log, and a test steers what grows where by replacing sampler.
class ClutterKinds : public ::testing::Test {
protected:
    void load(const std::string& text)
    {
        // The file has to be in place before init, which reads it.
        data.write("clutter.json", text);
        // The lambda looks up the sampler member at each call, so a test's replacement takes
        // effect without another init.
        manager.init(table, [this](IntPos cell, FloatPos offset, float& height, unsigned& colour, Vec3f& normal) {
            return sampler(cell, offset, height, colour, normal);
        }, "$GAME_DATA/clutter.json");
    }

    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data;
    Terrain3ClutterManager manager{32, kDistances, nullptr};
    terrain::ClutterTable table;
    terrain::ClutterSampler sampler = [](IntPos, FloatPos, float&, unsigned&, Vec3f&) { return -1; };
};

TEST_F(ClutterKinds, HostileEntriesAreReportedAndTheRestKeepConsecutiveIndices)
{
    // Five entries, of which the first and last are kept. The second uuid differs from the first
    // in its version digit, 0 instead of 4, and is refused like the text that is no uuid; the
    // fourth names an unknown material.
    load(R"({"clutterList": [
        )" + kindEntry("7d3f0a52-6c1e-4b8d-9f24-1e5a7c3b9d60", R"("material": "GroundVegetation", "slope": "Skew", "height": 0.7)") + R"(,
        )" + kindEntry("7d3f0a52-6c1e-0b8d-9f24-1e5a7c3b9d61", R"("material": "GroundClutter")") + R"(,
        )" + kindEntry("not a uuid", R"("material": "GroundClutter")") + R"(,
        )" + kindEntry("c4a81e37-2f5d-4e96-8b0c-6d2f9a1e7b46", R"("material": "Lava")") + R"(,
        )" + kindEntry("c4a81e37-2f5d-4e96-8b0c-6d2f9a1e7b45", R"("material": "GroundClutter", "slope": "rotate", "wind": true)") + R"(
    ]})");
    ASSERT_EQ(manager.definitions().size(), 2u) << log.dump();
    EXPECT_EQ(log.count("Invalid UUID"), 2) << log.dump();
    EXPECT_EQ(log.count("Unknown clutter material 'Lava'"), 1) << log.dump();
    const auto& grass = manager.definitions()[0];
    const auto& pebble = manager.definitions()[1];
    // "Skew" sets no slope flag but does not cost the entry its place; only the material's flag
    // remains.
    EXPECT_EQ(grass.flags, terrain::ClutterFlag_GroundVegetation) << "slope texts are exact";
    EXPECT_EQ(pebble.flags, terrain::ClutterFlag_SlopeRotate | terrain::ClutterFlag_Wind);
    // The fifth entry gets texture and table index 1: refused entries use up no index, so indices
    // can address the definitions directly.
    EXPECT_EQ(pebble.textureIndex, 1);
    EXPECT_EQ(table.at(uuidFromString("c4a81e37-2f5d-4e96-8b0c-6d2f9a1e7b45")), 1);
    // The two kinds keep separate materials even though both materials use the same pixel shader
    // entry.
    EXPECT_NE(grass.materialIndex, pebble.materialIndex);
    ASSERT_EQ(manager.materials().size(), 2u);
    EXPECT_EQ(manager.materials()[0].pixelEntry, manager.materials()[1].pixelEntry) << "both are the clutter shader";
    EXPECT_EQ(manager.materials()[0].defines, (std::vector<std::string>{"GBUFFER"}));
    EXPECT_EQ(grass.meshIndex, pebble.meshIndex) << "one mesh file, one mesh";
}

TEST_F(ClutterKinds, AnUnreadableFileLoadsNoKinds)
{
    load("{ not json");
    // A parse failure is logged and leaves both the definitions and the uuid table empty, with no
    // partial result.
    EXPECT_TRUE(manager.definitions().empty());
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(log.count("Failed to parse file '$GAME_DATA/clutter.json'"), 1) << log.dump();
}

TEST_F(ClutterKinds, ACellsInstancesCarryPlaceGroundKindAndRingAndSkipUnknownIndices)
{
    sampler = [](IntPos, FloatPos offset, float& height, unsigned& colour, Vec3f& normal) {
        height = 2.5f;
        colour = 0xFF336699u;
        normal = {0.0f, 0.6f, 0.8f};
        // Kinds 0, 1 and 2 in turn, and an index with no kind.
        const int k = static_cast<int>(offset.x * 7 + offset.y * 13) % 4;
        // 9 lies past the three kinds loaded below. The offset (2, 1) gives 14 + 13 = 27,
        // remainder 3, and so index 9; (1, 2) gives 33, remainder 1, and so kind 1.
        return k == 3 ? 9 : k;
    };
    load(R"({"clutterList": [)" + kindEntry("7d3f0a52-6c1e-4b8d-9f24-1e5a7c3b9d60", R"("material": "GroundVegetation", "height": 0.7, "scaleVariance": 0.3)") +
         "," + kindEntry("c4a81e37-2f5d-4e96-8b0c-6d2f9a1e7b45", R"("material": "GroundClutter", "height": 0.2)") +
         "," + kindEntry("c4a81e37-2f5d-4e96-8b0c-6d2f9a1e7b47", R"("material": "GroundVegetation", "height": 1.5)") + "]}");
    manager.setDensityLevel(1);
    // The pattern must exist before buildCell, which takes a level 0 cell's sample points from
    // subset 0.
    manager.rebuildSamplePattern();
    // With an extent of 32, cell (1, -2) covers x from 32 to 64 and y from -64 to -32, the ranges
    // checked for each instance below.
    const CellKey key{1, -2, 0, 0};
    ClutterCell& cell = manager.cells()[key];
    manager.buildCell(key, cell);
    ASSERT_EQ(cell.batches.size(), 2u) << "kinds 0 and 2 share mesh and material, so one batch";
    std::uint32_t total = 0;
    std::array<int, 3> seen{};
    for (const auto& [batchKey, batch] : cell.batches) {
        const rend::Renderable& renderable = *batch.renderable;
        total += renderable.m_uInstanceCount;
        for (std::uint32_t i = 0; i < renderable.m_uInstanceCount; ++i) {
            float r[12];
            // Each data block is one instance of 48 bytes, or twelve floats: the position comes
            // first, the height is in r[3] and the kind in r[8].
            std::memcpy(r, renderable.m_lods[0].subMeshes[0].dataBlocks[i].data(), 48);
            EXPECT_TRUE(r[0] >= 32.0f && r[0] < 64.0f && r[1] >= -64.0f && r[1] < -32.0f) << r[0] << "," << r[1];
            EXPECT_FLOAT_EQ(r[2], 2.5f);
            EXPECT_FLOAT_EQ(r[5], 0.6f);
            EXPECT_FLOAT_EQ(r[11], 22.0f);
            std::uint32_t tint;
            // r[9] holds the packed colour's bits and not a number, so the bytes are copied; a
            // conversion from float would change them.
            std::memcpy(&tint, &r[9], 4);
            const int kind = static_cast<int>(r[8]);
            ASSERT_TRUE(kind >= 0 && kind <= 2) << r[8];
            ++seen[kind];
            EXPECT_EQ(tint, kind == 1 ? 0xFFFFFFFFu : 0xFF336699u) << "vegetation takes the ground's colour, other clutter stays white";
            // The record carries the kind's own height unchanged, even for kind 0 with its
            // scaleVariance of 0.3.
            EXPECT_FLOAT_EQ(r[3], kind == 0 ? 0.7f : kind == 1 ? 0.2f : 1.5f);
        }
        // Tells the batches apart by the kind of their first instance. The count is tested first
        // because an empty batch has no block to read.
        const bool pebbles = renderable.m_uInstanceCount > 0 &&
                             renderable.m_lods[0].subMeshes[0].dataBlocks[0].size() == 48 && [&] {
                                 float r[12];
                                 std::memcpy(r, renderable.m_lods[0].subMeshes[0].dataBlocks[0].data(), 48);
                                 return r[8] == 1.0f;
                             }();
        EXPECT_FLOAT_EQ(batch.maximumHeight, pebbles ? 0.2f : 1.5f) << "the batch's tallest kind";
    }
    // The product is above zero only if all three kinds turned up, so no check in the loop passed
    // for want of instances.
    EXPECT_GT(seen[0] * seen[1] * seen[2], 0);
    EXPECT_LT(total, manager.subsets()[0].size()) << "unknown indices grow nothing";

    const terrain::ClutterBox box{{-1, -1, 0}, {1, 1, 2}};
    glm::mat4 scale(0.25f);
    scale[2][2] = 0.5f;
    scale[3] = glm::vec4(0, 0, 0, 7.0f);  // w is ignored
    // x and y shrink to a quarter and z to a half, so 2 becomes 1. A division by the w of 7 would
    // bring the x limit down to about 0.036.
    const terrain::ClutterBox t = Terrain3ClutterManager::transformAabb(box, scale);
    EXPECT_EQ(t.min, (std::array<float, 3>{-0.25f, -0.25f, 0.0f}));
    EXPECT_EQ(t.max, (std::array<float, 3>{0.25f, 0.25f, 1.0f}));
}

TEST(ClutterRingsTest, RingsFollowTheViewerAndTheDensityRebuildsThem)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    assettest::DataFolder data;
    data.write("Terrain/Database/clutter.json", R"({"clutterList": [)" +
                                                    kindEntry("7d3f0a52-6c1e-4b8d-9f24-1e5a7c3b9d60", R"("material": "GroundVegetation")") + "]}");
    // Records where the clutter map is asked and answers -1, no clutter, so this test follows
    // cells and lookups and not plants.
    struct Recorder : clientterraintest::SampleGenerator {
        std::int8_t getClutterIdxAt(int x, int y) override
        {
            asked.push_back({x, y});
            return -1;
        }
        std::vector<std::pair<int, int>> asked;
    };
    auto generator = std::make_shared<Recorder>();
    rend::RenderableProcessor processor{nullptr, 0};
    Terrain3Clutter clutter(&processor);
    terrain::ClutterTable table;
    clutter.init(table);
    clutter.setGenerator(generator);
    std::int32_t foliage = 1;
    clutter.setFoliageSource([&] { return foliage; });
    // The first check finds a density it has not applied yet and reports a change; the second sees
    // the same value and reports none.
    EXPECT_TRUE(clutter.checkFoliageSetting());
    EXPECT_FALSE(clutter.checkFoliageSetting());

    clutter.update(0.0f, 0.0f);
    std::array<int, 4> perSubset{};
    for (const CellKey& key : clutter.visibleCells()) ++perSubset[key.level];
    // Squares of 3, 5, 7 and 9 cells a side, the last two without their four corners: 49 - 4 = 45
    // and 81 - 4 = 77. Together they make the 156 cells expected further down.
    EXPECT_EQ(perSubset, (std::array<int, 4>{9, 25, 45, 77}));
    EXPECT_EQ(clutter.visibleCells().count({4, 4, 3, 0}), 0u) << "the large rings lose their corners";
    EXPECT_EQ(clutter.visibleCells().count({4, 3, 3, 0}), 1u);

    // The sampler asks the clutter map in half units, floored.
    generator->asked.clear();
    float h = 0;
    unsigned c = 0;
    Vec3f n;
    EXPECT_EQ(clutter.sample({0, 0}, {15.99f, 0.2f}, h, c, n), -1);
    EXPECT_EQ(clutter.sample({-1, 0}, {15.99f, 0.2f}, h, c, n), -1);
    // 15.99 * 2 = 31.98 floors to 31. In cell -1 the place is -32 + 15.99 = -16.01, doubled
    // -32.02, which floors to -33; cutting off the fraction would give -32 and ask the wrong
    // point.
    EXPECT_EQ(generator->asked, (std::vector<std::pair<int, int>>{{31, 0}, {-33, 0}}));

    // apply() acts on the added and removed lists, so it has to come before clearLists(); the next
    // update then reports only its own changes.
    clutter.apply();
    clutter.clearLists();
    clutter.update(31.0f, 5.0f);
    EXPECT_TRUE(clutter.addedCells().empty() && clutter.removedCells().empty()) << "moving inside the cell";
    clutter.update(-0.5f, 31.9f);
    // The rings keep their shape when the viewer changes cell, so as many cells leave as arrive.
    EXPECT_EQ(clutter.removedCells().size(), clutter.addedCells().size());
    EXPECT_EQ(clutter.visibleCells().count({-2, -1, 0, 0}), 1u) << "the viewer's cell is (-1, 0)";
    clutter.apply();
    clutter.clearLists();

    // A new density drops every cell; the next load builds them again; 0 leaves none.
    foliage = 3;
    ASSERT_TRUE(clutter.checkFoliageSetting());
    // The check itself queues all 156 cells for removal and rebuilds the sample pattern; the cells
    // leave the manager only with the apply() below.
    EXPECT_EQ(clutter.removedCells().size(), 156u);
    EXPECT_TRUE(clutter.visibleCells().empty());
    std::size_t offsets = 0;
    for (const auto& subset : clutter.manager()->subsets()) offsets += subset.size();
    // The level 3 total, between 1099 at level 2 and 3056 at level 4.
    EXPECT_EQ(offsets, 1961u);
    clutter.apply();
    EXPECT_TRUE(clutter.manager()->cells().empty());
    clutter.clearLists();
    // The viewer has not moved since the last update, so the rings must be filled again because
    // they are empty and not because a cell border was crossed.
    clutter.update(-0.5f, 31.9f);
    EXPECT_EQ(clutter.visibleCells().size(), 156u);
    foliage = 0;
    clutter.checkFoliageSetting();
    clutter.apply();
    clutter.clearLists();
    clutter.update(-0.5f, 31.9f);
    std::size_t none = 0;
    // Counts batches and not cells, since cells may still be listed at density 0 as long as they
    // hold nothing to draw.
    for (const auto& [key, cell] : clutter.manager()->cells()) none += cell.batches.size();
    EXPECT_EQ(none, 0u) << "density 0 grows nothing";
}

}  // namespace
