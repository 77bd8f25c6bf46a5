// The ".tile" file as the tile editor writes and reads it: the written bytes, round trips, every
// stored version, damaged files, save names and where a save goes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TileEditorTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/TileFormat.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RecordingConsole;
using testsupport::TempFolder;
using tiletest::Tile;

// Binary mode keeps line-end bytes unchanged on every platform. A file that cannot be opened gives
// an empty vector instead of an error, so a size check has to come before indexing.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, flushed and closed at the end of the statement, so the file is
// complete before the caller's next step opens it.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Lowest byte first: 33 00 00 00 gives 0x33. Each byte is widened to 32 unsigned bits before its
// shift, so a top byte above 0x7F cannot overflow a signed int. There is no range check; at + 3
// must lie inside the vector.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
}
// The inverse of u32At. It overwrites in place, so everything behind the field keeps its offset.
void setU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
// The three field arguments are byte positions inside the cell header, while the offset stored
// there counts from the start of the file. For mip 1 of the first cell they are 4, 28 and 52, read
// at file bytes 64, 88 and 112.
std::vector<std::uint8_t> section(const std::vector<std::uint8_t>& file, std::size_t cellHeader, int offsetField, int packedField,
                                  int sizeField)
{
    const std::uint32_t offset = u32At(file, cellHeader + std::size_t(offsetField));
    const std::uint32_t packed = u32At(file, cellHeader + std::size_t(packedField));
    const std::uint32_t size = u32At(file, cellHeader + std::size_t(sizeField));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(tile::decompressSection(file.data() + offset, packed, out.data(), size));
    return out;
}

const std::string kFixtures = std::string(VORLIX_TEST_FIXTURES) + "/tiles/editor";

// Pins the format by absolute byte positions instead of through the program's own header reader,
// so a matching change to writer and reader still shows up here. The file header takes bytes 0 to
// 59, the only cell header bytes 60 to 223.
TEST(TileFile, EmptyOneByOneTerrainTileIsWrittenFieldForField)
{
    RecordingConsole console;
    TempFolder folder;
    Tile tile;
    tile.newTile(1, 1);
    // Eight different bytes, so swapped halves or a wrong byte order would show at bytes 24 to 31.
    tile.files.creatorId = 0x0102030405060708ull;
    tile.files.cornerNE = 3;
    tile.files.cornerSW = 3;
    ASSERT_TRUE(tile.save("empty.tile", folder.path())) << console.dump();
    const std::vector<std::uint8_t> file = readFile(folder / "empty.tile");

    ASSERT_GE(file.size(), 224u);
    EXPECT_EQ(u32At(file, 0), 0x454C4954u);
    EXPECT_EQ(u32At(file, 4), 5u);
    EXPECT_TRUE(std::equal(tile.files.uuid.bytes().begin(), tile.files.uuid.bytes().end(), file.begin() + 8));
    EXPECT_EQ(u32At(file, 24), 0x05060708u);
    EXPECT_EQ(u32At(file, 28), 0x01020304u);
    EXPECT_EQ(u32At(file, 32), 1u);   // width
    EXPECT_EQ(u32At(file, 36), 1u);   // height
    EXPECT_EQ(u32At(file, 40), 60u);  // cell headers
    EXPECT_EQ(u32At(file, 44), 164u);
    EXPECT_EQ(u32At(file, 48), 224u);  // data offset
    EXPECT_EQ(file.size(), 224u + u32At(file, 52));
    EXPECT_EQ(u32At(file, 56), 0x33u);  // type 0, NE 3, SW 3

    // The sections lie back to back from the data offset: six mips, then the clutter.
    std::uint32_t next = 224;
    // Unpacked bytes per mip. Mip k has n = (32 >> k) + 1 vertices a side and 2n - 1 material
    // texels a side, at 8 bytes each. For k = 0 that is 33 * 33 * 8 + 65 * 65 * 8 = 8712 + 33800 =
    // 42512; for k = 5 it is 32 + 72 = 104.
    const std::size_t sizes[6] = {42512, 11024, 2960, 848, 272, 104};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(u32At(file, 60 + 4 * std::size_t(k)), next) << "mip " << k;
        EXPECT_EQ(u32At(file, 60 + 48 + 4 * std::size_t(k)), sizes[k]);
        // Offsets, packed sizes and unpacked sizes are three arrays of six fields, so the fields
        // of one mip lie 24 bytes apart.
        const std::vector<std::uint8_t> raw = section(file, 60, 4 * k, 24 + 4 * k, 48 + 4 * k);
        const std::size_t n = std::size_t(32 >> k) + 1;
        for (std::size_t v = 0; v < n * n; ++v) {
            ASSERT_EQ(u32At(raw, 8 * v), 0u) << "flat height";
            ASSERT_EQ(u32At(raw, 8 * v + 4), 0xFFFFFFFFu) << "white";
        }
        for (std::size_t b = 8 * n * n; b < raw.size(); ++b) ASSERT_EQ(raw[b], 0) << "no material";
        // The step is the packed size, so a gap or overlap between two sections fails the offset
        // check of the next round.
        next += u32At(file, 60 + 24 + 4 * std::size_t(k));
    }
    EXPECT_EQ(u32At(file, 60 + 72), next);
    const std::vector<std::uint8_t> clutter = section(file, 60, 72, 76, 80);
    // One leading byte plus 128 * 128 samples of one byte each.
    ASSERT_EQ(clutter.size(), 16385u);
    EXPECT_EQ(clutter[0], 0);
    EXPECT_EQ(std::count(clutter.begin() + 1, clutter.end(), 255), 16384);
    next += u32At(file, 60 + 76);
    // No assets or blueprints: counts and sizes 0, every offset at the end of the clutter.
    for (std::size_t field = 84; field < 164; field += 4) {
        const bool offset = (field >= 100 && field < 116) || field == 152;
        EXPECT_EQ(u32At(file, 60 + field), offset ? next : 0u) << "cell header byte " << field;
    }
    EXPECT_EQ(next, file.size());
}

