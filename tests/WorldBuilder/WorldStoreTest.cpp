/*
 * Saves, lists and removes worlds in real folders and checks that the files, the content registry
 * and the reported results agree. A save is given a callback that writes the world file: the store
 * picks the content folder, hands the callback an engine path inside it, and takes the
 * dependencies for description.json from what was written. Many of the tests are about refusal and
 * failure, where names, paths or disk errors must leave existing worlds as they were. Each test
 * gets its own registry and store.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <optional>

#include "Content/ContentTestSupport.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Menu/NewGameMenu.h"
#include "game/WorldBuilder/WorldStore.h"
#include "support/FailingFolderSync.h"

namespace {

using namespace worldbuilder;
using contenttest::fs::path;
using contenttest::readFile;
using contenttest::writeFile;
namespace fs = std::filesystem;

// The ids the two candidates carry; a save should write them into the description when a cell uses
// that candidate's path.
const ContentId kHillsTile{0, uuidFromString("11111111-1111-4111-8111-111111111111")};
const ContentId kOtherTile{0, uuidFromString("22222222-2222-4222-8222-222222222222")};

// Holds a registry and a store over the worlds folder, a writer that takes the world script's
// place, and two user tiles to depend on.
class WorldStoreTest : public contenttest::UserFolders {
protected:
    void SetUp() override
    {
        // The base set-up runs before g_worldsFolder is used below. The store is built from the
        // registry, so it is made second.
        UserFolders::SetUp();
        registry = std::make_unique<UserGeneratedContentManager>();
        store = std::make_unique<WorldStore>(*registry, g_worldsFolder);
    }
    void TearDown() override
    {
        // Released in reverse order: the store goes before the registry it was built from, and
        // both go before the base clears up.
        store.reset();
        registry.reset();
        UserFolders::TearDown();
    }

    // What the world script writes: the tile paths it was given, one entry per cell.
    std::function<WriteResult(const std::string&)> writer(std::vector<std::string> paths)
    {
        // The paths are copied into the callback, so a temporary list is fine. With no paths the
        // root stays null and the file holds just "null", which names no tiles.
        return [paths, this](const std::string& file) {
            written.push_back(file);
            Json::Value root;
            for (const std::string& p : paths) root["cellData"].append(Json::Value(Json::objectValue))["path"] = p;
            return writeStringToFile(file, root.toStyledString());
        };
    }

    Json::Value description(const std::string& folder)
    {
        Json::Value root;
        std::string errors;
        // Errors are dropped and a field that is absent reads as null, so a dependencies size of 0
        // also fits a description that could not be read.
        parseJsonText(readFile(path(folder) / "description.json"), root, errors);
        return root;
    }

    std::unique_ptr<UserGeneratedContentManager> registry;
    std::unique_ptr<WorldStore> store;
    // The engine paths handed to the writer, one for each call; an empty list shows that the
    // writer never ran.
    std::vector<std::string> written;
    const std::vector<TileCandidate> candidates{{"$TILE_h/hills.tile", kHillsTile}, {"$TILE_o/other.tile", kOtherTile}};
};

TEST_F(WorldStoreTest, SavingCreatesAWorldContentAndSavingAgainRewritesIt)
{
    // 42 cells but one user tile: the save must write a single dependency.
    std::vector<std::string> cells(40, "$TILE_h/hills.tile");
    cells.push_back("$GAME_DATA/Terrain/Tiles/normal_meadow.tile");
    cells.push_back("$GAME_DATA/Terrain/Tiles/normal_ridge.tile");
    ASSERT_TRUE(store->save("Hills", writer(cells), candidates));
    const auto worlds = registry->getWorlds();
    ASSERT_EQ(worlds.size(), 1u);
    const std::string folder = expandEnginePath(worlds[0]->getFolder());
    EXPECT_EQ(path(folder).parent_path(), path(g_worldsFolder));
    // The folder is named after the item's id, not the world's name; only the file inside carries
    // the name.
    EXPECT_EQ(path(folder).filename().string(), worlds[0]->getContentId().localId.toString());
    EXPECT_TRUE(fs::is_regular_file(path(folder) / "Hills.json"));
    ASSERT_EQ(written.size(), 1u);
    // The writer gets a path that starts with the content's directory key, not a disk path. A
    // callback that writes by itself has to expand it first.
    EXPECT_EQ(written[0], worlds[0]->getDirectoryKey() + "/Hills.json");
    Json::Value saved = description(folder);
    EXPECT_EQ(saved["name"].asString(), "Hills");
    EXPECT_EQ(saved["type"].asString(), "World");
    ASSERT_EQ(saved["dependencies"].size(), 1u);
    EXPECT_EQ(saved["dependencies"][0]["localId"].asString(), kHillsTile.localId.toString());

    // The same name again: same item, same folder, dependencies replaced.
    ASSERT_TRUE(store->save("Hills", writer({"$TILE_o/other.tile"}), candidates));
    ASSERT_EQ(registry->getWorlds().size(), 1u);
    EXPECT_EQ(written.back(), written.front());
    saved = description(folder);
    ASSERT_EQ(saved["dependencies"].size(), 1u);
    EXPECT_EQ(saved["dependencies"][0]["localId"].asString(), kOtherTile.localId.toString());

    // A world file the script left unreadable gives no dependencies, and the save still stands.
    ASSERT_TRUE(store->save("Hills", [](const std::string& file) {
        writeFile(expandEnginePath(file), "{oops");
        return WriteResult::success();
    }, candidates));
    // The save before this one left one dependency, so 0 shows that the old list was replaced and
    // not kept.
    EXPECT_EQ(description(folder)["dependencies"].size(), 0u);
}

// A world file that could not be written fails the save with its reason; a new world that never
// had its file is not kept (it would be listed as an empty world).
TEST_F(WorldStoreTest, AWorldFileThatCouldNotBeWrittenFailsTheSaveAndKeepsNoNewWorld)
{
    // Reports failure without creating a file, so the store has only its own new folder to take
    // back.
    const auto failing = [](const std::string& file) { return WriteResult::failure(file, "the disk is full"); };
    const WriteResult saved = store->save("Hills", failing, candidates);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.reason(), "the disk is full");
    EXPECT_TRUE(registry->getWorlds().empty());
    EXPECT_TRUE(store->listWorlds().empty());
    EXPECT_TRUE(fs::is_empty(path(g_worldsFolder))) << "the new world's folder goes";
}

// A world saved again is saved whole or not at all: when its description (the tiles it needs) or
// the world file cannot be written, the world file and the description both stay as they were,
// in memory too, and the reason comes back.
TEST_F(WorldStoreTest, ASaveThatFailsPartWayLeavesTheWorldFileAndItsDescriptionAsTheyWere)
{
    // Each row makes a save over an existing world fail in another way. The reason must match word
    // for word, so a change to the error texts shows up here.
    const struct {
        const char* way;
        bool folderInDescriptionsPlace;  // otherwise every folder's sync fails
        const char* reason;
        bool worldFileIsALink = false;  // to the world's file kept elsewhere
    } ways[] = {
        {"a folder where the description goes", true, "Is a directory"},
        {"the folder's sync failing", false,
         "the disk reported an error when asked to keep it (Input/output error), so it may not last a power cut"},
        {"a linked world file, a folder where the description goes", true, "Is a directory", true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ASSERT_TRUE(store->save("Hills", writer({"$TILE_h/hills.tile"}), candidates));
        // Held over the failing save, so the checks below look at the same object in memory and
        // not at a freshly loaded one.
        const auto world = registry->getWorlds().at(0);
        const path folder = expandEnginePath(world->getFolder());
        const std::string oldWorld = readFile(folder / "Hills.json");
        const std::string oldDescription = readFile(folder / "description.json");
        const path described = folder / "description.json";
        const path elsewhere = path(g_worldsFolder) / "Hills elsewhere.json";
        if (way.worldFileIsALink) {
            // The real file moves out of the world's folder and a link takes its place, so putting
            // the old state back must keep both the link and the content behind it.
            fs::rename(folder / "Hills.json", elsewhere);
            fs::create_symlink(elsewhere, folder / "Hills.json");
        }
        std::optional<testsupport::FailingFolderSync> failingSync;
        if (way.folderInDescriptionsPlace) {
            // The description is set aside to be put back later. The folder taking its place isn't
            // empty, so a plain remove can't clear it away.
            fs::rename(described, described.string() + ".kept");
            fs::create_directories(described / "inside");
        } else {
            // Syncs fail from here until the reset right after the save, so the later checks and
            // the second save run with working syncs.
            failingSync.emplace();
        }
        const WriteResult saved = store->save("Hills", writer({"$TILE_o/other.tile"}), candidates);
        failingSync.reset();
        // The obstacle goes before the checks, which read description.json as a file again.
        if (way.folderInDescriptionsPlace) {
            fs::remove_all(described);
            fs::rename(described.string() + ".kept", described);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.reason(), way.reason);
        EXPECT_EQ(readFile(folder / "Hills.json"), oldWorld) << "the old world file is back";
        // symlink_status looks at the link itself; status would follow it and report a regular
        // file in every row.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(folder / "Hills.json")), way.worldFileIsALink);
        EXPECT_EQ(readFile(described), oldDescription);
        EXPECT_EQ(world->getDependencies(), std::vector<ContentId>{kHillsTile}) << "the description in memory is the old one";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted; capitals come first. A leftover
        // temporary or backup file would show up as an extra name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Hills.json", "description.json"})) << "nothing of the failed save stays";
        ASSERT_TRUE(store->save("Hills", writer({"$TILE_o/other.tile"}), candidates)) << "with the folder fine again it lands";
        EXPECT_EQ(world->getDependencies(), std::vector<ContentId>{kOtherTile});
        // Removing the world lets the next row start with a new one. The file elsewhere is removed
        // separately; where a row made none, the call does nothing.
        store->remove(store->listWorlds().at(0));
        fs::remove(elsewhere);
    }
}

TEST_F(WorldStoreTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    // A world already on disk, to show that the refused names touch nothing and that a plain
    // folder counts as an existing name.
    writeFile(path(g_worldsFolder) / "Old/Old.json", "{}");
    for (const char* name : {".", "..", "a/b", "..\\x", "", "end."}) {
        EXPECT_EQ(store->checkName(name), WorldStore::NameCheck::Invalid) << name;
        // A refused name fails before the writer is called, which the empty list below confirms.
        EXPECT_FALSE(store->save(name, writer({}), candidates)) << name;
    }
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(fs::exists(path(g_worldsFolder) / "Old/Old.json"));
    EXPECT_TRUE(fs::exists(path(g_userFolder)));
    EXPECT_EQ(store->checkName("Old"), WorldStore::NameCheck::Exists);
    EXPECT_EQ(store->checkName("Hills"), WorldStore::NameCheck::Free);
    ASSERT_TRUE(store->save("Hills", writer({}), candidates));
    // Hills is now taken by a registered item in a folder named by id, so the check covers
    // registered worlds as well as plain folders.
    EXPECT_EQ(store->checkName("Hills"), WorldStore::NameCheck::Exists);
}

TEST_F(WorldStoreTest, OnlyARealFolderWorldGivesWayToANewWorld)
{
    // Three things already bear the names to be saved: a folder with a single world file, a folder
    // with two, and a link to a folder elsewhere that holds one.
    writeFile(path(g_worldsFolder) / "Hills/Hills.json", "{}");
    writeFile(path(g_worldsFolder) / "Vale/a.json", "{}");
    writeFile(path(g_worldsFolder) / "Vale/b.json", "{}");
    writeFile(path(m_root.path()) / "outside/Peak.json", "{}");
    fs::create_directory_symlink(path(m_root.path()) / "outside", path(g_worldsFolder) / "Peak");
    // All three saves succeed, since a new world gets a folder named by its id and needs no room
    // under the old name.
    for (const char* name : {"Hills", "Vale", "Peak"}) ASSERT_TRUE(store->save(name, writer({}), candidates)) << name;
    // Only the folder with exactly one world file is replaced.
    EXPECT_FALSE(fs::exists(path(g_worldsFolder) / "Hills"));
    EXPECT_TRUE(fs::exists(path(g_worldsFolder) / "Vale/a.json")) << "two world files: not a folder world";
    EXPECT_TRUE(fs::exists(path(m_root.path()) / "outside/Peak.json")) << "a link is never followed";
}

TEST_F(WorldStoreTest, ListingAndDeletingStayInsideTheWorldsFolder)
{
    ASSERT_TRUE(store->save("Hills", writer({}), candidates));
    // Old has one .json file beside a text file and counts as a world. Two has two, and Bak has
    // only a .json.bak, so neither is listed.
    writeFile(path(g_worldsFolder) / "Old/Old.json", "{}");
    writeFile(path(g_worldsFolder) / "Old/notes.txt", "keep");
    writeFile(path(g_worldsFolder) / "Two/a.json", "{}");
    writeFile(path(g_worldsFolder) / "Two/b.json", "{}");
    writeFile(path(g_worldsFolder) / "Bak/x.json.bak", "{}");
    std::vector<WorldEntry> worlds = store->listWorlds();
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(worlds[0].name, "Hills");
    EXPECT_EQ(worlds[1].name, "Old");
    // The new game lists the same worlds after its two built-in ones, as custom worlds.
    const auto offered = NewGameMenu::listWorlds(g_worldsFolder);
    // Two built-in worlds and the two found here, in the same order as the store's list.
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[2].name, "Hills");
    EXPECT_EQ(offered[2].path, worlds[0].path);
    EXPECT_EQ(offered[2].gameMode, 4);
    EXPECT_EQ(offered[3].name, "Old");

    // Entries that name files elsewhere are refused and change nothing.
    writeFile(path(g_userFolder) / "Settings.json", "{}");
    writeFile(path(m_root.path()) / "else/Else.json", "{}");
    // A picture of the whole tree, so a refused removal that changed anything under the root would
    // be noticed, not just one that deleted its target.
    const auto before = contenttest::treeOf(m_root.path());
    // In turn: a file beside the worlds folder, a world-like file outside the user folder, a path
    // that climbs out through "..", and a world's folder in place of its file.
    for (const std::string& hostile : {g_userFolder + "/Settings.json", m_root / "else/Else.json",
                                       g_worldsFolder + "/Old/../../Settings.json", g_worldsFolder + "/Old"})
        EXPECT_FALSE(store->remove({"Old", hostile, {}})) << hostile;
    EXPECT_EQ(contenttest::treeOf(m_root.path()), before);

    // For a plain folder world only the world file is deleted; other files in the folder stay.
    EXPECT_TRUE(store->remove(worlds[1]));
    EXPECT_FALSE(fs::exists(path(g_worldsFolder) / "Old/Old.json"));
    EXPECT_TRUE(fs::exists(path(g_worldsFolder) / "Old/notes.txt"));
    // Read before the removal, because afterwards the registry no longer holds the world to ask.
    const std::string folder = expandEnginePath(registry->getWorlds()[0]->getFolder());
    // A registered world goes with its whole folder and its registry entry.
    EXPECT_TRUE(store->remove(worlds[0]));
    EXPECT_TRUE(registry->getWorlds().empty());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(store->listWorlds().empty());
}

}  // namespace
