// The editor's version 2 tile files: the bytes of a new tile, round trips of edited tiles, the
// older and newer forms it reads, and the files it refuses without touching the open tile.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TileBytes.h"
#include "TileEditor/TileEditorTestSupport.h"
#include "support/TestSupport.h"

using namespace ordwright;
using editortest::Document;
using editortest::wordAt;
using editortest::setWord;

namespace {

// Unpacked bytes of a cell's six levels. Level 0 fits 33 x 33 vertices and 65 x 65 texels of 8
// bytes each: 8712 + 33800 = 42512. Each further level halves the quads both ways, so level 1 has
// 17 x 17 and 33 x 33, or 2312 + 8712 = 11024.
constexpr std::size_t kLevelSizes[6] = {42512, 11024, 2960, 848, 272, 104};

// A file that cannot be opened comes back as an empty vector, so a missing fixture shows up as a
// failed comparison in the caller.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Something in every section: heights and colours across cell borders, weights on the tile's
// far edge texels, grass, assets of two size classes with and without their own colours.
void editTile(Document& doc)
{
    TerrainSurface& surface = doc.surface();
    BrushStroke stroke{64.0f, 64.0f, 20.0f, 1.0f, &SolidBrush::instance()};
    surface.raiseHeight(3.5f, stroke);
    surface.paintVertexColour({0.25f, 0.5f, 0.75f, 1.0f}, stroke);
    surface.paintLayer(2, false, stroke);
    surface.paintLayer(6, false, {255.0f, 255.0f, 3.0f, 1.0f, &SolidBrush::instance()});
    // Vertex 64 is two cells of 32 quads in, so this height lies on a corner that four cells
    // share, and each of them has to store it.
    surface.setHeight(64, 64, -2.0f);
    doc.grass().paint({0, 1}, {30.0f, 90.0f, 5.0f, 1.0f, &SolidBrush::instance()}, false);
    doc.entities().addAsset("Rock", {10.5f, 70.25f, 1.0f}, glm::quat(0.5f, 0.5f, 0.5f, 0.5f), 0.5f, {});
    doc.entities().addAsset("Tree", {100.0f, 20.0f, -3.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 1.0f,
                            {{"bark", 0xFF0000FFu}});
    doc.surface().rebuild();
}

}  // namespace

TEST(TileFile, NewTwoByTwoTileHasTheVersion2LayoutAndItsBytesStayTheSame)
{
    Document doc;
    doc.newTile(2);
    const std::vector<std::uint8_t> bytes = doc.encode();
    ASSERT_GE(bytes.size(), 692u);
    const std::uint32_t header[] = {0x454C4954u, 2, 2, 2, 36, 164, 692};
    for (std::size_t i = 0; i < std::size(header); ++i)
        EXPECT_EQ(wordAt(bytes, 4 * i), header[i]) << "header word " << i;
    EXPECT_EQ(wordAt(bytes, 28), bytes.size() - 692);
    EXPECT_EQ(wordAt(bytes, 32), 0u);

    // Sections follow each other without gaps in cell order; every list is empty.
    std::uint32_t next = 692;
    // A record is 41 words: six level offsets, their packed sizes, their unpacked sizes, the same
    // three words for the grass at 18 to 20, then the list words from 21. next adds up the packed
    // sizes, so a gap, an overlap or a changed section order breaks the chain.
    for (std::size_t cell = 0; cell < 4; ++cell) {
        const std::size_t r = 36 + 164 * cell;
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(wordAt(bytes, r + 4 * j), next) << "cell " << cell << " level " << j;
            EXPECT_EQ(wordAt(bytes, r + 4 * (12 + j)), kLevelSizes[j]);
            next += wordAt(bytes, r + 4 * (6 + j));
        }
        EXPECT_EQ(wordAt(bytes, r + 4 * 18), next);
        // One byte more than the 16384 grass bytes of the raw form.
        EXPECT_EQ(wordAt(bytes, r + 4 * 20), 16385u);
        next += wordAt(bytes, r + 4 * 19);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(wordAt(bytes, r + 4 * (21 + k)), 0u);
            // An empty list still points at the running end of the data, though it takes up no
            // bytes there.
            EXPECT_EQ(wordAt(bytes, r + 4 * (25 + k)), next);
            EXPECT_EQ(wordAt(bytes, r + 4 * (29 + k)), 0u);
        }
        for (int w = 37; w < 41; ++w)
            EXPECT_EQ(wordAt(bytes, r + 4 * w), w == 38 ? next : 0u) << "word " << w;
    }
    EXPECT_EQ(next, bytes.size());
    // The comparison covers the packed bytes too, so different LZ4 output fails it just as a
    // layout change does. TileWriter.DISABLED_NewTwoByTwo writes the bytes of a tile made the same
    // way.
    EXPECT_EQ(bytes, readFile(VORLIX_TEST_FIXTURES "/editor/new_2x2.tile"));
}