TEST(TileFile, PaintedTileReadsBackTheSameAndSavesToTheSameBytes)
{
    RecordingConsole console;
    TempFolder folder;
    Tile tile;
    tile.newTile(2, 2);
    const tilebuilder::BrushStroke stroke{70.0f, 60.0f, 20.0f, 1.0f, &tilebuilder::smoothBrush()};
    tile.surface.raiseLower(stroke, 1.0f);
    tile.surface.paintColour({0.2f, 0.6f, 0.1f, 1.0f}, {30.0f, 90.0f, 12.0f, 0.7f, &tilebuilder::linearBrush()});
    tile.surface.paintMaterial(5, false, {100.0f, 20.0f, 10.0f, 0.5f, &tilebuilder::linearBrush()});
    tile.grass.paint({7, 2}, {64.0f, 64.0f, 6.0f, 1.0f, &tilebuilder::solidBrush()}, false);
    // Gives the squared diagonal of an asset at scale 1, here 40 units, by which the assets are
    // sorted into size classes.
    tile.entities.setAssetBounds([](const Uuid&) { return 40.0f * 40.0f; });
    tile.entities.addAsset(tiletest::kRockUuid, {10, 100, 2}, {0, 0, 0.5f, 0.8660254f}, 0.25f, {{"main", 0xFF00FF00u}, {"bark", 7u}});
    tile.entities.addAsset(tiletest::kRockUuid, {127.5f, 3, -1}, {}, 0.5f, {});
    tile.entities.addBlueprint("bridge.blueprint", {{64, 64, 5}, {0, 0, 1, 0}, 1.0f});
    ASSERT_TRUE(tile.save("painted.tile", folder.path())) << console.dump();
    {
        // Each object is listed by the cell that holds it, not only placed back where it was.
        const std::vector<std::uint8_t> bytes = readFile(folder / "painted.tile");
        // Starts behind the 60-byte file header. Each readCellHeader call moves the cursor on by
        // one header, so the loop has to visit the cells in file order, x first.
        tile::ByteCursor cursor(bytes.data() + 60, bytes.size() - 60);
        // Cell 1 is (1, 0), cell 2 is (0, 1); each holds one asset, at its own corner's offset.
        const std::uint32_t blueprintsPerCell[] = {1, 0, 0, 0};
        // Stored positions count from the cell's corner, with cells 64 units wide: x 127.5 in cell
        // 1 becomes 63.5, and y 100 in cell 2 becomes 36.
        const float assetAt[4][2] = {{0, 0}, {63.5f, 3}, {10, 36}, {0, 0}};
        for (int cell = 0; cell < 4; ++cell) {
            const tile::CellHeader h = tile::readCellHeader(cursor);
            EXPECT_EQ(h.blueprintCount, blueprintsPerCell[cell]) << "cell " << cell;
            std::uint32_t assets = 0;
            for (int j = 0; j < 4; ++j) {
                assets += h.assetCount[std::size_t(j)];
                if (h.assetCount[std::size_t(j)] == 0) continue;
                const tile::Section& list = h.assets[std::size_t(j)];
                std::vector<std::uint8_t> raw(list.size);
                ASSERT_TRUE(tile::decompressSection(bytes.data() + list.offset, list.compressedSize, raw.data(), raw.size()));
                tile::ByteCursor records(raw.data(), raw.size());
                tile::AssetRecord record;
                // The 5 is the format version, which decides the form of the record. Reading one
                // record is enough because the sum checked below allows one asset per cell at
                // most.
                ASSERT_TRUE(tile::readAssetRecord(records, 5, record));
                EXPECT_EQ(record.position[0], assetAt[cell][0]) << "cell " << cell;
                EXPECT_EQ(record.position[1], assetAt[cell][1]) << "cell " << cell;
            }
            EXPECT_EQ(assets, (cell == 1 || cell == 2) ? 1u : 0u) << "cell " << cell;
        }
    }

    Tile back;
    // Needed for the second save below: this tile must sort the assets into the same size classes
    // as the first one, or the bytes would differ.
    back.entities.setAssetBounds([](const Uuid&) { return 40.0f * 40.0f; });
    ASSERT_TRUE(back.load(folder / "painted.tile")) << console.dump();
    EXPECT_EQ(back.opened, 1);
    EXPECT_EQ(back.files.width, 2);
    EXPECT_EQ(back.files.uuid, tile.files.uuid);
    EXPECT_EQ(back.files.fileName, "painted.tile");
    EXPECT_EQ(back.files.directory, folder.path());
    EXPECT_EQ(back.surface.heights(), tile.surface.heights());
    EXPECT_EQ(back.surface.texelsHigh(), tile.surface.texelsHigh());
    for (std::size_t v = 0; v < tile.surface.vertices().size(); ++v)
        ASSERT_EQ(back.surface.vertices()[v].colour, tile.surface.vertices()[v].colour) << "vertex " << v;
    for (int gy = 0; gy < 256; ++gy)
        for (int gx = 0; gx < 256; ++gx) ASSERT_EQ(back.grass.sampleAt(gx, gy), tile.grass.sampleAt(gx, gy));
    ASSERT_EQ(back.entities.entities().size(), 3u);
    std::map<std::string, int> kinds;
    // Entities are recognised by their content and not by index, so the order in which a load adds
    // them is left open.
    for (const tilebuilder::Entity& e : back.entities.entities()) {
        if (e.system == tilebuilder::TileEditorSystemType::Blueprint) {
            EXPECT_EQ(e.name, "bridge.blueprint");
            EXPECT_EQ(e.transform.position, (Vec3f{64, 64, 5}));
        } else if (e.transform.position == Vec3f{10, 100, 2}) {
            EXPECT_EQ(e.colors, (std::map<std::string, std::uint32_t>{{"bark", 7u}, {"main", 0xFF00FF00u}}));
            EXPECT_EQ(e.transform.rotation, (Quatf{0, 0, 0.5f, 0.8660254f}));
            EXPECT_EQ(e.transform.scale, 0.25f);
        } else {
            EXPECT_EQ(e.transform.position, (Vec3f{127.5f, 3, -1}));
        }
    }
    // Equal bytes show that the loaded tile kept its uuid, which is stored at bytes 8 to 23, that
    // the lists are written in a repeatable order, and that the file name leaves no trace in the
    // data.
    ASSERT_TRUE(back.save("again.tile", folder.path()));
    EXPECT_EQ(readFile(folder / "again.tile"), readFile(folder / "painted.tile"));
}

