// The per-user services on a first and a second start, in the order the application creates them.
#include "Framework/DirectoryManagerTestSupport.h"
#include "Game/AppTestSupport.h"

#include "game/Input/KeyBindings.h"
#include "game/Settings/DisplayOptions.h"
#include "game/Settings/GameSettings.h"

#include "VorlixCommon/Framework/DirectoryManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

struct StartResult {
    std::string settingsText;
    std::string keyBindingsText;
    bool keyBindingsLoaded = false;
};

// Directory manager, settings, display options and key bindings as the application starts them;
// the files are then written (settings when changed, key bindings when they were defaulted) and
// read back as the next start would see them.
StartResult startOnce(const std::string& root)
{
    StartResult result;
    DirectoryManager directories(testsupport::environmentIn(root));
    EXPECT_EQ(directories.initialize(), 0);

    GameSettings settings;
    settings.load();
    DisplayOptions display;
    display.initialize(std::make_unique<apptest::DesktopDisplay>());
    display.apply();

    KeyBindings bindings;
    result.keyBindingsLoaded = bindings.load();
    if (!result.keyBindingsLoaded) {
        bindings.setDefaults();
        EXPECT_TRUE(bindings.save());
    }
    settings.save();

    result.settingsText = readFile(g_settingsFilePath);
    result.keyBindingsText = readFile(g_keyBindingsFilePath);
    return result;
}

TEST(SettingsFirstStart, WritesFilesThatTheSecondStartLoadsWithoutWarnings)
{
    testsupport::TempFolder temp;
    testsupport::RecordingConsole console;

    const StartResult first = startOnce(temp.path());
    EXPECT_TRUE(fs::is_directory(g_saveFolder));
    EXPECT_TRUE(fs::is_directory(g_modsFolder));
    EXPECT_TRUE(fs::is_directory(g_workshopIconsFolder));
    EXPECT_EQ(console.count("Settings file not found"), 1);
    EXPECT_EQ(console.count("Settings value missing! ("), 25);
    EXPECT_FALSE(first.keyBindingsLoaded);
    ASSERT_FALSE(first.settingsText.empty());
    ASSERT_FALSE(first.keyBindingsText.empty());
    EXPECT_NE(first.settingsText.find("\"Width\" : 1920"), std::string::npos);

    console.clear();
    const StartResult second = startOnce(temp.path());
    EXPECT_TRUE(second.keyBindingsLoaded);
    EXPECT_EQ(console.count("Settings"), 0);
    for (const auto& line : console.lines()) {
        EXPECT_EQ(line.flags & (LogFlag::Warning | LogFlag::Error), 0u) << line.text;
    }

    // Loaded back identically: saving what the second start holds reproduces the files.
    GameSettings settings;
    settings.load();
    settings.setChanged(true);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(readFile(g_settingsFilePath), first.settingsText);
    KeyBindings bindings;
    ASSERT_TRUE(bindings.load());
    ASSERT_TRUE(bindings.save());
    EXPECT_EQ(readFile(g_keyBindingsFilePath), first.keyBindingsText);
}

}  // namespace