TEST(TileFile, EditedTileReadsBackAndSavesToTheSameBytes)
{
    testsupport::TempFolder folder;
    Document doc(folder.path());
    doc.newTile(4);
    editTile(doc);
    ASSERT_TRUE(doc.files().save("edited.tile"));
    const std::vector<std::uint8_t> saved = readFile(folder.path() + "/edited.tile");

    Document other(folder.path());
    ASSERT_TRUE(other.files().load("edited.tile"));
    EXPECT_EQ(other.files().fileName(), "edited.tile");
    EXPECT_EQ(other.surface().heights(), doc.surface().heights());
    EXPECT_EQ(other.surface().weightsLow(), doc.surface().weightsLow());
    // The far edge's texels (row and column 256) come back too.
    EXPECT_EQ(other.surface().weightsHigh(), doc.surface().weightsHigh());
    // Four cells of 64 texels plus the edge make rows of 257, so this index is column 256 of row
    // 256, which the stroke at (255, 255) with radius 3 reaches.
    EXPECT_EQ(other.surface().weightsHigh()[256 + 256 * 257][2], 255);
    // With cells 64 units wide, the grass stroke at (30, 90) is in cell (0, 1) at local (30, 26);
    // two samples per unit make that sample (60, 52).
    EXPECT_EQ(other.grass().sample(0, 1, 60, 52), doc.grass().sample(0, 1, 60, 52));
    EXPECT_NE(other.grass().sample(0, 1, 60, 52), TerrainGrass::kNone);
    ASSERT_EQ(other.entities().objects().size(), 2u);
    std::map<std::string, PropertyMap> properties;
    for (const EntityRef& e : other.entities().objects())
        properties[e.system->getName(e.id)] = other.assets().getProperties(e.id);
    EXPECT_EQ(properties["Rock"], (PropertyMap{{"rock", 0xFF7788AAu}}));
    EXPECT_EQ(properties["Tree"], (PropertyMap{{"bark", 0xFF0000FFu}, {"leaves", 0xFF20A030u}}));
    // Only the tree's missing default colour was added on loading; from then on the bytes stay.
    other.surface().rebuild();
    const std::vector<std::uint8_t> second = other.encode();
    // The added "leaves" entry takes 11 bytes: one for the length of the name, six for the name
    // and four for the colour.
    EXPECT_EQ(second.size(), saved.size() + 11);
    Document third;
    std::string error;
    ASSERT_TRUE(third.files().decode(second.data(), second.size(), error)) << error;
    third.surface().rebuild();
    EXPECT_EQ(third.encode(), second);
}

