// The world builder's script and the custom world's script over the game's own tiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "support/TestSupport.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "VorlixCommon/Terrain/WorldCells.h"

namespace {

using terrain::EditorScriptTerrainGenerator;
using terrain::ScriptTerrainGenerator;
using terrain::TerrainTileReader;

// Tiles are named through the path variable, and getTileAt gives back the same spelling, so the
// tests compare these strings directly.
const std::string kTiles = "$GAME_DATA/Terrain/Tiles/";

// Only the width is returned, which is enough for square tiles; it stays 0 if the reader does not
// fill it in.
std::uint32_t tileSize(const std::string& path)
{
    std::uint32_t width = 0, height = 0;
    TerrainTileReader::readSize(path, width, height);
    return width;
}

// The game's data, and a user Worlds folder with one world folder named by a path variable.
class WorldScripts : public ::testing::Test {
protected:
    WorldScripts()
    {
        (void)directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        // The worlds folder is a global, so the old value is kept for the destructor to put back.
        // Otherwise later tests in the same process would still point at this test's temporary
        // folder.
        previousWorlds = g_worldsFolder;
        g_worldsFolder = user / "Worlds";
        // The folder has to exist beforehand, since some tests write files into it through a plain
        // ofstream, which creates no folders.
        std::filesystem::create_directories(user / "Worlds/0b7e");
        (void)directories.addPathVariable("$WORLD_0b7e", user / "Worlds/0b7e");
        (void)directories.addPathVariable("$ELSEWHERE", user.path());
    }
    ~WorldScripts() override { g_worldsFolder = previousWorlds; }

