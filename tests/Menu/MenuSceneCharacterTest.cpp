// The menu scene's character choice and its ground, read from the game's own data: which
// character the player's file gives, when that file is written, and that the tile the scene names
// is the ground the character stands on.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "VorlixCommon/Terrain/TiledPattern.h"
#include "game/Menu/MenuScene.h"
#include "game/Menu/MenuTerrainGenerator.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Loads the game's own menu scene and checks which character it shows, when the player's character
// file is written, and what ground lies under the character. The fixture points the global
// character path into a temporary folder, so the scene is the real one while the player's file
// belongs to the test. A test writes that file before load(), which reads it; nextCharacter() is
// the step that writes it. The last test compares the menu's ground with a plain generator reading
// the same tile.
const std::string kScenes = std::string(VORLIX_DATA_DIR) + "/Data/Menu/menuscenes.json";
// As the loader gives a file back: compact, keys in order, one line end.
const std::string kFemaleFile = "{\"character\":{\"name\":\"char_female\"},\"version\":1}\n";

// A missing file gives an empty optional, which differs from a file that exists and is empty. The
// result can be compared directly with a Case's userFile.
std::optional<std::string> readIfThere(const std::string& path)
{
    if (!fs::exists(path)) return std::nullopt;
    return readTextFile(path);
}

class MenuSceneCharacter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is a global that outlives the test. It is saved before it is replaced and put
        // back in TearDown, or later tests would use a folder that is already gone.
        m_savedPath = g_characterFilePath;
        g_characterFilePath = m_folder / "character.json";
        // Paths that start with $GAME_DATA lead to the same Data folder that kScenes is read from.
        m_directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data");
    }
    void TearDown() override { g_characterFilePath = m_savedPath; }
    // The stream is a temporary and closes at the end of the statement, so the whole text is on
    // disk before a scene loads it.
    void writeUserFile(const std::string& text) { std::ofstream(g_characterFilePath, std::ios::binary) << text; }

    testsupport::TempFolder m_folder;
    testsupport::RecordingConsole m_log{testsupport::AssertMode::Record};
    DirectoryManager m_directories;
    std::string m_savedPath;
};

}  // namespace

