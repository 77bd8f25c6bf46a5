/*
 * Feeds world files to the parser, as text and from disk, and checks which tile paths come out,
 * which are refused and which user tiles the world then depends on. Parsing gives a set of paths
 * with a count of skipped entries and a list of refused paths; the dependency step matches that
 * set against candidate tiles. Bad input yields fewer paths instead of an error, which is why the
 * counts are checked along with the paths.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include "VorlixCommon/Framework/FileUtils.h"
#include "Framework/DirectoryManagerTestSupport.h"
#include "game/WorldBuilder/WorldFile.h"

namespace {

using namespace worldbuilder;

TEST(WorldFile, TilePathsOfCellData)
{
    struct Case {
        const char* text;
        std::set<std::string> paths;
        std::size_t skipped;
    };
    // Only entries of a real cellData array can be skipped. Text that doesn't parse, a root that
    // is no object or a cellData that is no array gives no paths and a count of 0. In the
    // commented text 5, "x", 7 and null make the 4. A repeated path is not skipped; the set just
    // holds it once.
    const Case cases[] = {
        {R"({"cellData":[{"path":"$TILE_a/t.tile"},{"path":"$GAME_DATA/Terrain/Tiles/g.tile"},{"path":"$TILE_a/t.tile"}]})",
         {"$GAME_DATA/Terrain/Tiles/g.tile", "$TILE_a/t.tile"}, 0},
        {R"({"cellData":[{"x":1}]})", {}, 1},
        {R"(// comment
           {"cellData":[5, "x", {"path":7}, {"path":null}, {"path":"$TILE_a/ok.tile"}]})", {"$TILE_a/ok.tile"}, 4},
        {R"({"cellData":{"path":"x"}})", {}, 0},
        {R"({"other":[]})", {}, 0},
        {R"([{"path":"x"}])", {}, 0},
        {R"({"cellData":[{"path":"x"})", {}, 0},
        {"", {}, 0},
        // Not UTF-8: a lone Latin-1 byte, and a sequence cut before the name goes on.
        {"{\"cellData\":[{\"path\":\"$TILE_a/caf\xE9.tile\"},{\"path\":\"$TILE_a/\xE2\x82.tile\"},{\"path\":\"$TILE_a/ok.tile\"}]}",
         {"$TILE_a/ok.tile"}, 2},
    };
    for (const Case& c : cases) {
        const WorldTilePaths result = parseWorldTilePaths(c.text);
        EXPECT_EQ(result.paths, c.paths) << c.text;
        EXPECT_EQ(result.skipped, c.skipped) << c.text;
    }
    std::string longPath(kMaxTilePathBytes + 1, 'a');
    EXPECT_EQ(parseWorldTilePaths(R"({"cellData":[{"path":")" + longPath + R"("}]})").skipped, 1u);
}

// Only a tile file inside the game's tile folder or a user tile's folder is taken.
TEST(WorldFile, TilePathsNameTileFilesInTheTileFolders)
{
    // A path must start at the game's tile folder or at a $TILE_ folder with something after the
    // underscore. Subfolders are fine, but empty, "." and ".." parts, backslashes and control
    // characters are not, and the file needs a name before its .tile ending.
    const std::pair<std::string, bool> cases[] = {
        {"$GAME_DATA/Terrain/Tiles/normal_meadow.tile", true},
        {"../Data/Terrain/Tiles/normal_meadow.tile", true},
        {"$GAME_DATA/Terrain/Tiles/more/hills.tile", true},
        {"$TILE_6d6f6400-0000-4000-8000-000000000002/ridge.tile", true},
        {"$TILE_a/caf\xC3\xA9.tile", true},
        {"/etc/passwd", false},
        {"/home/someone/Tiles/x.tile", false},
        {"x.tile", false},
        {"ok", false},
        {"", false},
        {"$GAME_DATA/../../etc/passwd", false},
        {"$GAME_DATA/Terrain/Tiles/../../../x.tile", false},
        {"$TILE_a/../b/x.tile", false},
        {"$TILE_a/./x.tile", false},
        {"$TILE_a//x.tile", false},
        {"$TILE_a\\x.tile", false},
        {"$TILE_/x.tile", false},
        {"$TILE_a/.tile", false},
        {"$TILE_a/x.json", false},
        {"$TILE_a/x.tile/", false},
        {"$GAME_DATA/Scripts/x.tile", false},
        {"$WORLD_a/x.tile", false},
        {std::string("$TILE_a/x") + '\0' + ".tile", false},
        {"$TILE_a/x\n.tile", false},
    };
    for (const auto& [path, taken] : cases) {
        Json::Value world(Json::objectValue);
        world["cellData"].append(Json::Value(Json::objectValue))["path"] = path;
        // Going through the JSON writer escapes the zero byte and the line break, so they reach
        // the parser as part of the path instead of breaking the text.
        const WorldTilePaths result = parseWorldTilePaths(Json::writeString(Json::StreamWriterBuilder(), world));
        EXPECT_EQ(result.paths.count(path), taken ? 1u : 0u) << printablePath(path);
        EXPECT_EQ(result.skipped, taken ? 0u : 1u) << printablePath(path);
        // A refused path is counted as skipped and also kept unchanged, even when it is empty.
        EXPECT_EQ(result.refused, taken ? std::vector<std::string>{} : std::vector<std::string>{path}) << printablePath(path);
    }
}

TEST(WorldFile, ReadsAFileAndNothingFromAMissingOne)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder / "Hills.json", R"({"cellData":[{"path":"$TILE_a/t.tile"}]})");
    EXPECT_EQ(readWorldTilePaths(folder / "Hills.json"), std::set<std::string>{"$TILE_a/t.tile"});
    // A missing file counts as a world without tiles and throws nothing.
    EXPECT_TRUE(readWorldTilePaths(folder / "missing.json").empty());

    // A refused path is named in the file's line.
    testsupport::RecordingConsole log;
    testsupport::writeFile(folder / "Away.json", R"({"cellData":[{"path":"$TILE_a/t.tile"},{"path":"$TILE_a/../../x.tile"}]})");
    // One refused path doesn't spoil the file: its neighbour is still returned.
    EXPECT_EQ(readWorldTilePaths(folder / "Away.json"), std::set<std::string>{"$TILE_a/t.tile"});
    EXPECT_TRUE(log.contains("tile path '$TILE_a/../../x.tile' is not a tile file in a tile folder; refused")) << log.dump();
}

TEST(WorldFile, DependenciesNameEachUserTileOnce)
{
    ContentId hills{0, uuidFromString("11111111-1111-4111-8111-111111111111")};
    ContentId heldBack{0, uuidFromString("22222222-2222-4222-8222-222222222222")};
    ContentId unused{0, uuidFromString("33333333-3333-4333-8333-333333333333")};
    // One user tile in 40 cells and two game tiles: the set already holds the path once.
    std::string text = R"({"cellData":[)";
    // Each entry ends in a comma, so the text is valid only once the two game tiles are added
    // after the loop.
    for (int i = 0; i < 40; ++i) text += R"({"path":"$TILE_h/hills.tile"},)";
    text += R"({"path":"$GAME_DATA/Terrain/Tiles/a.tile"},{"path":"$GAME_DATA/Terrain/Tiles/b.tile"}]})";
    // The first and last candidates share a path, and the first one wins. The second is in no
    // cell, so it is left out.
    const std::vector<TileCandidate> candidates{
        {"$TILE_h/hills.tile", hills}, {"$TILE_u/unused.tile", unused}, {"$TILE_h/hills.tile", heldBack}};
    // The game tiles match no candidate and so add no dependency.
    const DependencySet dependencies = worldDependencies(parseWorldTilePaths(text).paths, candidates);
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(*dependencies.begin(), hills);
    EXPECT_TRUE(worldDependencies({}, candidates).empty());
}

}  // namespace
