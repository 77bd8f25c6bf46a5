#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Content/ContentTestSupport.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/WorldBuilder/TileCatalogue.h"
#include "game/WorldBuilder/TileFileCheck.h"

namespace {

using namespace worldbuilder;
namespace fs = std::filesystem;

const std::string kGameTiles = VORLIX_DATA_DIR "/Data/Terrain/Tiles";

class TileCatalogueTest : public contenttest::UserFolders {
protected:
    // A user tile: a copy of one of the game's tiles in a tile content folder.
    std::string userTile(const std::string& name, const std::string& gameTile)
    {
        const Uuid id = Uuid::generateRandom();
        const std::string folder = g_tilesFolder + "/" + id.toString();
        content(folder, R"({"type":"Tile","name":")" + name + R"(","localId":")" + id.toString() + R"("})");
        fs::copy_file(kGameTiles + "/" + gameTile, folder + "/" + name + ".tile");
        contenttest::writeFile(folder + "/" + name + ".png", "png");
        return folder;
    }

    std::vector<std::string> names(const std::vector<TileData>& tiles)
    {
        std::vector<std::string> out;
        for (const TileData& t : tiles) out.push_back(t.name);
        return out;
    }
};

TEST_F(TileCatalogueTest, UserTilesComeFirstAndTheFilterKeepsOneSize)
{
    const std::string folder = m_root / "tiles";
    fs::create_directories(folder);
    for (const char* tile : {"normal_meadow.tile", "normal_ridge.tile"}) fs::copy_file(kGameTiles + "/" + tile, folder + "/" + tile);
    fs::copy_file(kGameTiles + "/normal_ridge.tile", folder + "/copy.tile.bak");
    contenttest::writeFile(folder + "/old.tile", "TILE\x02\0\0\0");
    userTile("Dunes", "desert_dunes_a.tile");
    userTile("Twin", "normal_ridge.tile");
    UserGeneratedContentManager registry;
    registry.initialize();

    TileCatalogue catalogue;
    // Tile files are read only below a path variable's folder, as the game's are.
    ASSERT_TRUE(m_directories->addPathVariable("$TEST_TILES", folder));
    catalogue.collectFolderTiles("$TEST_TILES");
    catalogue.collectUserTiles(registry);
    ASSERT_EQ(catalogue.userTiles().size(), 2u) << m_console.dump();
    const auto all = catalogue.filtered("ALL");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_FALSE(all[0].contentId.localId.isNil());
    EXPECT_FALSE(all[1].contentId.localId.isNil());
    EXPECT_EQ(names({all[2], all[3]}), (std::vector<std::string>{"normal_meadow", "normal_ridge"}));
    EXPECT_EQ(all[2].file, "$TEST_TILES/normal_meadow.tile");
    const auto medium = catalogue.filtered("128");
    EXPECT_EQ(names(medium), (std::vector<std::string>{"Twin", "normal_ridge"}));
    for (const TileData& t : medium) EXPECT_EQ(t.size, 2);
    EXPECT_EQ(names(catalogue.filtered("256")), std::vector<std::string>{});
    EXPECT_EQ(all[1].file.rfind("$TILE_", 0), 0u) << all[1].file;

    // A removed tile is held back: it is no longer shown but still a world's dependency.
    const auto tiles = registry.getTiles();
    catalogue.onContentRemoved({tiles[0]});
    EXPECT_EQ(catalogue.filtered("ALL").size(), 3u);
    EXPECT_EQ(catalogue.candidates().size(), 2u);
    catalogue.onWorkshopItemInstalled(tiles[0]->getContentId());
    EXPECT_EQ(catalogue.filtered("ALL").size(), 4u);
}

// A tile file that is cut short or whose header lies is not offered, from the game's folder or
// the user's, and is named once in the log; its sound neighbours still are.
TEST_F(TileCatalogueTest, DamagedTilesAreLeftOutWithOneLogLine)
{
    using Bytes = std::string;
    const auto putU32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    // The header's size words lie at 32 and 36, the cell table offset at 40; the first cell's
    // first mip section starts the table at 60.
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"half", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"stub", [](Bytes& b) { b.resize(30); }},
        {"flipped", [](Bytes& b) { std::swap(b[32], b[35]); std::swap(b[36], b[39]); }},
        {"oblong", [&](Bytes& b) { putU32(b, 36, 1); }},
        {"huge", [&](Bytes& b) { putU32(b, 32, 128); putU32(b, 36, 128); }},
        {"table", [&](Bytes& b) { putU32(b, 40, 61); }},
        {"beyond", [&](Bytes& b) { putU32(b, 60, std::uint32_t(b.size())); }},
    };
    const std::string folder = m_root / "tiles";
    fs::create_directories(folder);
    fs::copy_file(kGameTiles + "/normal_ridge.tile", folder + "/sound.tile");
    userTile("Sound", "normal_ridge.tile");
    for (const auto& c : cases) {
        Bytes bytes = contenttest::readFile(kGameTiles + "/normal_ridge.tile");
        c.damage(bytes);
        contenttest::writeFile(folder + "/" + c.name + ".tile", bytes);
        const std::string user = userTile(std::string("user_") + c.name, "normal_ridge.tile");
        contenttest::writeFile(user + "/user_" + c.name + ".tile", bytes);
    }
    ASSERT_TRUE(m_directories->addPathVariable("$TEST_TILES", folder));
    UserGeneratedContentManager registry;
    registry.initialize();
    ASSERT_EQ(registry.getTiles().size(), std::size(cases) + 1) << "the registry holds them; the list does not";

    TileCatalogue catalogue;
    catalogue.collectFolderTiles("$TEST_TILES");
    catalogue.collectUserTiles(registry);
    EXPECT_EQ(names(catalogue.filtered("ALL")), (std::vector<std::string>{"Sound", "sound"})) << m_console.dump();
    const std::string log = m_console.dump();
    for (const auto& c : cases) {
        for (const std::string file : {std::string("/") + c.name + ".tile", std::string("/user_") + c.name + ".tile"}) {
            std::size_t lines = 0;
            for (std::size_t at = log.find(file); at != std::string::npos; at = log.find(file, at + 1)) ++lines;
            EXPECT_EQ(lines, 1u) << file << "\n" << log;
        }
        EXPECT_FALSE(tileFileProblem("$TEST_TILES/" + std::string(c.name) + ".tile").empty()) << c.name;
    }
    EXPECT_EQ(tileFileProblem("$TEST_TILES/sound.tile"), "");
}