    // Members are built in this order and destroyed in reverse, so the log is there before the
    // folder and the path variables and outlasts them both.
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::TempFolder user;
    DirectoryManager directories;
    std::string previousWorlds;
};

TEST_F(WorldScripts, PlaceRotateEraseAndUndo)
{
    EditorScriptTerrainGenerator builder;
    ASSERT_TRUE(builder.isScriptLoaded()) << log.dump();
    // The bounds are cells and both ends belong to the world, while tiles are placed in world
    // units, 64 to a cell. The last column, 10, therefore spans x = 640 to 703.
    builder.create(0, -11, 10, -11, 10);
    const std::string meadow = kTiles + "normal_meadow.tile", ridge = kTiles + "normal_ridge.tile";
    // The cell lists below rest on these sizes: the meadow fills one cell and the ridge 2 x 2.
    ASSERT_EQ(tileSize(meadow), 1u);
    ASSERT_EQ(tileSize(ridge), 2u);

    builder.setTileAt(0, 0, 0, meadow, false);
    builder.setTileAt(64, 0, 0, ridge, false);
    builder.setTileAt(-64, -64, 0, meadow, false);
    // Popping empties the list, so the next check sees only what changed after this point.
    builder.popDirtyCells();
    // Not free: a second tile on a taken cell is refused unless placement is free.
    builder.setTileAt(10, 10, 0, ridge, false);
    EXPECT_EQ(builder.getTileAt(10, 10), meadow);
    EXPECT_FALSE(builder.isAreaFree(0, 0, 1));
    EXPECT_FALSE(builder.isAreaFree(128, 0, 1)) << "the ridge covers 2 x 2 cells";
    // The ridge starts in column 1 and is two wide, so x = 192, column 3, is the first free one
    // beside it.
    EXPECT_TRUE(builder.isAreaFree(192, 0, 1));
    EXPECT_FALSE(builder.isAreaFree(10 * 64, 0, 2)) << "the area leaves the world";
    // Neither the refused placement nor the queries marked a cell as changed.
    EXPECT_TRUE(builder.popDirtyCells().empty());

    // The point (130, 70) lies in cell (2, 1), the ridge's far corner. Naming any of its cells
    // turns the whole tile, so all four are reported.
    builder.rotateTile(130, 70, -1);
    EXPECT_EQ(builder.popDirtyCells(), (std::vector<IntPos>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    // Units round down to cells, so (-1, -1) is in cell (-1, -1) and not in the meadow at the
    // origin.
    builder.removeTile(-1, -1);
    EXPECT_EQ(builder.getTileAt(-1, -1), "");
    EXPECT_EQ(builder.popDirtyCells(), (std::vector<IntPos>{{-1, -1}}));
    // Each loadState takes back one edit, newest first; this one returns the removed meadow.
    builder.loadState();
    EXPECT_EQ(builder.getTileAt(-1, -1), meadow);
    EXPECT_EQ(builder.getTileOrigin(-1, -1), (IntPos{-64, -64}));
    builder.loadState();  // the rotation
    builder.loadState();  // the third tile
    // Three steps back are enough to reach the third placement, so the refused tile left no step
    // of its own in the history.
    EXPECT_EQ(builder.getTileAt(-1, -1), "");
    EXPECT_EQ(builder.getTileAt(64, 0), ridge);
    // The area covers columns 0 and 1 and so only touches the ridge's near half, yet the tile goes
    // as a whole.
    builder.removeTiles(0, 0, 2, false);
    EXPECT_EQ(builder.getTileAt(64, 0), "");
    builder.loadState();
    builder.clearWorld();
    EXPECT_EQ(builder.getTileAt(0, 0), "");
    // Clearing the world is a single step as well, however many tiles it took away.
    builder.loadState();
    EXPECT_EQ(builder.getTileAt(0, 0), meadow);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

TEST_F(WorldScripts, SavedWorldReloadsAndPlaysAsTheCustomWorld)
{
    const std::string ridge = kTiles + "normal_ridge.tile", meadow = kTiles + "normal_meadow.tile";
    const std::string file = "$WORLD_0b7e/Hills.json";
    {
        EditorScriptTerrainGenerator builder;
        builder.create(0, -11, 10, -11, 10);
        builder.setTileAt(0, 0, 0, ridge, false);
        builder.setTileAt(128, 64, 2, ridge, false);
        builder.setTileAt(-64, 0, 1, meadow, false);
        const WriteResult saved = builder.saveWorld(file);
        ASSERT_TRUE(saved.ok()) << saved.reason();
    }
    std::vector<terrain::WorldCell> cells;
    std::size_t skipped = 0;
    ASSERT_TRUE(terrain::parseWorldCells(readTextFile(user / "Worlds/0b7e/Hills.json"), cells, skipped)) << log.dump();
    // The file holds cells rather than units, so (128, 64) became (2, 1), followed by the
    // rotation. The entries come back sorted by x here, not in the order the tiles were placed.
    EXPECT_EQ(cells, (std::vector<terrain::WorldCell>{{meadow, -1, 0, 1}, {ridge, 0, 0, 0}, {ridge, 2, 1, 2}}));

    EditorScriptTerrainGenerator reloaded;
    reloaded.create(0, -11, 10, -11, 10);
    reloaded.loadWorld(file);
    EXPECT_EQ(reloaded.getTileAt(130, 70), ridge);
    EXPECT_EQ(reloaded.getTileAt(-10, 10), meadow);
    // Loading marks the cells of the loaded tiles as changed: 4 + 4 + 1.
    EXPECT_EQ(reloaded.popDirtyCells().size(), 9u) << "two 2 x 2 tiles and one single cell";

    // The game's world reads the same file and samples the tiles, turned as placed.
    ScriptTerrainGenerator game("$GAME_DATA/Scripts/game/terrain", "terrain_custom.lua", file);
    game.initialize();
    game.create(7, terrain::CellBounds{-11, 10, -11, 10});
    // The reader is asked directly for the tile's own heights, as the reference for both
    // generators. Its path callback ignores the tile id, so the 1 in the key is arbitrary; the
    // offset picks the tile's first cell.
    TerrainTileReader reader([&](int) { return ridge; });
    const terrain::TileCellKey key{1, {0, 0}};
    bool anyRelief = false;
    // Steps of 4 up to 60 stay inside that first cell, so one key serves the whole loop, and on
    // positions that fall on the level-0 height grid. For x = 4 the turned tile is sampled at
    // (252, 180), which is cell (3, 2), the corner opposite its origin.
    for (int x = 4; x <= 60; x += 4) {
        const float height = reader.getHeight(key, 0, x, 12);
        EXPECT_EQ(game.getHeightAt(x, 12, 0), height) << x;
        // Half a turn of the size-2 tile from cell (2, 1): its point (x, y) shows at (128 - x, 128 - y).
        EXPECT_EQ(game.getHeightAt(128 + 128 - x, 64 + 128 - 12, 0), height) << x;
        // Without this the comparisons would also pass if everything read 0, as it does where no
        // tile lies.
        anyRelief = anyRelief || height != 0.0f;
        EXPECT_EQ(reloaded.getHeightAt(x, 12, 0), height);
    }
    EXPECT_TRUE(anyRelief) << "the ridge tile should not be level";
    // Cell (5, 5) has no tile.
    EXPECT_EQ(game.getHeightAt(5 * 64, 5 * 64, 0), 0.0f);
    EXPECT_EQ(log.errorCount(), 0) << log.dump();
}

TEST_F(WorldScripts, WorldFilesAreWrittenOnlyIntoAUserWorldFolder)
{
    EditorScriptTerrainGenerator builder;
    builder.create(0, -11, 10, -11, 10);
    builder.setTileAt(0, 0, 0, kTiles + "normal_meadow.tile", false);
    // This file sits in a permitted folder and has the right extension, so only its name can get
    // it refused below.
    std::ofstream(user / "Worlds/0b7e/description.json") << "{}";
    // The paths differ in what rules them out: a variable that names no world folder, a climb out
    // of the folder, a wrong extension, a path without a variable, the game's own data, and the
    // world's description.
    for (const char* path : {"$ELSEWHERE/x.json", "$WORLD_0b7e/../x.json", "$WORLD_0b7e/x.txt", "/tmp/x.json",
                             "$GAME_DATA/Terrain/x.json", "$WORLD_0b7e/description.json"})
        EXPECT_FALSE(builder.saveWorld(path)) << path << ": a refused file is a failed save";
    EXPECT_EQ(readTextFile(user / "Worlds/0b7e/description.json"), "{}");
    EXPECT_FALSE(std::filesystem::exists(user / "x.json"));
    EXPECT_FALSE(std::filesystem::exists(user / "Worlds/x.json"));
    EXPECT_FALSE(std::filesystem::exists(user / "Worlds/0b7e/x.txt"));
    EXPECT_FALSE(std::filesystem::exists(std::string(VORLIX_DATA_DIR) + "/Data/Terrain/x.json"));
    // Six refusals, and at least one logged error for each.
    EXPECT_GE(log.errorCount(), 6) << log.dump();

    // A damaged or hostile world file loads what is sound and leaves the rest.
    std::ofstream(user / "Worlds/0b7e/Bad.json")
        << R"({"cellData":[{"path":"$GAME_DATA/Terrain/Tiles/normal_meadow.tile","x":1,"y":1},
              {"path":"$GAME_DATA/../../etc/passwd","x":2,"y":2},{"path":5,"x":3,"y":3},
              {"path":"$GAME_DATA/Terrain/Tiles/normal_meadow.tile","x":1e12,"y":0}, "junk",
              {"path":"$GAME_DATA/Terrain/Tiles/gone.tile","x":4,"y":4}]})";
    // Of the six entries, one is sound. The others have a path leading out of the data folder, a
    // number for a path, a coordinate far outside the world, a string in place of an object, and a
    // tile that does not exist.
    builder.loadWorld("$WORLD_0b7e/Bad.json");
    EXPECT_EQ(builder.getTileAt(64, 64), kTiles + "normal_meadow.tile");
    // A load replaces the world, so the meadow placed at the origin before it is gone.
    EXPECT_EQ(builder.getTileAt(0, 0), "");
    EXPECT_EQ(builder.getTileAt(128, 128), "");
    builder.loadWorld("$WORLD_0b7e/missing.json");
    EXPECT_EQ(builder.getTileAt(64, 64), kTiles + "normal_meadow.tile") << "a missing file changes nothing";
    EXPECT_TRUE(log.contains("\"cellData\" entries skipped")) << log.dump();
    EXPECT_TRUE(log.contains("tile path '$GAME_DATA/../../etc/passwd' is not a tile file in a tile folder; refused"))
        << log.dump();
    // A well-formed path to a missing tile is only noticed when the tile is opened, so it gets its
    // own message and its cell stays empty.
    EXPECT_EQ(builder.getTileAt(4 * 64, 4 * 64), "");
    EXPECT_TRUE(log.contains("Failed to open terrain tile '$GAME_DATA/Terrain/Tiles/gone.tile'")) << log.dump();
}

}  // namespace

