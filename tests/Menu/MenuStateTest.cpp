// The menu state without a GUI: the one-screen rule, the save folder's list, and how loading,
// starting and deleting games treat the files on disk, hostile ones included.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/SaveGameTypes.h"
#include "game/Application/StandInServices.h"
#include "game/Menu/MenuScreen.h"
#include "game/Menu/ModSelection.h"
#include "game/Menu/NewGameMenu.h"
#include "game/Menu/SavedGameList.h"
#include "game/States/MenuState.h"
#include "FakeContent.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A screen that can refuse to close, as the load game screen does while it asks a question.
class FakeScreen : public MenuScreen {
public:
    // Makes no widgets, so the screen rule can be tested without a GUI.
    void initialize(MyGUI::Widget*) override {}
    void setVisible(bool visible) override
    {
        // Only closing can be refused, never opening. The caller gets no result and learns of the
        // refusal from isVisible() still being true.
        if (!visible && refuseToClose) return;
        m_bVisible = visible;
    }
    bool refuseToClose = false;
};

void touchAt(const fs::path& path, std::time_t seconds)
{
    // The stream closes at the end of this statement. The time has to be set after that, since a
    // later write would renew it.
    std::ofstream(path) << "x";
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> namesOf(const std::vector<SavedGameEntry>& saves)
{
    std::vector<std::string> names;
    for (const auto& save : saves) names.push_back(save.name);
    return names;
}

// A real save of the given version: created by the database manager, then marked.
void writeSave(const fs::path& path, std::int32_t version)
{
    {
        // The block ends the manager's life before the file is opened a second time below.
        DatabaseManager manager;
        manager.createDatabase();
        ASSERT_TRUE(manager.openSaveFile(path.string()));
        SaveGameInfo info;
        // Game mode 1 and seed 77 are what the loading test expects to find again, as Creative and
        // 77.
        info.m_iGameMode = 1;
        info.m_iSeed = 77;
        manager.writeGameInfo(info);
    }
    // A save made by the manager already carries the current version, so only another version
    // needs marking.
    if (version != SaveGameVersion) {
        Database database;
        std::int32_t opened = 0;
        // The open must report an existing file; otherwise the update would mark a fresh database
        // instead of the save written above.
        ASSERT_EQ(database.open(path.string(), opened), Database::OpenedExisting);
        database.executeInt("UPDATE Game SET savegameversion = ?", version);
    }
}

std::string bytesOf(const fs::path& path)
{
    // Read in binary and in full, so two results compare byte for byte. A file that cannot be
    // opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MenuStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saves = fs::path(m_folder.path()) / "Save";
        fs::create_directories(m_saves);
        // A test writes its files into this folder first and then calls refreshSavedGames() to
        // have them listed.
        m_menu.setSaveFolder(m_saves.string());
    }
    std::vector<PopUpMessage> popUps() const { return m_popUps.pending(); }

    testsupport::TempFolder m_folder;
    fs::path m_saves;
    StandInPopUpManager m_popUps;
    GameStartupParams m_params;
    // Declared last because it holds the address of m_params; it is destroyed first, while the
    // parameters still exist.
    MenuState m_menu{&m_params};
};

TEST_F(MenuStateTest, OneScreenAtATimeAndARefusingScreenKeepsItsPlace)
{
    auto load = std::make_shared<FakeScreen>();
    auto create = std::make_shared<FakeScreen>();
    m_menu.toggleScreen(load);
    EXPECT_EQ(m_menu.currentScreen(), load);
    EXPECT_TRUE(load->isVisible());
    // Toggling the screen that is already open closes it and leaves no current screen.
    m_menu.toggleScreen(load);
    EXPECT_EQ(m_menu.currentScreen(), nullptr);
    EXPECT_FALSE(load->isVisible());

    m_menu.toggleScreen(load);
    // Another screen takes the place only after the current one has been closed.
    m_menu.toggleScreen(create);
    EXPECT_EQ(m_menu.currentScreen(), create);
    EXPECT_FALSE(load->isVisible());

    // The open screen now stays visible when asked to close, so the other one is not opened, and
    // toggling the refusing screen itself does not remove it either.
    create->refuseToClose = true;
    m_menu.toggleScreen(load);
    EXPECT_EQ(m_menu.currentScreen(), create);
    EXPECT_FALSE(load->isVisible());
    m_menu.toggleScreen(create);
    EXPECT_EQ(m_menu.currentScreen(), create);
    EXPECT_EQ(m_menu.getRequestedState(), GameState_None);
}