// What one stored form is expected to carry. The version here only picks expectations; load gets
// nothing but the path and has to find the version in the file.
struct VersionCase {
    const char* file;
    std::uint32_t version;
    // When false, the load must still produce a uuid that is not nil, and the creator id must read
    // as 0.
    bool keepsUuid;
    bool namesAssets;  // versions below 4 name the asset kind instead of its uuid
};

class TileFileVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(TileFileVersions, EveryStoredFormReadsItsFields)
{
    RecordingConsole console(testsupport::AssertMode::Record);
    const VersionCase& c = GetParam();
    Tile tile;
    ASSERT_TRUE(tile.load(kFixtures + "/" + c.file)) << console.dump();
    const bool borderless = c.version > 1000000;
    EXPECT_EQ(tile.files.width, 1);
    EXPECT_FALSE(tile.files.uuid.isNil());
    if (c.keepsUuid) {
        EXPECT_EQ(tile.files.uuid.toString(), "6a1f0c2e-5b3d-4e7a-9c18-2d4b6f8a0e13");
        EXPECT_EQ(tile.files.creatorId, 76561190000000042ull);
    } else {
        EXPECT_EQ(tile.files.creatorId, 0u);
    }
    EXPECT_EQ(tile.files.cornerPermutationIndex(), borderless ? 0 : 36);
    // The expected heights follow x * 0.5 + y * 0.25, so vertex (4, 2) is 2.5 and vertex (32, 0)
    // in the last column is 16.
    EXPECT_FLOAT_EQ(tile.surface.height(4, 2), 4 * 0.5f + 2 * 0.25f);
    EXPECT_EQ(tile.surface.vertices()[0].colour, 0xFF3264C8u);
    // Row 3, column 2 of the grid of 65 texels a side, index 197.
    EXPECT_EQ(tile.surface.texelsHigh()[std::size_t(3 * 65 + 2)][1], 128);
    // Borderless forms leave the shared last row and column as they were.
    EXPECT_EQ(tile.surface.height(32, 0), borderless ? 0.0f : 16.0f);
    EXPECT_EQ(tile.grass.sampleAt(20, 10), borderless ? 0 : 7);
    std::size_t assets = 0, blueprints = 0;
    for (const tilebuilder::Entity& e : tile.entities.entities()) {
        if (e.system == tilebuilder::TileEditorSystemType::Asset) {
            ++assets;
            EXPECT_EQ(e.asset, tiletest::kRockUuid);
            EXPECT_EQ(e.transform.position, (Vec3f{10, 20, 3}));
            EXPECT_EQ(e.transform.scale, 0.5f);
            EXPECT_EQ(e.colors.at("main"), 0xFF0000FFu);
        } else {
            ++blueprints;
            EXPECT_EQ(e.name, "signpost.blueprint");
            EXPECT_EQ(e.transform.position, (Vec3f{30, 40, 1}));
        }
    }
    // Assets stored by kind name are left out of the loaded tile, while the blueprint beside them
    // still arrives.
    EXPECT_EQ(assets, c.namesAssets ? 0u : 1u);
    EXPECT_EQ(blueprints, 1u);
}

