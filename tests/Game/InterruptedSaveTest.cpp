// Saving the settings or the key bindings when the disk refuses the new file part-way: the save
// reports the failure and the file from the last good save stays whole.
#include "Framework/DirectoryManagerTestSupport.h"
#include "support/FileSizeLimit.h"

#include "game/Input/KeyBindings.h"
#include "game/Settings/GameSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

struct SaveCase {
    const char* name;
    std::string* path;
    // Saves once normally, then changes something so that the next save writes a longer file.
    std::function<bool()> saveGood;
    std::function<bool()> saveLonger;
};

TEST(InterruptedSave, KeepsTheLastGoodFileAndReportsTheFailure)
{
    testsupport::TempFolder temp;
    testsupport::RecordingConsole console;
    g_settingsFilePath = temp / "settings.json";
    g_keyBindingsFilePath = temp / "keybinds.json";

    GameSettings settings;
    settings.setDefaults(GameSettings::All);
    KeyBindings bindings;
    bindings.setDefaults();

    const SaveCase cases[] = {
        {"settings", &g_settingsFilePath,
            [&] {
                settings.setChanged(true);
                return settings.save();
            },
            [&] {
                settings.setString("Language", std::string(8000, 'x'));
                return settings.save();
            }},
        {"key bindings", &g_keyBindingsFilePath, [&] { return bindings.save(); },
            [&] {
                for (std::uint32_t key = 1; key < 200; ++key) bindings.setKeyBinding(EAction::Jump, 0x7, key);
                return bindings.save();
            }},
    };
    for (const SaveCase& c : cases) {
        ASSERT_TRUE(c.saveGood()) << c.name;
        const std::string good = testsupport::readFile(*c.path);
        ASSERT_GT(good.size(), 16u) << c.name;

        bool limited = false;
        bool saved = true;
        {
            // Room for the old file's size, not for the longer one.
            testsupport::FileSizeLimit limit(good.size());
            limited = limit.isActive();
            saved = c.saveLonger();
        }
        ASSERT_TRUE(limited) << "cannot limit the file size here";
        EXPECT_FALSE(saved) << c.name;
        EXPECT_EQ(testsupport::readFile(*c.path), good) << c.name;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "settings.json" || name == "keybinds.json") << c.name << ": " << name << " was left behind";
        }
    }
    g_settingsFilePath.clear();
    g_keyBindingsFilePath.clear();
}

}  // namespace