TEST_F(MenuStateTest, SaveListIsNewestFirstStableAndExactAboutItsExtension)
{
    touchAt(m_saves / "old.db", 1000);
    touchAt(m_saves / "a.b.db", 3000);
    // The extension must match in case. This file and the badly named one are newer than all the
    // accepted saves, so either would show up in first place if it were let in.
    touchAt(m_saves / "x.DB", 5000);
    touchAt(m_saves / "notes.txt", 5000);
    touchAt(m_saves / "tie1.db", 2000);
    touchAt(m_saves / "tie2.db", 2000);
    // The bytes ff and fe cannot occur in UTF-8, so the name is no valid text and the file is left
    // out of the list.
    touchAt(m_saves / "bad\xff\xfename.db", 4000);
    // A folder with the right extension is not a save.
    fs::create_directory(m_saves / "folder.db");
    m_menu.refreshSavedGames();
    const std::vector<std::string> names = namesOf(m_menu.getSavedGames());
    // Of the eight entries, four remain: a.b at 3000, the two ties at 2000 and old at 1000.
    ASSERT_EQ(names.size(), 4u);
    // Only the last extension is cut off, so "a.b.db" becomes "a.b".
    EXPECT_EQ(names[0], "a.b");
    // Equal times keep the directory listing's order.
    std::vector<std::string> listed;
    // The order of a directory listing is not specified, so the expected order of the two ties is
    // read from the folder instead of being written down.
    for (const auto& entry : fs::directory_iterator(m_saves))
        if (entry.path().filename().string().rfind("tie", 0) == 0) listed.push_back(entry.path().stem().string());
    EXPECT_EQ((std::vector<std::string>{names[1], names[2]}), listed);
    EXPECT_EQ(names[3], "old");
    EXPECT_EQ(m_menu.getSavedGames()[0].path, (m_saves / "a.b.db").generic_string());
    EXPECT_EQ(m_menu.getSavedGames()[0].modificationTime, 3000);
    // The entry holds the full year and counts months from 1. A plain std::tm counts years from
    // 1900 and months from 0, so it would hold 70 and 0 for January 1970.
    EXPECT_GE(m_menu.getSavedGames()[0].localTime.tm_year, 1970);
    EXPECT_GE(m_menu.getSavedGames()[0].localTime.tm_mon, 1);

    // A folder that does not exist gives an empty list, and the saves of the folder before are
    // dropped.
    m_menu.setSaveFolder((m_saves / "missing").string());
    m_menu.refreshSavedGames();
    EXPECT_TRUE(m_menu.getSavedGames().empty());
}

TEST_F(MenuStateTest, LoadingHostsAGoodSaveAndRefusesNewerAndDamagedOnesUntouched)
{
    writeSave(m_saves / "good.db", SaveGameVersion);
    writeSave(m_saves / "future.db", SaveGameVersion + 1);
    // Starts with the text of an SQLite header, but the byte after it is 7f where the format has a
    // zero, and the rest is filler. It looks like a database only at first sight.
    std::ofstream(m_saves / "damaged.db", std::ios::binary) << "SQLite format 3" << std::string(500, '\x7f');
    // Both contents are taken before the menu touches the files, so any later change shows.
    const std::string futureBytes = bytesOf(m_saves / "future.db");
    const std::string damagedBytes = bytesOf(m_saves / "damaged.db");
    m_menu.refreshSavedGames();

    m_menu.loadSavedGame("future");
    m_menu.loadSavedGame("damaged");
    EXPECT_EQ(m_menu.getRequestedState(), GameState_None);
    // One message for each refused save, in the order of the calls.
    ASSERT_EQ(popUps().size(), 2u);
    EXPECT_EQ(popUps()[0].title, "ERROR_MESSAGE");
    EXPECT_NE(popUps()[0].text.find("newer version"), std::string::npos) << popUps()[0].text;
    EXPECT_NE(popUps()[1].text.find("could not be read"), std::string::npos) << popUps()[1].text;
    // Neither reading nor an attempt to write changes them.
    GameInfo info = m_menu.getSaveGameInfo("future");
    // Differs from the stored 77, so a write that got through would alter the file's bytes.
    info.m_iSeed = 5;
    EXPECT_FALSE(m_menu.setSaveGameInfo("future", info));
    EXPECT_FALSE(m_menu.setSaveGameInfo("damaged", info));
    EXPECT_EQ(bytesOf(m_saves / "future.db"), futureBytes);
    EXPECT_EQ(bytesOf(m_saves / "damaged.db"), damagedBytes);

    // A name that is not in the list starts nothing.
    m_menu.loadSavedGame("nothing of that name");
    EXPECT_EQ(m_menu.getRequestedState(), GameState_None);
    m_menu.loadSavedGame("good");
    EXPECT_EQ(m_menu.getRequestedState(), GameState_PlayState);
    // Loading a save makes this player the host: the server listens, the game is not new and there
    // is no other host's id.
    EXPECT_TRUE(m_params.m_bListenServer);
    EXPECT_FALSE(m_params.m_bNewGame);
    EXPECT_EQ(m_params.m_hostSteamId, 0u);
    EXPECT_EQ(m_params.m_gameInfo.m_eGameMode, EGameMode::Creative);
    EXPECT_EQ(m_params.m_gameInfo.m_iSeed, 77);
    EXPECT_EQ(m_params.m_gameInfo.m_savePath, (m_saves / "good.db").generic_string());
}