// The two flags vary separately: v3 keeps its uuid but names assets by kind, and v1000001 does the
// opposite.
INSTANTIATE_TEST_SUITE_P(Fixtures, TileFileVersions,
                         ::testing::Values(VersionCase{"v2.tile", 2, false, true}, VersionCase{"v3.tile", 3, true, true},
                                           VersionCase{"v4.tile", 4, true, false}, VersionCase{"v5.tile", 5, true, false},
                                           VersionCase{"v1000001.tile", 1000001, false, false}));

// Each case damages one thing in a good file and loads it over an edited tile. A load therefore
// has to check the whole file before it changes any part of the open tile.
TEST(TileFile, DamagedFilesAreRefusedAndTheOpenTileStaysUntouched)
{
    const std::vector<std::uint8_t> good = readFile(kFixtures + "/v5.tile");
    ASSERT_FALSE(good.empty());
    // The offsets of the first mip and of the first asset list, taken from the good file so that
    // the garbled bytes hit real section data.
    const std::uint32_t mipOffset = u32At(good, 60);
    const std::uint32_t assetOffset = u32At(good, 60 + 100);
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    const std::vector<Damage> damages = {
        {"not a tile", [](auto& b) { b[0] = 'X'; }},
        {"cut inside the header", [](auto& b) { b.resize(30); }},
        {"cut inside the sections", [](auto& b) { b.resize(b.size() - 40); }},
        {"cell header size", [](auto& b) { setU32(b, 44, 160); }},
        {"cell headers elsewhere", [](auto& b) { setU32(b, 40, 64); }},
        {"huge size", [](auto& b) { setU32(b, 32, 100000); }},
        {"mip bytes garbled", [&](auto& b) { for (int i = 0; i < 16; ++i) b[mipOffset + std::size_t(i)] = 0xF0; }},
        {"mip size overstated", [](auto& b) { setU32(b, 60 + 48, 42512 + 8); }},
        {"mip section past 1 MiB", [](auto& b) { setU32(b, 60 + 48, (1u << 20) + 1); }},
        {"asset count beyond its records", [](auto& b) { setU32(b, 60 + 84, 2); }},
        {"asset offset past the end", [&](auto& b) { setU32(b, 60 + 100, assetOffset + 100000); }},
    };
    for (const Damage& damage : damages) {
        RecordingConsole console(testsupport::AssertMode::Record);
        TempFolder folder;
        std::vector<std::uint8_t> bytes = good;
        damage.apply(bytes);
        writeFile(folder / "damaged.tile", bytes);
        Tile tile;
        tile.newTile(1, 1);
        // Makes the open tile differ from a new one; on a flat tile, a load that had reset the
        // surface would go unnoticed.
        tile.surface.raiseLower({32, 32, 10, 1, &tilebuilder::solidBrush()}, 1.0f);
        tile.files.fileName = "open.tile";
        const std::vector<float> heights = tile.surface.heights();
        tile.opened = 0;
        EXPECT_FALSE(tile.load(folder / "damaged.tile")) << damage.what;
        EXPECT_EQ(tile.opened, 0) << damage.what;
        EXPECT_EQ(tile.surface.heights(), heights) << damage.what;
        EXPECT_EQ(tile.files.fileName, "open.tile") << damage.what;
    }
}