TEST_F(MenuSceneCharacter, LoadShowsThePlayersOwnCharacterAndWritesNothing)
{
    struct Case {
        const char* name;
        // Serves twice: what is on disk before the load, and what must still be there after it.
        // Empty means no file at either time.
        std::optional<std::string> userFile;
        std::int32_t index;
        std::string shown;
    };
    // Index 0 is the male character and 1 the female. The male file shows that the description is
    // normalised, with spaces dropped and keys sorted. The last case names the female character
    // but has version 2, so it is refused and the male default shows.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, 0, defaultCharacterCustomizationJson(false)},
        {"female file", kFemaleFile, 1, kFemaleFile},
        {"male file", "{\"version\":1, \"character\":{\"name\":\"char_male\"}}", 0,
         "{\"character\":{\"name\":\"char_male\"},\"version\":1}\n"},
        {"another version", "{\"version\":2,\"character\":{\"name\":\"char_female\"}}", 0,
         defaultCharacterCustomizationJson(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, so that "no file" holds whatever the order of the
        // cases. Removing a missing file is no error.
        fs::remove(g_characterFilePath);
        if (c.userFile) writeUserFile(*c.userFile);
        {
            // The scene is unloaded and destroyed inside this block, so the check after it would
            // also catch a write made on the way out.
            MenuScene scene;
            scene.load(kScenes);
            EXPECT_EQ(scene.characterIndex(), c.index);
            EXPECT_EQ(scene.characterDescription(), c.shown);
            scene.unload();
        }
        EXPECT_EQ(readIfThere(g_characterFilePath), c.userFile);
    }
}

TEST_F(MenuSceneCharacter, NextCharacterWrapsAndBecomesThePlayersFile)
{
    writeUserFile(kFemaleFile);
    MenuScene scene;
    scene.load(kScenes);
    // The female file stands for index 1: the first click wraps round to the male default.
    scene.nextCharacter();
    EXPECT_EQ(scene.characterIndex(), 0);
    EXPECT_EQ(scene.characterDescription(), defaultCharacterCustomizationJson(false));
    // Each change goes to the file at once. With two characters the index runs 1, 0, 1, and the
    // file follows with the male and then the female default.
    EXPECT_EQ(readIfThere(g_characterFilePath), defaultCharacterCustomizationJson(false));
    scene.nextCharacter();
    EXPECT_EQ(scene.characterIndex(), 1);
    EXPECT_EQ(readIfThere(g_characterFilePath), defaultCharacterCustomizationJson(true));
}

TEST_F(MenuSceneCharacter, RefusedFileIsKeptAsideBeforeTheFirstChange)
{
    // Valid JSON with a version that is not accepted, plus a key of its own whose loss would show.
    const std::string refused = "{\"version\":7,\"mine\":true}";
    writeUserFile(refused);
    MenuScene scene;
    scene.load(kScenes);
    EXPECT_EQ(readIfThere(g_characterFilePath), refused);
    // The refused file counted as index 0, so the first change leads to index 1, the female
    // default.
    scene.nextCharacter();
    EXPECT_EQ(readIfThere(g_characterFilePath), defaultCharacterCustomizationJson(true));
    // The player's text survives unchanged beside the new file; loading alone did not move it.
    EXPECT_EQ(readIfThere(g_characterFilePath + ".bad"), refused);
}

TEST_F(MenuSceneCharacter, SceneTileIsTheGroundUnderTheCharacterDarkenedByThePattern)
{
    MenuScene scene;
    scene.load(kScenes);
    const MenuSceneDescription& d = scene.scene();
    terrain::MenuTerrainGenerator ground;
    ground.setTile(d.tilePath, d.sizeX, d.sizeY);
    ASSERT_GT(ground.cellsX(), 0);
    const int x = static_cast<int>(d.characterPosition.x);
    const int y = static_cast<int>(d.characterPosition.y);
    // The tile is read, and its centre is the world origin.
    EXPECT_NEAR(ground.getHeightAt(x, y, 0), d.characterPosition.z, 0.25f) << m_log.dump();
    // Outside the tile there is nothing, on every side.
    const int half = d.sizeX / 2;
    for (const int outside : {half, -half - 1})
        EXPECT_EQ(ground.getColorAt(outside, 0, 0), 0u) << outside;
    EXPECT_NE(ground.getColorAt(half - 1, 0, 0), 0u);
    EXPECT_NE(ground.getColorAt(-half, 0, 0), 0u);

    // The plain tile generator reads the same file without the pattern.
    struct Plain : terrain::TileTerrainGenerator {
        std::string path;
        bool resolveCell(int cx, int cy, terrain::TileCellKey& key) override
        {
            std::int32_t lx = 0, ly = 0;
            if (!menuTileCell(4, 4, cx, cy, lx, ly)) return false;
            // Any id will do, since getTilePath() ignores it and returns the one path.
            key.m_tileId = 1;
            key.m_offset.m_x = lx;
            key.m_offset.m_y = ly;
            return true;
        }
        std::string getTilePath(int) const override { return path; }
    } plain;
    // The plain generator gets its path as it stands, so the path variable is resolved here;
    // setTile() above takes the scene's path unresolved.
    plain.path = g_vorlixDirectoryManager->collapsePath(d.tilePath);
    // The plain generator maps cells with a fixed 4 by 4, so the comparison only means something
    // if the real tile is that wide.
    ASSERT_EQ(ground.cellsX(), 4);
    bool darkened = false;
    // Takes 27 samples from -40 to 38 along y = 5, on both sides of the origin.
    for (int px = -40; px < 40; px += 3) {
        const std::uint32_t base = plain.getColorAt(px, 5, 0);
        const std::uint32_t shown = ground.getColorAt(px, 5, 0);
        EXPECT_EQ(shown, blendPackedColour(base, 0.5f * sampleTiledPattern64(px, 5))) << px;
        // The equality above would also hold if the pattern were zero at each sample, so at least
        // one colour has to differ from the plain tile.
        darkened = darkened || shown != base;
    }
    EXPECT_TRUE(darkened);
}
