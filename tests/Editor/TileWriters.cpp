// Writers of tiles for the fixtures and the editor's runs (disabled tests, run by name):
//   ORDWRIGHT_TILE=<path> tests_editor --gtest_also_run_disabled_tests --gtest_filter=TileWriter.*
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TileBytes.h"
#include "TileEditor/TileEditorTestSupport.h"

using namespace ordwright;

namespace {

void writeTo(const std::vector<std::uint8_t>& bytes)
{
    const char* path = std::getenv("ORDWRIGHT_TILE");
    ASSERT_NE(path, nullptr) << "ORDWRIGHT_TILE names the file to write";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

}  // namespace

// A new 2 x 2 terrain tile, as saved at once.
TEST(TileWriter, DISABLED_NewTwoByTwo)
{
    editortest::Document doc;
    doc.newTile(2);
    writeTo(doc.encode());
}

// A 2 x 2 tile as the game's own tile editor saves it (version 5), which the editor refuses.
TEST(TileWriter, DISABLED_GameTile)
{
    const char* path = std::getenv("ORDWRIGHT_TILE");
    ASSERT_NE(path, nullptr) << "ORDWRIGHT_TILE names the file to write";
    const std::string file = path;
    tiletest::Tile tile;
    tile.newTile(2, 2);
    ASSERT_TRUE(tile.save(file.substr(file.rfind('/') + 1), file.substr(0, file.rfind('/'))));
}

// A 2 x 2 tile with a hill, a hollow, painted colour and material, for the editor's runs.
TEST(TileWriter, DISABLED_Hills)
{
    editortest::Document doc;
    doc.sculptHills();
    writeTo(doc.encode());
}

// A one-cell dungeon tile holding a rock, and a one-cell tile of the borderless form (version
// 1000004: no corner word, 32 x 32 vertices, raw grass), for the reader's fuzz corpus.
TEST(TileWriter, DISABLED_DungeonWithRock)
{
    editortest::Document doc;
    doc.files().newTile({1, 1, 1, {}, ""});
    doc.entities().addAsset("Rock", {12.0f, 40.0f, 0.5f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.3f, {{"rock", 0xFF112233u}});
    writeTo(doc.encode());
}

TEST(TileWriter, DISABLED_Borderless)
{
    std::vector<std::uint8_t> level;
    for (int i = 0; i < 32 * 32; ++i) {
        editortest::appendFloat(level, float(i % 7));
        editortest::appendWord(level, 0xFF406080u);
    }
    for (int i = 0; i < 64 * 64; ++i) {
        editortest::appendWord(level, 0x01020304u);
        editortest::appendWord(level, 0u);
    }
    writeTo(editortest::oneCellTile(1000004, level, std::vector<std::uint8_t>(16384, 0xFF)));
}