// A tile the tile editor saves in the user's folder while the world builder is open is listed
// at once; a workshop tile waits for its item.
TEST_F(TileCatalogueTest, AUserTileAddedLaterIsListedAtOnce)
{
    UserGeneratedContentManager registry;
    registry.initialize();
    TileCatalogue catalogue;
    catalogue.collectUserTiles(registry);
    const auto saved = registry.loadContentFolder(userTile("Saved", "normal_ridge.tile"));
    ASSERT_NE(saved, nullptr) << m_console.dump();
    const auto notInstalled = [](const auto&) { return false; };
    catalogue.onContentAdded({saved}, notInstalled);
    catalogue.onContentAdded({saved}, notInstalled);
    EXPECT_EQ(names(catalogue.filtered("ALL")), std::vector<std::string>{"Saved"});
    EXPECT_TRUE(catalogue.heldBackTiles().empty());
}

// The GUI finds a user tile's icon by its path below the user's tile folder; a tile elsewhere (a
// workshop item's install folder) by the file name of its cached copy.
TEST_F(TileCatalogueTest, IconNamesAreWhatTheGuiFindsThemBy)
{
    struct Case {
        std::string icon, cached, expected;
    };
    const std::string tiles = g_tilesFolder;
    for (const Case& c : std::vector<Case>{
             {tiles + "/abc/abc.png", "/cache/WorkshopIcons/abc.png", "abc/abc.png"},
             {tiles + "/./abc/../abc/abc.png", "", "abc/abc.png"},
             {"/workshop/items/7/tile.png", "/cache/WorkshopIcons/7.png", "7.png"},
             // A sibling folder whose name merely begins like the tile folder's is elsewhere.
             {tiles + "2/abc/abc.png", "/cache/WorkshopIcons/abc.png", "abc.png"},
             {"/workshop/items/7/tile.png", "", ""},
             {"", "/cache/WorkshopIcons/abc.png", ""},
         }) {
        EXPECT_EQ(TileCatalogue::iconTextureName(c.icon, c.cached), c.expected) << c.icon;
    }
}

}  // namespace