TEST(TileFile, ATileThatPlacesTooManyObjectsIsRefused)
{
    RecordingConsole console;
    TempFolder folder;
    Tile tile;
    tile.newTile(2, 2);
    // The <= adds one object more than the limit. Positions stay within 0 to 127, inside the 128
    // units of a 2 by 2 tile, because objects outside would not be stored and the count would drop
    // back under the limit. The save succeeds; the limit is enforced on loading.
    for (std::uint32_t i = 0; i <= tilebuilder::FileManager::kMaxObjects; ++i)
        tile.entities.addAsset(tiletest::kRockUuid, {float(i % 128), float((i / 128) % 128), 0.0f}, {}, 0.25f, {});
    ASSERT_TRUE(tile.save("crowded.tile", folder.path())) << console.dump();
    Tile back;
    EXPECT_FALSE(back.load(folder / "crowded.tile"));
    EXPECT_EQ(back.opened, 0);
}

TEST(TileFile, SaveNamesAreFileNamesAndGetOneTileEnding)
{
    for (const char* bad : {"", ".", "..", "../x.tile", "a/b.tile", "a\\b.tile", "x\n.tile"})
        EXPECT_FALSE(tilebuilder::FileManager::isValidSaveName(bad)) << bad;
    for (const char* good : {"a.tile", "my tile", "..x.tile"}) EXPECT_TRUE(tilebuilder::FileManager::isValidSaveName(good)) << good;
    // The ending is matched without regard to case and only at the very end: a.TILE becomes
    // a.tile, but my.tiles and a.TILE.bak each get a further ending.
    const std::pair<const char*, const char*> endings[] = {
        {"a.TILE", "a.tile"}, {"a", "a.tile"}, {"a.tile", "a.tile"}, {"my.tiles", "my.tiles.tile"}, {"a.TILE.bak", "a.TILE.bak.tile"}};
    for (const auto& [name, expected] : endings) EXPECT_EQ(tilebuilder::FileManager::normaliseTileName(name), expected);

    RecordingConsole console;
    TempFolder folder;
    Tile tile;
    tile.newTile(1, 1);
    EXPECT_FALSE(tile.save("../escape.tile", folder / "sub"));
    EXPECT_FALSE(fs::exists(folder / "escape.tile"));
}