TEST(TileFile, TypeAndCornerWordSplitsIntoTypeAndFourCorners)
{
    testsupport::TempFolder folder;
    Document doc(folder.path());
    doc.files().newTile({2, 2, 1, {}, ""});
    doc.files().setCorners({3, 2, 1, 0});
    const std::vector<std::uint8_t> bytes = doc.encode();
    // Each corner takes two bits from the lowest up: 3 + (2 << 2) + (1 << 4) + (0 << 6) = 27 =
    // 0x1B, with type 1 in the top byte. Four different values make a swapped order visible.
    EXPECT_EQ(wordAt(bytes, 32), 0x0100001Bu);
    // A dungeon tile has no surface or grass: the first 21 words of every record are 0.
    for (int w = 0; w < 21; ++w)
        EXPECT_EQ(wordAt(bytes, 36 + 4 * w), 0u);

    Document other;
    std::string error;
    ASSERT_TRUE(other.files().decode(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(other.files().type(), 1);
    EXPECT_EQ(other.files().corners(), (std::array<int, 4>{3, 2, 1, 0}));
    EXPECT_FALSE(other.terrain.isSurfaceActive());
    EXPECT_TRUE(other.terrain.isEntitiesActive());
}

TEST(TileFile, BorderlessFormReadsWithoutCornerWordAndWithRawGrass)
{
    std::vector<std::uint8_t> level;
    // The section holds 32 x 32 vertices, height then colour, followed by 64 x 64 texels of two
    // words. Heights equal the column, so swapped rows and columns would show at height(31, 5).
    for (int i = 0; i < 32 * 32; ++i) {
        editortest::appendFloat(level, float(i % 32));
        editortest::appendWord(level, 0xFF102030u);
    }
    for (int i = 0; i < 64 * 64; ++i) {
        // Texel (5, 3) is entry 197 here but 200 in the surface, whose rows have 65 texels, so the
        // reader has to place the texels row by row and not as one block.
        editortest::appendWord(level, i == 64 * 3 + 5 ? 0x000000FFu : 0u);
        editortest::appendWord(level, 0u);
    }
    std::vector<std::uint8_t> grass(TerrainGrass::kSampleCount, TerrainGrass::kNone);
    grass[7] = 1;
    const std::vector<std::uint8_t> bytes = editortest::oneCellTile(1000004, level, grass);

    Document doc;
    std::string error;
    ASSERT_TRUE(doc.files().decode(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(doc.files().type(), 0);
    EXPECT_EQ(doc.surface().height(31, 5), 31.0f);
    // The cell's last vertex row and column are not in this form and stay as they were.
    EXPECT_EQ(doc.surface().height(32, 5), 0.0f);
    EXPECT_EQ(doc.surface().vertices()[3].colour, 0xFF102030u);
    EXPECT_EQ(doc.surface().weightsLow()[5 + 3 * 65][0], 255);
    EXPECT_EQ(doc.grass().sample(0, 0, 7, 0), 1);
    EXPECT_EQ(doc.grass().sample(0, 0, 8, 0), TerrainGrass::kNone);
}

TEST(TileFile, RefusedFilesLeaveTheOpenTileAsItWas)
{
    Document source;
    source.newTile(2);
    source.entities().addAsset("Rock", {10.0f, 10.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    // The rock lies in cell 0, which gives that record a non-empty asset list to spoil. The file
    // is 2 x 2 while the open tile is 4 x 4, so a load that took effect would also change the
    // width.
    const std::vector<std::uint8_t> valid = source.encode();
    const std::size_t cell0 = 36;
    // spoil changes one place in a fresh copy of the valid file. reason must appear in the error
    // text, which shows that the intended check refused the file and not an earlier one.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* reason;
    };
    // Offsets are in bytes: header word 1 is at 4, and cell0 + 4 * 12 is word 12 of the first
    // record. The cut at 400 falls inside the cell table, which ends at 692, and 0x100001 is one
    // byte over 1 MiB.
    const std::vector<Case> cases = {
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "magic"},
        {"version 5", [](auto& b) { setWord(b, 4, 5); }, "version 5"},
        {"version 3", [](auto& b) { setWord(b, 4, 3); }, "version 3"},
        {"version 1000003", [](auto& b) { setWord(b, 4, 1000003); }, "version 1000003"},
        {"huge width", [](auto& b) { setWord(b, 8, 0x7FFFFFFF); }, "is not 1 to 16"},
        {"width 17", [](auto& b) { setWord(b, 8, 17); }, "is not 1 to 16"},
        {"height 0", [](auto& b) { setWord(b, 12, 0); }, "is not 1 to 16"},
        {"record size 160", [](auto& b) { setWord(b, 20, 160); }, "record size"},
        {"record size 200", [](auto& b) { setWord(b, 20, 200); }, "record size"},
        {"type 7", [](auto& b) { setWord(b, 32, 0x07000000); }, "type"},
        {"cell table cut short", [](auto& b) { b.resize(400); }, "cut short"},
        {"level outside the file", [=](auto& b) { setWord(b, cell0, static_cast<std::uint32_t>(b.size())); }, "outside"},
        {"level larger than 1 MiB", [=](auto& b) { setWord(b, cell0 + 4 * 12, 0x100001); }, "1 MiB"},
        {"level of the wrong size", [=](auto& b) { setWord(b, cell0 + 4 * 12, 42511); }, "stated size"},
        {"grass of the wrong size", [=](auto& b) { setWord(b, cell0 + 4 * 20, 16386); }, "stated size"},
        {"asset list count too large", [=](auto& b) { setWord(b, cell0 + 4 * 21, 2); }, "asset list 0"},
        {"asset list truncated", [=](auto& b) { setWord(b, cell0 + 4 * 33, wordAt(b, cell0 + 4 * 33) - 1); }, "stated size"},
    };
    for (const Case& c : cases) {
        Document doc;
        doc.newTile(4);
        editTile(doc);
        const std::vector<std::uint8_t> before = doc.encode();
        std::vector<std::uint8_t> spoilt = valid;
        c.spoil(spoilt);
        std::string error;
        EXPECT_FALSE(doc.files().decode(spoilt.data(), spoilt.size(), error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(doc.files().width(), 4) << c.name;
        // Comparing the whole encoding also catches a decode that had filled a single section
        // before it met the bad one.
        EXPECT_EQ(doc.encode(), before) << c.name;
    }
    // The unspoilt file itself loads.
    Document doc;
    std::string error;
    EXPECT_TRUE(doc.files().decode(valid.data(), valid.size(), error)) << error;
    EXPECT_EQ(doc.entities().objects().size(), 1u);
}

TEST(TileFile, FailedSavesAndLoadsReportAndKeepTheFileName)
{
    testsupport::TempFolder folder;
    testsupport::RecordingConsole console;
    Document doc(folder.path() + "/missing");
    doc.newTile(2);
    EXPECT_FALSE(doc.files().save("a.tile"));
    EXPECT_TRUE(console.contains("Could not open file '" + folder.path() + "/missing/a.tile' for writing."));
    EXPECT_FALSE(doc.files().load("a.tile"));
    // A name has to be a plain file name: empty names, dot names and names with either kind of
    // slash are refused for saving and loading alike.
    for (const char* name : {"", ".", "..", "../a.tile", "sub/a.tile", "sub\\a.tile"}) {
        EXPECT_FALSE(doc.files().save(name)) << name;
        EXPECT_FALSE(doc.files().load(name)) << name;
    }
    EXPECT_EQ(doc.files().fileName(), "new.tile");
}

TEST(TileFile, NamesTooLongForTheirLengthByteRefuseTheSave)
{
    testsupport::TempFolder folder;
    Document doc(folder.path());
    doc.newTile(2);
    // One more than the 255 a length byte can hold; cut to a byte, 256 would become 0.
    const std::string longName(256, 'x');
    doc.assets().addAssetType(longName, {});
    doc.entities().addAsset(longName, {1.0f, 1.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    EXPECT_FALSE(doc.files().save("long.tile"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/long.tile"));
}

// A version 2 tile saved here opens in the game's tile editor with the same ground: every height
// of the grid as the editor left it.
TEST(TileFileV2, TheGamesTileEditorReadsTheSameGround)
{
    editortest::Document doc;
    doc.sculptHills();
    const std::vector<std::uint8_t> bytes = doc.encode();
    testsupport::TempFolder folder;
    const std::string path = folder / "hills.tile";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    tiletest::Tile tile;
    ASSERT_TRUE(tile.load(path));
    const ordwright::TerrainSurface& ours = doc.surface();
    // Both grids must have the same size before the loops index them together. n quads have n + 1
    // vertices, hence the <= bounds.
    ASSERT_EQ(tile.surface.quadsX(), ours.quadsX());
    ASSERT_EQ(tile.surface.quadsY(), ours.quadsY());
    float highest = 0.0f;
    for (int row = 0; row <= ours.quadsY(); ++row) {
        for (int col = 0; col <= ours.quadsX(); ++col) {
            ASSERT_NEAR(tile.surface.height(col, row), ours.height(col, row), 1e-3f) << col << " " << row;
            highest = std::max(highest, ours.height(col, row));
        }
    }
    EXPECT_GT(highest, 1.0f) << "the hill is there to compare";
}
