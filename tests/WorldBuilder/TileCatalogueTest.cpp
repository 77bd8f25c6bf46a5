#include <gtest/gtest.h>

#include <filesystem>

#include "Content/ContentTestSupport.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/WorldBuilder/TileCatalogue.h"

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
