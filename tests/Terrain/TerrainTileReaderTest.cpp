/*
 * Checks the terrain tile reader against small tile files on disk: which sample a position maps
 * to, how lists are filtered, what each file version yields, how reads are cached, and what a
 * caller gets when a file is missing, damaged or refused. Most tests build a fresh Tiles, whose
 * reader asks a callback for the path of a tile id, while a recording console collects log lines
 * and assertions. Expected samples come from probeHeight and probeColor, given level, cell, column
 * and row. Cache, log and lookup counter last as long as the fixture, so the order of calls within
 * a test matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Terrain/TileTestSupport.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"

using terrain::TerrainTileReader;
using terrain::TileCellKey;
using namespace tiletest;

namespace {

// Both uuids stand in the clutter list of probe.tile, which its grid refers to by local index: A
// is local 0, B local 1.
const Uuid kClutterA = uuidFromString("6a1f0c3e-2b4d-4e8f-9a7c-5d3e1f2a4b6c");
const Uuid kClutterB = uuidFromString("1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
// Assets placed in probe.tile. A occurs twice in a cell's list, at a fine level and at the
// coarsest one used, so filtering by level cannot be mistaken for dropping duplicates.
const Uuid kAssetA = uuidFromString("aa000000-0000-4000-8000-000000000001");
const Uuid kAssetB = uuidFromString("aa000000-0000-4000-8000-000000000002");
const Uuid kAssetC = uuidFromString("aa000000-0000-4000-8000-000000000003");

// Addresses one cell by tile id and offset within the tile. The probe tile is 2 x 1 cells, so x
// may be 0 or 1 and y must be 0; other offsets are used to provoke the range error.
TileCellKey key(std::uint32_t id, int x = 0, int y = 0)
{
    TileCellKey k;
    k.m_tileId = id;
    k.m_offset.m_x = x;
    k.m_offset.m_y = y;
    return k;
}

// Tile ids name files below "$GAME_DATA/Terrain/Tiles/"; every lookup is counted, so a test sees
// when the reader went to the file.
struct Tiles {
    // Declared ahead of the reader, so the files are set up before it and outlive it.
    TileFolder folder;
    // Record mode collects assertions in log.asserts, so a test runs on past one and compares its
    // text afterwards.
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    // A test may add or redirect an id here, but must do so before the first read of it. An id
    // that is not listed falls back to probe.tile.
    std::map<int, std::string> names{{1, "probe.tile"},
                                     {2, "borderless.tile"},
                                     {3, "version1000000.tile"},
                                     {4, "outdated_v2.tile"},
                                     {5, "missing.tile"}};
    // Counts path lookups, which stand for file reads: a cached cell leaves it unchanged, and a
    // missing file still adds one.
    int opens = 0;
    // The lambda captures this, so a Tiles must stay where it was built; in a copy, the reader
    // would still call into the old object.
    TerrainTileReader reader{[this](int id) {
        ++opens;
        const auto found = names.find(id);
        return "$GAME_DATA/Terrain/Tiles/" + (found != names.end() ? found->second : std::string("probe.tile"));
    }};
};

}  // namespace

// Positions run from 0 to 64 inclusive, and height samples lie 2 << level units apart: 33 a side
// at level 0, two a side at level 5.
TEST(TerrainTileReader, SamplesComeFromTheirCellLevelAndGridPosition)
{
    Tiles t;
    struct Case {
        int cell, level, x, y;
        int column, row;  // expected grid sample
    };
    // Column and row are the position divided by the level's step. At level 0 (step 2) position
    // (6, 4) is column 3, row 2; at level 3 (step 16) position (48, 16) is column 3, row 1.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0, 0},   {0, 0, 2, 0, 1, 0},   {0, 0, 6, 4, 3, 2},    {1, 0, 10, 62, 5, 31},
        // The shared border sample at 64 is the last of the grid.
        {0, 0, 64, 64, 32, 32}, {1, 5, 64, 0, 1, 0}, {0, 3, 48, 16, 3, 1}, {1, 1, 4, 8, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cell " + std::to_string(c.cell) + " level " + std::to_string(c.level) + " at " +
                     std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(t.reader.getHeight(key(1, c.cell), c.level, c.x, c.y), probeHeight(c.level, c.cell, c.column, c.row));
        EXPECT_EQ(t.reader.getColor(key(1, c.cell), c.level, c.x, c.y), probeColor(c.level, c.cell, c.column, c.row));
    }
    struct MaterialCase {
        int cell, level, x, y;
        std::uint32_t first, second;
    };
    // Materials lie twice as dense as heights, with a step of 1 << level. At level 2 the position
    // (8, 12) is column 2, row 3, and these show in the two low bytes of 0x11020302.
    const std::vector<MaterialCase> materials = {
        {0, 0, 0, 0, 0x11000000u, 0x22000000u},
        {0, 0, 1, 3, 0x11000301u, 0x22000000u},
        {1, 0, 64, 64, 0x11004040u, 0x22000001u},
        {0, 2, 8, 12, 0x11020302u, 0x22000000u},
        {1, 5, 32, 64, 0x11050201u, 0x22000001u},
    };
    for (const MaterialCase& c : materials) {
        // 7 is expected by no case, so an output the reader fails to write is noticed.
        std::uint32_t a = 7, b = 7;
        t.reader.getMaterial(key(1, c.cell), c.level, c.x, c.y, a, b);
        EXPECT_EQ(a, c.first) << c.x << ", " << c.y << " level " << c.level;
        EXPECT_EQ(b, c.second);
    }
    EXPECT_TRUE(t.log.asserts.empty());
    EXPECT_EQ(t.log.errorCount(), 0) << t.log.dump();
}

TEST(TerrainTileReader, PositionsOffTheGridOrOutsideTheCellReadEmptyOrTheLowerSample)
{
    Tiles t;
    // Past the cell or before it: the empty result, with no assertion.
    EXPECT_EQ(t.reader.getHeight(key(1), 0, 65, 0), 0.0f);
    // The 65 above is off the grid as well as outside the cell and still asserts nothing, so the
    // range has to be checked before the grid. -2 and 66 lie on the step of 2 and fail on range
    // alone.
    EXPECT_EQ(t.reader.getHeight(key(1), 0, 0, -2), 0.0f);
    EXPECT_EQ(t.reader.getColor(key(1), 0, 66, 0), 0xFFFFFFFFu);
    // Clutter has 128 positions a side, 0 to 127, with no shared border sample; -1 means no
    // clutter.
    EXPECT_EQ(t.reader.getClutterIdx(key(1), 128, 0), -1);
    EXPECT_TRUE(t.log.asserts.empty());
    // Between samples: the assertion, then the sample at the next lower multiple.
    EXPECT_EQ(t.reader.getHeight(key(1), 1, 2, 0), probeHeight(1, 0, 0, 0));
    // Level 1 has a step of 4, so x = 2 falls to column 0. The text is the asserted condition
    // itself, so rewording that condition in the reader breaks this check.
    EXPECT_EQ(t.log.asserts, (std::vector<std::string>{"x % lodScale == 0 && y % lodScale == 0"}));
}

TEST(TerrainTileReader, TileIdZeroHasNoSamplesButStillReadsItsLists)
{
    Tiles t;
    // Id 0 gets a readable file, so the empty samples below come from the id and not from a failed
    // open.
    t.names[0] = "probe.tile";
    std::uint32_t a = 1, b = 1;
    EXPECT_EQ(t.reader.getHeight(key(0), 0, 0, 0), 0.0f);
    EXPECT_EQ(t.reader.getColor(key(0), 0, 0, 0), 0xFFFFFFFFu);
    t.reader.getMaterial(key(0), 0, 0, 0, a, b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(t.reader.getClutterIdx(key(0), 0, 0), -1);
    // The sample calls turn id 0 away before they ask for a path.
    EXPECT_EQ(t.opens, 0);
    EXPECT_EQ(t.reader.getAssets(key(0), 0).size(), 4u);
    EXPECT_EQ(t.reader.getCreations(key(0)).size(), 2u);
    // One lookup each: assets and creations are fetched separately.
    EXPECT_EQ(t.opens, 2);
}

TEST(TerrainTileReader, ClutterIsMappedToGlobalIndicesWhenRead)
{
    Tiles t;
    // A's global index is 3; B's only keeps its low 8 bits. The tile's third uuid is unknown.
    t.reader.setClutterTable({{kClutterA, 3}, {kClutterB, 0x107}});
    // The row shifts the pattern: (0, 1) and (4, 9) both have (x + y) % 4 == 1, which is B, and
    // 0x107 & 0xFF = 7. The two failures differ: an unknown uuid gives index 0, a local index
    // missing from the table gives -1.
    struct Case {
        int x, y;
        std::int8_t expected;
    };
    // Local indices run 0, 1, none, 5 along each row (make_tiles.py); (127, 127) holds local 7,
    // which the table lacks.
    const std::vector<Case> cases = {{0, 0, 3}, {1, 0, 7}, {2, 0, -1}, {3, 0, 0}, {0, 1, 7}, {4, 9, 7}, {127, 127, -1}};
    for (const Case& c : cases) EXPECT_EQ(t.reader.getClutterIdx(key(1), c.x, c.y), c.expected) << c.x << ", " << c.y;
    EXPECT_EQ(t.log.asserts,
              (std::vector<std::string>{"false && \"Uuid dosen't exist in the clutter manager, defaulting to 0.\"",
                                        "find_it != localToGlobalIdx.end() && \"This should never happend, problem in the exporter?\""}));
    // A grid already read keeps the table it was read with.
    t.reader.setClutterTable({{kClutterA, 9}});
    // A's new index 9 does not show, because setting the table leaves cached grids alone. The
    // table therefore has to be set before a cell's clutter is first read.
    EXPECT_EQ(t.reader.getClutterIdx(key(1), 0, 0), 3);
}

TEST(TerrainTileReader, AssetListsHoldTheirDetailLevelAndAllCoarserOnes)
{
    Tiles t;
    struct Case {
        int level;
        std::vector<Uuid> uuids;
    };
    // The lists show where each record belongs: the first A to level 0, B and C to level 2, the
    // last A to level 3. Level 1 has none of its own, so it returns the same list as level 2.
    for (const Case& c : std::vector<Case>{{0, {kAssetA, kAssetB, kAssetC, kAssetA}},
                                           {1, {kAssetB, kAssetC, kAssetA}},
                                           {2, {kAssetB, kAssetC, kAssetA}},
                                           {3, {kAssetA}},
                                           {4, {}},
                                           {5, {}}}) {
        std::vector<Uuid> uuids;
        for (const auto& asset : t.reader.getAssets(key(1), c.level)) uuids.push_back(asset.uuid);
        EXPECT_EQ(uuids, c.uuids) << "level " << c.level;
    }
    const auto& assets = t.reader.getAssets(key(1, 1), 0);
    // Asserted rather than expected, since the indexing below would run past a shorter list.
    ASSERT_EQ(assets.size(), 4u);
    EXPECT_EQ(assets[0].pos, (Vec3f{2.0f, 2.0f, 3.0f}));
    EXPECT_EQ(assets[0].scale, 1.5f);
    EXPECT_EQ(assets[0].colors, (std::map<std::string, std::uint32_t>{{"rock", 0x11223344u}}));
    EXPECT_EQ(assets[0].slopeNormal, (Vec3f{0.0f, 0.0f, 1.0f}));
    // A quarter turn about z, where z and w are both the square root of one half. That has no
    // exact float, hence the tolerant comparison; values such as 1.5 and 63.5 are exact.
    EXPECT_FLOAT_EQ(assets[1].rot.z, 0.7071068f);
    EXPECT_FLOAT_EQ(assets[1].rot.w, 0.7071068f);
    EXPECT_EQ(assets[1].scale, 2.0f);
    // A repeated colour name keeps the last colour.
    EXPECT_EQ(assets[1].colors, (std::map<std::string, std::uint32_t>{{"bark", 0x03030303u}, {"leaves", 0x02020202u}}));
    EXPECT_EQ(assets[2].rot, (terrain::Quat4f{0, 0, 0, 1}));
    EXPECT_EQ(assets[3].pos, (Vec3f{63.5f, 0.0f, 0.0f}));
}

TEST(TerrainTileReader, CreationsKeepTheirBlueprintNamesAndPlaces)
{
    Tiles t;
    const auto& creations = t.reader.getCreations(key(1));
    ASSERT_EQ(creations.size(), 2u);
    EXPECT_EQ(creations[0].name, "house.blueprint");
    EXPECT_EQ(creations[0].pos, (Vec3f{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(creations[0].rot, (terrain::Quat4f{0, 0, 1, 0}));
    // The folder part of the name has to come through whole.
    EXPECT_EQ(creations[1].name, "village/hut.blueprint");
    EXPECT_EQ(creations[1].pos, (Vec3f{8.0f, 9.0f, 10.0f}));
}

TEST(TerrainTileReader, VersionsDecideWhatIsRead)
{
    Tiles t;
    // Above 1,000,000 the grids lack their last row and column, which read as zero; clutter and
    // creations are not read.
    EXPECT_EQ(t.reader.getHeight(key(2), 0, 62, 62), probeHeight(0, 0, 31, 31));
    // At level 0 x = 64 is column 32, while a grid without its border ends at column 31, the
    // sample read just above.
    EXPECT_EQ(t.reader.getHeight(key(2), 0, 64, 10), 0.0f);
    // Zero, not the white of a position outside the cell: (8, 64) is a valid position, row 8 at a
    // step of 8, whose sample the file does not hold.
    EXPECT_EQ(t.reader.getColor(key(2), 2, 8, 64), 0u);
    std::uint32_t a = 1, b = 1;
    t.reader.getMaterial(key(2), 0, 64, 0, a, b);
    EXPECT_EQ(a, 0u);
    // 63 is the last material position stored without the border; 0x3F3F in the result is 63 for
    // both row and column.
    t.reader.getMaterial(key(2), 0, 63, 63, a, b);
    EXPECT_EQ(a, 0x11003F3Fu);
    EXPECT_TRUE(t.reader.getCreations(key(2)).empty());
    EXPECT_EQ(t.reader.getAssets(key(2), 0).size(), 4u);
    EXPECT_EQ(t.reader.getClutterIdx(key(2), 0, 0), -1);
    // The recorded text is the asserted expression as written, inner quotes included.
    const std::string upgrade = "false && \"No default clutter table exist. Upgrade the tile.\"";
    EXPECT_EQ(t.log.asserts, (std::vector<std::string>{upgrade}));

    // 1,000,000 itself keeps the border and the creations; clutter is refused the same way.
    EXPECT_EQ(t.reader.getHeight(key(3), 0, 64, 64), probeHeight(0, 0, 32, 32));
    EXPECT_EQ(t.reader.getCreations(key(3)).size(), 2u);
    EXPECT_EQ(t.reader.getClutterIdx(key(3), 0, 0), -1);
    // The log runs on through the test, so the first entry is still that of id 2 and the second
    // comes from id 3.
    EXPECT_EQ(t.log.asserts, (std::vector<std::string>{upgrade, upgrade}));

    // Below 4 nothing is read.
    EXPECT_EQ(t.reader.getHeight(key(4), 0, 0, 0), 0.0f);
    EXPECT_TRUE(t.log.contains("Trying to load outdated tile '$GAME_DATA/Terrain/Tiles/outdated_v2.tile'")) << t.log.dump();
}

// The probes are static and take a path directly, without a reader, a cache or the id callback.
// Their outputs are meaningful after a true result, with the exception shown for readUuid.
TEST(TerrainTileReader, ProbesReadTheLeadingWordsOfAnyVersion)
{
    // Needed here for its files and its log, not for its reader.
    Tiles t;
    std::uint32_t version = 0, width = 0, height = 0;
    Uuid uuid;
    std::uint64_t creator = 0;
    ASSERT_TRUE(TerrainTileReader::readVersion("$GAME_DATA/Terrain/Tiles/probe.tile", version));
    EXPECT_EQ(version, 5u);
    ASSERT_TRUE(TerrainTileReader::readSize("$GAME_DATA/Terrain/Tiles/probe.tile", width, height));
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 1u);
    ASSERT_TRUE(TerrainTileReader::readUuid("$GAME_DATA/Terrain/Tiles/probe.tile", uuid));
    EXPECT_EQ(uuid, uuidFromString("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0"));
    ASSERT_TRUE(TerrainTileReader::readCreatorId("$GAME_DATA/Terrain/Tiles/probe.tile", creator));
    EXPECT_EQ(creator, 0x0123456789ABCDEFull);

    // Version 2 keeps its size right after the version, and has no uuid to read.
    ASSERT_TRUE(TerrainTileReader::readSize("$GAME_DATA/Terrain/Tiles/outdated_v2.tile", width, height));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 4u);
    // Starts from a known uuid to show that true does not mean written: for version 2 the probe
    // succeeds and leaves the output as it was, so a caller should initialise it.
    Uuid untouched = kAssetA;
    ASSERT_TRUE(TerrainTileReader::readUuid("$GAME_DATA/Terrain/Tiles/outdated_v2.tile", untouched));
    EXPECT_EQ(untouched, kAssetA);
    EXPECT_TRUE(t.log.asserts.empty());

    EXPECT_FALSE(TerrainTileReader::readVersion("$GAME_DATA/Terrain/Tiles/missing.tile", version));
    EXPECT_TRUE(t.log.contains("Failed to open terrain tile '$GAME_DATA/Terrain/Tiles/missing.tile'"));
    EXPECT_EQ(t.log.asserts, (std::vector<std::string>{"stream.good()"}));
    // bend writes a changed copy under the new name. The first byte belongs to the magic, so this
    // file opens but is not taken for a tile.
    t.folder.bend("probe.tile", "not_a_tile.tile", [](std::vector<std::uint8_t>& bytes) { bytes[0] = 'X'; });
    EXPECT_FALSE(TerrainTileReader::readSize("$GAME_DATA/Terrain/Tiles/not_a_tile.tile", width, height));
}

TEST(TerrainTileReader, AFullCacheIsEmptiedWholeBeforeTheNextRead)
{
    Tiles t;
    // Every id reads the probe tile, so each is a distinct cell of the cache.
    for (std::uint32_t id = 1; id <= 32; ++id) t.reader.getHeight(key(id + 10), 0, 0, 0);
    // Ids 11 to 42 have just filled level 0 with 32 cells. Level 1 of id 11 is a separate entry in
    // a separate store, which makes 33 lookups.
    t.reader.getHeight(key(11), 1, 0, 0);
    EXPECT_EQ(t.opens, 33);
    t.reader.getHeight(key(11), 0, 0, 0);
    EXPECT_EQ(t.opens, 33) << "cached";
    // Level 0 is full, so this read empties it and then stores id 50 alone. Id 11, cached a moment
    // ago, needs a new lookup afterwards, while its level 1 entry does not.
    t.reader.getHeight(key(50), 0, 0, 0);
    EXPECT_EQ(t.opens, 34) << "the 33rd cell of level 0";
    t.reader.getHeight(key(11), 0, 0, 0);
    EXPECT_EQ(t.opens, 35) << "level 0 was emptied";
    t.reader.getHeight(key(11), 1, 0, 0);
    EXPECT_EQ(t.opens, 35) << "level 1 was kept";
    // Colours share the height grid; materials have their own cache.
    t.reader.getColor(key(11), 1, 0, 0);
    EXPECT_EQ(t.opens, 35);
    std::uint32_t a, b;
    t.reader.getMaterial(key(11), 1, 0, 0, a, b);
    EXPECT_EQ(t.opens, 36);
}

TEST(TerrainTileReader, ACellThatCannotBeReadIsReportedOnceAndReadsEmpty)
{
    Tiles t;
    // One lookup and one log line for five reads: the failure is cached as an empty cell, so the
    // file is not tried again for it.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.reader.getHeight(key(5), 0, 0, 0), 0.0f);
    EXPECT_EQ(t.log.count("Failed to open terrain tile '$GAME_DATA/Terrain/Tiles/missing.tile'"), 1) << t.log.dump();
    EXPECT_EQ(t.opens, 1);
    // Both offsets lie outside the 2 x 1 cells of the probe tile, one past the end in x and one
    // before the start in y. Each is a cell of its own and gets its own line.
    EXPECT_EQ(t.reader.getHeight(key(1, 2, 0), 0, 0, 0), 0.0f);
    EXPECT_EQ(t.reader.getHeight(key(1, 0, -1), 0, 0, 0), 0.0f);
    EXPECT_EQ(t.log.count("Trying to access tile cells out of range!"), 2);
}

// A tile whose file is gone, or opens but holds no tile, reads empty everywhere with one line for
// the file over all its cells, levels and lists; once it reads again, a later loss is reported again.
TEST(TerrainTileReader, AnUnreadableTileFileIsReportedOnceUntilItReadsAgain)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> spoil;
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}},
        {"a folder", [](const std::string& file) { std::filesystem::create_directory(file); }},
        {"empty", [](const std::string& file) { writeBytes(file, {}); }},
        {"shorter than its magic", [](const std::string& file) { writeBytes(file, {'T', 'I', 'L'}); }},
    };
    // The reader gets the path with its folder variable, and the log line repeats it in that form;
    // t.folder.file gives the place of the same file on disk.
    const std::string path = "$GAME_DATA/Terrain/Tiles/spoilt.tile";
    const std::string line = "Failed to open terrain tile '" + path + "'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tiles t;
        // All ids lead to the same path here, so the log count shows reports per file and not per
        // id.
        TerrainTileReader reader([&](int) { return path; });
        c.spoil(t.folder.file("spoilt.tile"));
        // Returns true if everything asked for reads empty. Each call needs a fresh id, because
        // cells already read stay cached, empty ones included.
        const auto readAll = [&](std::uint32_t id) {
            bool empty = true;
            for (int cell = 0; cell < 2; ++cell)
                for (int level = 0; level < terrain::kLevelCount; ++level) {
                    std::uint32_t a = 0, b = 0;
                    // The read stands left of the &&, so it still runs once empty has turned
                    // false.
                    empty = reader.getHeight(key(id, cell), level, 0, 0) == 0.0f && empty;
                    reader.getMaterial(key(id, cell), level, 0, 0, a, b);
                    empty = a == 0 && empty;
                    empty = reader.getAssets(key(id, cell), level).empty() && empty;
                }
            return reader.getClutterIdx(key(id), 0, 0) == -1 && reader.getCreations(key(id)).empty() && empty;
        };
        EXPECT_TRUE(readAll(1));
        EXPECT_TRUE(readAll(2));
        EXPECT_EQ(t.log.count(line), 1) << t.log.dump();
        // remove also takes an empty folder and does not throw when nothing is there, so one call
        // clears all four cases. It has to come first, as copy_file fails on an existing target.
        std::filesystem::remove(t.folder.file("spoilt.tile"));
        std::filesystem::copy_file(t.folder.file("probe.tile"), t.folder.file("spoilt.tile"));
        // This successful read is what lets the file be reported again; the loss below then brings
        // the count to 2.
        EXPECT_FALSE(readAll(3));
        std::filesystem::remove(t.folder.file("spoilt.tile"));
        EXPECT_TRUE(readAll(4));
        EXPECT_EQ(t.log.count(line), 2) << t.log.dump();
    }
    // A path that may not be read is refused with one line too.
    Tiles t;
    TerrainTileReader reader([](int) { return std::string("$GAME_DATA/../outside.tile"); });
    // 39 ids are more than the 32 cells a level caches, so the refusal stays a single line even
    // after the cache has been emptied.
    for (std::uint32_t id = 1; id < 40; ++id) EXPECT_EQ(reader.getHeight(key(id), 0, 0, 0), 0.0f);
    EXPECT_EQ(t.log.count("Refused terrain tile path '$GAME_DATA/../outside.tile'"), 1) << t.log.dump();
}

// Hostile tiles: each bent copy of the probe tile gives a clear error for what is broken and still
// reads what is not.
TEST(TerrainTileReader, BrokenTilesReadEmptyWhereBrokenAndWholeElsewhere)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> bend;
        const char* error;  // a fragment of the one error line; empty for a silent refusal
        bool level0, level1, assets, creations;  // what still reads
    };
    // The flags show how far each fault reaches. A bad magic or cell table loses the whole tile, a
    // bad level 0 mip loses that grid alone, and a bad asset or creation section loses just its
    // own list. Both huge sizes exceed the limit of 1 MiB; 2u << 20 is 2 MiB.
    const std::vector<Case> cases = {
        {"magic", [](auto& b) { b[3] = 0; }, "", false, false, false, false},
        {"cell header size", [](auto& b) { setU32(b, kCellHeaderSizeField, 165); }, "has cell headers of 165 bytes",
         false, false, false, false},
        {"cell table past the end", [](auto& b) { setU32(b, 40, 0x7FFFFFF0); }, "ends before the header of cell",
         false, false, false, false},
        {"huge packed mip", [](auto& b) { setU32(b, mipCompressedField(0), 0x7FFFFFFF); }, "larger than 1 MiB", false,
         true, true, true},
        {"huge mip", [](auto& b) { setU32(b, mipSizeField(0), 2u << 20); }, "larger than 1 MiB", false, true, true, true},
        {"mip past the end", [](auto& b) { setU32(b, mipOffsetField(0), std::uint32_t(b.size() - 10)); },
         "lies beyond the end of the file", false, true, true, true},
        {"mip size one long", [](auto& b) { setU32(b, mipSizeField(0), u32At(b, mipSizeField(0)) + 1); },
         "decodes to another size than stated", false, true, true, true},
        {"mip size one short", [](auto& b) { setU32(b, mipSizeField(0), u32At(b, mipSizeField(0)) - 1); },
         "mip section", false, true, true, true},
        {"mip packed size one short", [](auto& b) { setU32(b, mipCompressedField(0), u32At(b, mipCompressedField(0)) - 1); },
         "mip section", false, true, true, true},
        {"mip bytes scrambled",
         [](auto& b) {
             // Offset and sizes stay valid, so the fault shows up only when the section is
             // unpacked. The 64 bytes become 0xF0 to 0xFF, four times over.
             const std::uint32_t at = u32At(b, mipOffsetField(0));
             for (std::uint32_t i = 0; i < 64; ++i) b[at + i] = std::uint8_t(0xF0 | i);
         },
         "mip section", false, true, true, true},
        {"asset count past its records", [](auto& b) { setU32(b, assetCountField(2), 9); },
         "Bad asset section", true, true, false, true},
        {"creation count past its records", [](auto& b) { setU32(b, blueprintCountField, 3); },
         "a record runs past the end", true, true, true, false},
        {"creation count huge", [](auto& b) { setU32(b, blueprintCountField, 0xFFFFFFFF); },
         "holds fewer records than its count", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tiles t;
        t.folder.bend("probe.tile", "bent.tile", c.bend);
        t.names[1] = "bent.tile";
        // Each comparison is held against its flag, so a wrong value and an unexpected success
        // both fail. This needs probe samples that differ from the empty 0: column 1 at level 0 (2
        // / 2) and at level 1 (4 / 4).
        const auto readAll = [&] {
            EXPECT_EQ(t.reader.getHeight(key(1), 0, 2, 0) == probeHeight(0, 0, 1, 0), c.level0);
            EXPECT_EQ(t.reader.getHeight(key(1), 1, 4, 0) == probeHeight(1, 0, 1, 0), c.level1);
            // A bad asset section leaves out its own records only.
            EXPECT_EQ(t.reader.getAssets(key(1), 0).size() == 4u, c.assets);
            EXPECT_EQ(t.reader.getCreations(key(1)).size() == 2u, c.creations);
        };
        readAll();
        const int reported = t.log.errorCount();
        if (*c.error) {
            // One fault may be met by several reads, so any number from one up is accepted; the
            // next check demands that no error of another kind was logged.
            EXPECT_GE(t.log.count(c.error), 1) << t.log.dump();
            EXPECT_EQ(t.log.count(c.error), reported) << t.log.dump();
        } else {
            EXPECT_EQ(reported, 0) << t.log.dump();
        }
        // Asked again, nothing more is reported.
        readAll();
        EXPECT_EQ(t.log.errorCount(), reported);
        // The other cell of the tile is untouched by a bent first cell.
        if (c.level1) {
            // Where level 1 reads, the cell table was usable, so the second cell must give even
            // its level 0 grid.
            EXPECT_EQ(t.reader.getHeight(key(1, 1), 0, 2, 0), probeHeight(0, 1, 1, 0));
        }
    }
}

TEST(TerrainTileReader, TilePathsStayInsideTheDataFolders)
{
    Tiles t;
    // A link inside the tiles folder that leads out of it. The text of such a path looks allowed,
    // so the verdict has to follow links.
    std::filesystem::create_symlink("/etc", t.folder.tiles() + "/linked");
    struct Case {
        std::string path;
        bool allowed;
    };
    // The second path leads back to the same file and is still refused for its "..". The zero byte
    // is added as a std::string, because a plain literal would end there; cut at that byte, the
    // path would equal the allowed one.
    const std::vector<Case> cases = {
        {"$GAME_DATA/Terrain/Tiles/probe.tile", true},
        {"$GAME_DATA/Terrain/../Terrain/Tiles/probe.tile", false},
        {"$GAME_DATA/../outside.tile", false},
        {"/etc/passwd", false},
        {"Terrain/Tiles/probe.tile", false},
        {"$UNKNOWN/probe.tile", false},
        {std::string("$GAME_DATA/Terrain/Tiles/probe.tile") + std::string(1, '\0') + "x", false},
        {"$GAME_DATA/Terrain/Tiles/linked/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printablePath(c.path));
        TerrainTileReader reader([&](int) { return c.path; });
        EXPECT_EQ(reader.getHeight(key(1), 0, 2, 0) == probeHeight(0, 0, 1, 0), c.allowed);
        // A refused path resolves to an empty string.
        EXPECT_EQ(TerrainTileReader::resolveTilePath(c.path).empty(), !c.allowed);
    }
    // One reader going between allowed and refused paths keeps each path's own verdict.
    TerrainTileReader reader([&](int id) { return cases[std::size_t(id - 1) % cases.size()].path; });
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(printablePath(cases[i].path));
            // The second round uses new ids, so the cells are not cached and each path is judged
            // or looked up again.
            const TileCellKey cell = key(std::uint32_t(1 + i + round * cases.size()));
            EXPECT_EQ(reader.getHeight(cell, 0, 2, 0) == probeHeight(0, 0, 1, 0), cases[i].allowed);
        }
    // The survival world's tiles are named relative to the game folder.
    EXPECT_EQ(TerrainTileReader::resolveTilePath("../Data/Terrain/Tiles/probe.tile"), t.folder.file("probe.tile"));
}