TEST(TileFile, ASaveReplacesTheOldFileWholeAndAFailedOneReportsIt)
{
    RecordingConsole console;
    TempFolder folder;
    Tile tile;
    tile.newTile(1, 1);
    ASSERT_TRUE(tile.save("t.tile", folder.path()));
    tile.surface.raiseLower({32, 32, 10, 1, &tilebuilder::solidBrush()}, 1.0f);
    ASSERT_TRUE(tile.save("t.tile", folder.path()));
    // The folder must hold the one tile and nothing else, so a save may not leave a temporary file
    // behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"t.tile"});
    Tile back;
    ASSERT_TRUE(back.load(folder / "t.tile"));
    EXPECT_EQ(back.surface.heights(), tile.surface.heights());

    EXPECT_FALSE(tile.save("t.tile", folder / "missing"));
    EXPECT_TRUE(console.contains("Could not open file 't.tile' for writing."));
}

TEST(TileFile, AssetsGoToOneCellAndSizeClassEach)
{
    tilebuilder::Entities entities;
    // Diagonal (at scale 1) = the uuid's first byte.
    entities.setAssetBounds([](const Uuid& u) { return float(u[0]) * float(u[0]); });
    const auto kind = [](std::uint8_t diagonal) {
        std::array<std::uint8_t, 16> b{};
        b[0] = diagonal;
        return Uuid(b);
    };
    struct Case {
        Vec3f position;
        std::uint8_t diagonal;
        int cellX, cellY, sizeClass;  // cellX -1: not stored
    };
    // Covers the borders. A diagonal of 7 is class 0 and 8 is class 1. A position of exactly 64
    // belongs to the lower cell and 128 is still inside the last one, but 128.01 and a height of
    // 8192 either way are not stored.
    const Case cases[] = {
        {{10, 10, 0}, 7, 0, 0, 0},     {{10, 10, 0}, 8, 0, 0, 1},   {{10, 10, 0}, 72, 0, 0, 3},
        {{64, 10, 0}, 1, 0, 0, 0},     {{128, 128, 0}, 1, 1, 1, 0}, {{64, 64, 0}, 1, 0, 0, 0},
        {{10, 10, 8192}, 1, -1, 0, 0}, {{10, 10, -8192}, 1, -1, 0, 0}, {{128.01f, 10, 0}, 1, -1, 0, 0},
        {{10, 100, 0}, 1, 0, 1, 0},    {{100, 10, 0}, 1, 1, 0, 0},
    };
    std::vector<std::uint8_t> out(1 << 20);
    for (const Case& c : cases) {
        entities.clear();
        entities.addAsset(kind(c.diagonal), c.position, {}, 1.0f, {});
        int stored = 0;
        // Asks for all 16 pairs of cell and size class and adds up the counts, so an asset written
        // to two lists fails as surely as one written to none.
        for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 2; ++cx)
                for (int j = 0; j < 4; ++j) {
                    std::uint32_t count = 0;
                    entities.writeCellAssets(out.data(), out.size(), cx, cy, j, count, 2, 2);
                    stored += int(count);
                    if (count > 0) {
                        EXPECT_EQ(cx, c.cellX) << c.position.x << ", " << c.position.y;
                        EXPECT_EQ(cy, c.cellY);
                        EXPECT_EQ(j, c.sizeClass) << int(c.diagonal);
                    }
                }
        EXPECT_EQ(stored, c.cellX < 0 ? 0 : 1) << c.position.x << ", " << c.position.y << ", " << c.position.z;
    }
}