TEST_F(MenuStateTest, SaveDescriptionRoundTripsThroughTheFile)
{
    writeSave(m_saves / "world.db", SaveGameVersion);
    m_menu.refreshSavedGames();
    GameInfo info = m_menu.getSaveGameInfo("world");
    // One entry has a file id and a default Uuid, the other no file id and a random Uuid, so both
    // parts of an id have to survive the file.
    info.m_vecContent = {ContentId{12, Uuid()}, ContentId{0, Uuid::generateRandom()}};
    EXPECT_TRUE(m_menu.setSaveGameInfo("world", info));
    EXPECT_EQ(m_menu.getSaveGameInfo("world").m_vecContent, info.m_vecContent);
    // An unknown name is answered with a game info whose mode is Error, which is how a caller
    // tells that nothing was read.
    EXPECT_EQ(m_menu.getSaveGameInfo("nothing").m_eGameMode, EGameMode::Error);
}

TEST_F(MenuStateTest, NewGameCreatesItsFileExclusivelyAndHostsIt)
{
    // A new game takes the file name with its extension, while loading and deleting take the
    // listed name without it.
    EXPECT_TRUE(m_menu.startNewGame("Meadow.db", 1, "", {}));
    EXPECT_EQ(m_menu.getRequestedState(), GameState_PlayState);
    EXPECT_TRUE(fs::exists(m_saves / "Meadow.db"));
    EXPECT_TRUE(m_params.m_bNewGame);
    EXPECT_TRUE(m_params.m_bListenServer);
    EXPECT_EQ(m_params.m_gameInfo.m_eGameMode, EGameMode::Creative);
    // The seed lies in 0 to 2^30 - 1, that is up to 1073741823.
    EXPECT_GE(m_params.m_gameInfo.m_iSeed, 0);
    EXPECT_LT(m_params.m_gameInfo.m_iSeed, 1 << 30);
    EXPECT_EQ(m_params.m_gameInfo.m_savePath, m_saves.string() + "/Meadow.db");

    // Another save's file, whatever the letter case, is never taken over.
    m_menu.requestState(GameState_None);
    std::ofstream(m_saves / "Taken.db") << "keep";
    // On a file system that tells case apart, "taken.db" would be a free name, so creating the
    // file exclusively is not enough and the names are compared without regard to case.
    EXPECT_FALSE(m_menu.startNewGame("taken.db", 1, "", {}));
    EXPECT_FALSE(m_menu.startNewGame("Taken.db", 1, "", {}));
    EXPECT_EQ(m_menu.getRequestedState(), GameState_None);
    EXPECT_EQ(bytesOf(m_saves / "Taken.db"), "keep");
    ASSERT_EQ(popUps().size(), 2u);
    EXPECT_EQ(popUps()[0].text, "A save with that name already exists!");

    std::string error;
    // The function that makes the file also refuses an existing one by itself and fills in the
    // reason, whatever was checked before it.
    EXPECT_FALSE(createSaveFileExclusively((m_saves / "Taken.db").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(MenuStateTest, NewGameChecksItsContentBeforeItMakesTheFile)
{
    // Content with a file id of 0 is local. Of the five ids, gone and notDownloaded are left out
    // of the items below, and differ in that only the second has a file id.
    const ContentId published{41, Uuid::generateRandom()};
    const ContentId local{0, Uuid::generateRandom()};
    const ContentId localTile{0, Uuid::generateRandom()};
    const ContentId gone{0, Uuid::generateRandom()};
    const ContentId notDownloaded{77, Uuid::generateRandom()};
    FakeContent content;
    // The second field is the kind: 2 is reported as blocks and parts, 3 as a tile, and 4 is the
    // world. The world's last field lists what it depends on, one published mod and one local
    // tile.
    content.items = {{published, 2, "Wheels", "", true, {}},
                     {local, 2, "My parts", "", false, {}},
                     {localTile, 3, "Hill", "", false, {}},
                     {ContentId{0, Uuid::generateRandom()}, 4, "Valley", "", false, {published, localTile}}};
    m_menu.setContentManager(&content);

    // The world's dependencies join the list, twice if the mods hold them already; unpublished
    // content warns and the game starts; a workshop item not present says nothing.
    EXPECT_TRUE(m_menu.startNewGame("Valley.db", 4, "/worlds/Valley/Valley.json", {published, local, notDownloaded}));
    // The three mods given come first, then the world's two dependencies. The published mod is in
    // both, so it stands there twice.
    EXPECT_EQ(m_params.m_gameInfo.m_vecContent, (std::vector<ContentId>{published, local, notDownloaded, published, localTile}));
    std::vector<std::string> texts;
    for (const auto& message : popUps()) texts.push_back(message.title + "|" + message.text);
    // Warnings follow the order of the list. The published mod is not mentioned either time, nor
    // is the missing item with file id 77.
    EXPECT_EQ(texts, (std::vector<std::string>{"WARNING|Blocks and Parts: My parts is unpublished.\nFriends will not be able to join",
                                               "WARNING|Tile: Hill is unpublished.\nFriends will not be able to join"}));

    // Local content that is gone refuses the game and leaves no file behind.
    m_menu.requestState(GameState_None);
    // The missing mod has no file id, so it cannot be fetched later as item 77 could, and the game
    // is refused.
    EXPECT_FALSE(m_menu.startNewGame("Lost.db", 1, "", {published, gone}));
    EXPECT_EQ(m_menu.getRequestedState(), GameState_None);
    // The content is checked first, so a refused game does not leave a file that would block the
    // same name next time.
    EXPECT_FALSE(fs::exists(m_saves / "Lost.db"));
    // The two warnings from the first game are still pending, so the new message is looked for at
    // the end.
    EXPECT_EQ(popUps().back().text, "A piece of content used by this world no longer exists!");
}

TEST_F(MenuStateTest, NameCheckMessages)
{
    touchAt(m_saves / "world.db", 1000);
    // A save whose name ends in a blank, so that one typed name can be both taken and invalid.
    touchAt(m_saves / "blank .db", 1000);
    m_menu.refreshSavedGames();
    std::vector<std::string> listed = namesOf(m_menu.getSavedGames());
    const std::string exists = "A save with that name already exists!";
    const std::string invalid = "Invalid file name!";
    // An empty list of messages means the name is accepted. Taken names match without regard to
    // case; an empty name, a blank at the end and a colon are invalid. When both apply, as for
    // "blank ", the taken message comes first.
    const struct {
        std::string name;
        std::vector<std::string> messages;
    } cases[] = {
        {"world", {exists}},
        {"WORLD", {exists}},
        {"", {invalid}},
        {"new ", {invalid}},
        {"blank ", {exists, invalid}},
        {"a:b", {invalid}},
        {"fresh", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewGameMenu::checkName(c.name, m_saves.string(), listed), c.messages) << '"' << c.name << '"';
}

TEST_F(MenuStateTest, DeletingRemovesTheFileAndRescans)
{
    touchAt(m_saves / "one.db", 1000);
    touchAt(m_saves / "two.db", 2000);
    m_menu.refreshSavedGames();
    // The listed name is used, without the extension. No refresh is called here, so the shorter
    // list shows that deleting reads the folder again itself.
    m_menu.deleteSavedGame("one");
    EXPECT_FALSE(fs::exists(m_saves / "one.db"));
    EXPECT_EQ(namesOf(m_menu.getSavedGames()), std::vector<std::string>{"two"});
    // A name that is not listed removes nothing.
    m_menu.deleteSavedGame("none");
    EXPECT_TRUE(fs::exists(m_saves / "two.db"));
}

TEST_F(MenuStateTest, WithoutAGuiTheLoadTakesTwoStepsAndASceneFileErrorIsShown)
{
    // A scenes file without scenes is refused with its message, and the menu loads all the same.
    const fs::path scenes = fs::path(m_folder.path()) / "menuscenes.json";
    // Well-formed JSON with an empty list, so the refusal is about the content and not about
    // parsing.
    std::ofstream(scenes) << R"({"menuScenes": []})";
    m_menu.setMenuScenePath(scenes.string());
    // Each loadStep() call does one part of the work, so the two calls must be made in turn; the
    // message is looked for after the second.
    EXPECT_EQ(m_menu.loadStep().status, LoadStepResult::InProgress);
    EXPECT_EQ(m_menu.loadStep().status, LoadStepResult::Done);
    ASSERT_EQ(popUps().size(), 1u);
    EXPECT_EQ(popUps()[0].text, "menuscenes.json has no scenes");
    m_menu.leave();
    EXPECT_EQ(m_menu.menuScene(), nullptr);
}

TEST_F(MenuStateTest, JoiningAsksForThePlayStateAsAClient)
{
    // Set beforehand, so that the check below shows joining clears it and does not merely find the
    // default.
    m_params.m_bListenServer = true;
    m_menu.joinGame(42, "secret");
    EXPECT_EQ(m_menu.getRequestedState(), GameState_PlayState);
    EXPECT_FALSE(m_params.m_bListenServer);
    EXPECT_EQ(m_params.m_hostSteamId, 42u);
    EXPECT_EQ(m_params.m_passphrase, "secret");
    // A joining player brings no game info of their own, so the mode is Error.
    EXPECT_EQ(m_params.m_gameInfo.m_eGameMode, EGameMode::Error);
}

TEST(ModSelection, ComparedBySameContent)
{
    const Uuid a = Uuid::generateRandom();
    const Uuid b = Uuid::generateRandom();
    const ContentId localA{0, a};
    const ContentId workshopB{9, b};
    // Unchanged needs the same entries in the same order: the fourth case only swaps two and
    // already counts as AddedOnly. A stored entry that is absent from the selection gives Removes,
    // whatever else was added.
    const struct {
        std::vector<ContentId> stored, selection;
        ModSelectionChange change;
    } cases[] = {
        {{}, {}, ModSelectionChange::Unchanged},
        {{localA, workshopB}, {localA, workshopB}, ModSelectionChange::Unchanged},
        {{localA}, {localA, workshopB}, ModSelectionChange::AddedOnly},
        {{localA, workshopB}, {workshopB, localA}, ModSelectionChange::AddedOnly},
        {{localA, workshopB}, {workshopB}, ModSelectionChange::Removes},
        {{workshopB}, {ContentId{9, a}}, ModSelectionChange::Removes},
    };
    // This comparison is stricter than isSelectionMatch(). In the last case the file ids are both
    // 9 but the local ids differ, which counts as Removes here, while the match below accepts the
    // same pair.
    for (const auto& c : cases) EXPECT_EQ(compareModSelection(c.stored, c.selection), c.change);
    // A selection entry with a file id matches by it alone; one without by its local id.
    EXPECT_TRUE(isSelectionMatch(ContentId{9, a}, workshopB));
    EXPECT_TRUE(isSelectionMatch(ContentId{0, a}, ContentId{5, a}));
    EXPECT_FALSE(isSelectionMatch(ContentId{0, b}, localA));
}

}  // namespace

TEST_F(MenuStateTest, ANewGameOnAUserWorldHandsItsWorldFileToTheTerrain)
{
    EXPECT_TRUE(m_menu.startNewGame("Hills.db", 4, "$WORLD_0b7e/Hills.json", {}));
    // Compared by number: the mode passed in reaches the game info unchanged.
    EXPECT_EQ(static_cast<int>(m_params.m_gameInfo.m_eGameMode), 4);
    // The path is handed on with its variable unresolved, so whoever opens the world file has to
    // resolve it.
    EXPECT_EQ(m_params.m_gameInfo.m_secondText, "$WORLD_0b7e/Hills.json");
}
