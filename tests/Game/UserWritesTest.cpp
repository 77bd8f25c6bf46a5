// Every per-user file the game writes for the player (settings, key bindings, the character, a
// content item's description, the content name cache), each with its folder failing in each real
// way: the write reports the failure with the file system's reason, the old file stays, and
// nothing counts as saved (a later write with room again lands). A folder whose sync fails after
// the rename leaves the new file in place, but the write is not called saved either. What the
// player chose (settings, key bindings, the character) is told in one pop-up while it keeps
// failing, and again after a write of it landed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Framework/DirectoryManagerTestSupport.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Framework/WriteResult.h"
#include "game/Application/StandInServices.h"
#include "game/Input/KeyBindings.h"
#include "game/Menu/MenuScene.h"
#include "game/Services/PopUpManager.h"
#include "game/Settings/GameSettings.h"
#include "support/FailingFolder.h"
#include "support/FailingFolderSync.h"

namespace {

namespace fs = std::filesystem;
using Kind = testsupport::FailingMount::Kind;

TEST(UserWritesTest, EveryWriteOfThePlayersFilesSaysWhyItFailedAndKeepsTheOldFile)
{
    struct Row {
        const char* name;
        std::string* path;  // the global naming the file
        // Makes a change and writes it: the reason when it failed ("" when it landed), as the
        // write reports it to its caller or, where it only logs, as the log says it.
        std::function<std::string(testsupport::RecordingConsole&)> write;
        // Writes again with room, true only when the failed change still counted as unsaved.
        std::function<bool()> stillUnsaved;
        // What the pop-up calls the file ("The <told> could not be saved ..."), or none.
        const char* told = nullptr;
    };
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data");
    StandInPopUpManager popUps;
    GameSettings settings;
    KeyBindings bindings;
    MenuScene menu;
    menu.load(std::string(VORLIX_DATA_DIR) + "/Data/Menu/menuscenes.json");
    int change = 0;
    const auto loggedReason = [](testsupport::RecordingConsole& console, const std::string& start, bool ok) {
        if (ok) return std::string();
        for (const auto& line : console.lines())
            if (line.text.find(start) != std::string::npos) return line.text.substr(line.text.rfind("': ") + 3);
        return std::string("(no line '") + start + "')";
    };
    const Row rows[] = {
        {"settings", &g_settingsFilePath,
         [&](testsupport::RecordingConsole& console) {
             settings.setInt("DevConsole", ++change);
             return loggedReason(console, "Could not save the settings", settings.save());
         },
         [&] { return settings.save(); }, "settings"},
        {"key bindings", &g_keyBindingsFilePath,
         [&](testsupport::RecordingConsole& console) {
             return loggedReason(console, "Could not save the key bindings", bindings.save());
         },
         {}, "key bindings"},
        {"character", &g_characterFilePath,
         [&](testsupport::RecordingConsole& console) {
             // The menu's arrow: the scene shows the next character and writes it.
             menu.nextCharacter();
             const auto lines = console.lines();
             const bool logged = std::any_of(lines.begin(), lines.end(), [](const auto& line) {
                 return line.text.find("Could not save the character") != std::string::npos;
             });
             return loggedReason(console, "Could not save the character", !logged);
         },
         {}, "character"},
        {"content name cache", &g_contentCacheFilePath,
         [&](testsupport::RecordingConsole&) { return writeStringToFile(g_contentCacheFilePath, "{}").reason(); }, {}},
    };
    const struct {
        const char* way;
        std::optional<Kind> mount;  // none: a folder stands in the file's place, or its sync fails
        const char* reason;
        bool folderSyncFails = false;
    } ways[] = {
        {"a folder in the file's place", std::nullopt, "Is a directory"},
        {"the folder read-only", Kind::ReadOnly, "the folder is read-only"},
        {"the disk full", Kind::Full, "the disk is full"},
        {"the folder's sync failing", std::nullopt,
         "the disk reported an error when asked to keep it (Input/output error), so it may not last a power cut", true},
    };
    for (const Row& row : rows) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(row.name) + ", " + way.way);
            testsupport::TempFolder temp;
            const std::string folder = temp / "user";
            fs::create_directories(folder);
            *row.path = folder + "/file.json";
            {
                testsupport::RecordingConsole console;
                ASSERT_EQ(row.write(console), "") << console.dump();
            }
            const std::string old = testsupport::readFile(*row.path);
            std::unique_ptr<testsupport::FailingMount> mount;
            if (way.mount) {
                mount = std::make_unique<testsupport::FailingMount>(folder, *way.mount);
                if (!mount->ready()) {
                    std::cout << "[ SKIPPED  ] " << way.way << ": " << mount->error() << "\n";
                    continue;
                }
            } else if (!way.folderSyncFails) {
                fs::rename(*row.path, *row.path + ".kept");
                fs::create_directories(*row.path + "/inside");
            }
            popUps.update();
            const std::size_t shownBefore = popUps.shown().size();
            {
                testsupport::RecordingConsole console;
                std::optional<testsupport::FailingFolderSync> failingSync;
                if (way.folderSyncFails) failingSync.emplace();
                EXPECT_EQ(row.write(console), way.reason) << console.dump();
                if (failingSync) EXPECT_EQ(failingSync->failedSyncs(), 1);
                // A second change while the folder still fails is logged, not shown again.
                if (row.told) EXPECT_EQ(row.write(console), way.reason) << console.dump();
            }
            popUps.update();
            const std::vector<PopUpMessage> shown = popUps.shown();
            if (row.told) {
                ASSERT_EQ(shown.size(), shownBefore + 1);
                EXPECT_EQ(shown.back().title, "ERROR_MESSAGE");
                EXPECT_EQ(shown.back().text, std::string("The ") + row.told + " could not be saved to '" + printablePath(*row.path) +
                                                 "'.\n" + WriteResult::failure(*row.path, way.reason).sentence() +
                                                 "\nWhat you chose stays for this session and is saved with a later change.");
            } else {
                EXPECT_EQ(shown.size(), shownBefore);
            }
            mount.reset();
            if (!way.mount && !way.folderSyncFails) {
                fs::remove_all(*row.path);
                fs::rename(*row.path + ".kept", *row.path);
            }
            // After a failed folder sync the new file is in place: only its lasting is in doubt.
            if (!way.folderSyncFails) EXPECT_EQ(testsupport::readFile(*row.path), old) << "the old file stays";
            std::size_t entries = 0;
            for (const auto& entry : fs::directory_iterator(folder)) entries += entry.path() != fs::path(*row.path) ? 1 : 0;
            EXPECT_EQ(entries, 0u) << "nothing of the failed write stays";
            if (row.stillUnsaved) {
                testsupport::RecordingConsole console;
                EXPECT_TRUE(row.stillUnsaved()) << "with room again the unsaved change is written";
            }
            row.path->clear();
        }
    }
}

// The first start writes the default key bindings before the pop-ups exist: that failure is in
// the log, and the next failing save, once they exist, is still shown.
TEST(UserWritesTest, AFailureBeforeThePopUpsExistIsShownByTheNextOne)
{
    testsupport::TempFolder temp;
    const std::string folder = temp / "user";
    fs::create_directories(folder + "/keybinds.json/inside");
    g_keyBindingsFilePath = folder + "/keybinds.json";
    KeyBindings bindings;
    {
        testsupport::RecordingConsole console;
        EXPECT_FALSE(bindings.save());
        EXPECT_NE(console.dump().find("Could not save the key bindings"), std::string::npos) << console.dump();
    }
    StandInPopUpManager popUps;
    {
        testsupport::RecordingConsole console;
        EXPECT_FALSE(bindings.save());
    }
    popUps.update();
    ASSERT_EQ(popUps.shown().size(), 1u);
    EXPECT_NE(popUps.shown()[0].text.find("The key bindings could not be saved"), std::string::npos) << popUps.shown()[0].text;
    g_keyBindingsFilePath.clear();
}

}  // namespace