TEST(TileFile, HeaderProbesAndDeletingKeepToUserTiles)
{
    RecordingConsole console;
    EXPECT_EQ(tilebuilder::FileManager::readTileUuid(kFixtures + "/v5.tile").toString(), "6a1f0c2e-5b3d-4e7a-9c18-2d4b6f8a0e13");
    EXPECT_EQ(tilebuilder::FileManager::readTileCreatorId(kFixtures + "/v4.tile"), 76561190000000042ull);
    EXPECT_TRUE(tilebuilder::FileManager::readTileUuid(kFixtures + "/v2.tile").isNil());
    EXPECT_TRUE(console.contains("Old tile. Please upgrade me!"));
    // A file that cannot be read gives all bits set, which stays distinct from the 0 of a tile
    // without a creator.
    EXPECT_EQ(tilebuilder::FileManager::readTileCreatorId(kFixtures + "/missing.tile"), ~std::uint64_t(0));

    TempFolder user;
    // The folder is a global, so it is put back at the end. The checks in between are EXPECTs,
    // which let the test run on to that line after a failure.
    const std::string savedTiles = g_tilesFolder;
    g_tilesFolder = user / "Tiles";
    fs::create_directories(user / "Tiles/1234");
    writeFile(user / "Tiles/1234/a.tile", {1, 2, 3});
    writeFile(user / "Tiles/loose.tile", {1});
    writeFile(user / "game.tile", {1});
    // Only the tile in a subfolder counts; loose.tile, directly in the tiles folder, does not. The
    // contents are no valid tiles, so listing goes by path alone.
    EXPECT_EQ(tilebuilder::FileManager::getUserTiles().size(), 1u);
    std::string found;
    EXPECT_TRUE(tilebuilder::FileManager::findUserTileFolder("a.tile", found));
    EXPECT_EQ(fs::path(found).filename(), "1234");
    EXPECT_FALSE(tilebuilder::FileManager::deleteTile(user / "Tiles/loose.tile"));
    EXPECT_FALSE(tilebuilder::FileManager::deleteTile(user / "game.tile"));
    // Begins like a path inside the tiles folder but resolves to game.tile above it, so comparing
    // the start of the text would not be enough.
    EXPECT_FALSE(tilebuilder::FileManager::deleteTile(user / "Tiles/1234/../../game.tile"));
    EXPECT_TRUE(fs::exists(user / "game.tile"));
    EXPECT_TRUE(fs::exists(user / "Tiles/loose.tile"));
    EXPECT_TRUE(tilebuilder::FileManager::deleteTile(user / "Tiles/1234/a.tile"));
    EXPECT_FALSE(fs::exists(user / "Tiles/1234"));
    g_tilesFolder = savedTiles;
}

}  // namespace