// What a terrain script writes into world files is bounded: a file the reader would refuse is
// not written, nor past so many files, so many bytes on disk or so many bytes a minute; each
// refusal is the script's error, and what was written stays.
TEST_F(WorldScripts, ASaveLoopCannotFillTheDisk)
{
    // The 900-letter tile name brings a cell to nearly 1 KB of text, so 16000 of them make a big
    // file. The script catches each refusal with pcall and prints it, so it carries on with the
    // next save and the checks below can read every outcome from the log.
    const std::filesystem::path script = user / "saves.lua";
    std::ofstream(script) << R"lua(
local tile = "$GAME_DATA/Terrain/Tiles/" .. string.rep("m", 900) .. ".tile"
local function cells(count)
  local all = {}
  for i = 1, count do all[i] = {path = tile, x = i, y = 0, rotation = 0} end
  return all
end
local function save(name, count)
  local ok, err = pcall(vd.terrainWorld.save, "$WORLD_0b7e/" .. name .. ".json", cells(count))
  print(name .. (ok and " saved" or (" refused: " .. tostring(err))))
end
-- One file the reader would refuse (some 60 MiB of text).
save("huge", 65536)
-- Files of some 15 MiB: four pass the bound on disk with the fifth.
for i = 1, 5 do save("big" .. i, 16000) end
-- The first file rewritten as large holds no more, but the minute's bytes are spent.
save("big1", 16000)
)lua";
    static const LuaRegistration* const lists[] = {g_terrainLuaRegistrations, nullptr};
    (void)directories.addPathVariable("$SCRIPT_DATA", user.path());
    LuaVM vm(lists);
    const Uuid env = uuidFromString("1d2e3f40-5a6b-4c7d-8e9f-a0b1c2d3e4f5");
    vm.doFile("$SCRIPT_DATA/saves.lua", env);
    const auto said = [&](const std::string& line) { return log.contains(line); };
    EXPECT_TRUE(said("huge refused: ")) << log.dump();
    EXPECT_TRUE(said("MiB a world file may hold")) << log.dump();
    // A refused save leaves no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(user / "Worlds/0b7e/huge.json"));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(said("big" + std::to_string(i) + " saved")) << log.dump();
    EXPECT_TRUE(said("big5 refused: ")) << log.dump();
    EXPECT_TRUE(said("world files would pass their bound of 64 MiB")) << log.dump();
    EXPECT_FALSE(std::filesystem::exists(user / "Worlds/0b7e/big5.json"));
    // Rewriting a file replaces its old bytes, so the bound on disk would allow it. The four good
    // saves have already used some 59 of the minute's 64 MiB, and another 15 do not fit; this
    // expects the saves to run within one minute.
    EXPECT_TRUE(said("big1 refused: ")) << log.dump();
    EXPECT_TRUE(said("64 MiB of world files a minute")) << log.dump();
    // The sizes are added up from the folder itself, independently of what the script's own
    // accounting says.
    std::uintmax_t held = 0;
    for (const auto& entry : std::filesystem::directory_iterator(user / "Worlds/0b7e"))
        held += entry.file_size();
    EXPECT_LE(held, terrain::kMaxWorldFileBytesPerContent);

    // Past the count of files, with files of a few bytes.
    const std::filesystem::path many = user / "many.lua";
    // Empty cell lists keep these files tiny, so their number and not their bytes brings the
    // refusal. The loop stops at the first one, so the log names the exact file at which the bound
    // took hold.
    std::ofstream(many) << R"lua(
for i = 1, 70 do
  local ok, err = pcall(vd.terrainWorld.save, "$WORLD_0b7e/small" .. i .. ".json", {})
  if not ok then print("small " .. i .. " refused: " .. tostring(err)) break end
end
)lua";
    LuaVM other(lists);
    other.doFile("$SCRIPT_DATA/many.lua", env);
    EXPECT_TRUE(said("small 65 refused: ")) << log.dump();
    EXPECT_TRUE(said("their bound of 64 world files")) << log.dump();
}
