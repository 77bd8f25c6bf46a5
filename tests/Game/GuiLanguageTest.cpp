// Choosing the interface language: the setting, the store platform's language through
// languages.json, and the fall-back to English, with the tags that result.
#include <MyGUI.h>

#include "AppTestSupport.h"
#include "GuiTestSupport.h"
#include "game/Gui/GuiSystem.h"
#include "game/Settings/GameSettings.h"

namespace {

// One row of the table below: what the GUI is given at start and what must follow. A row with
// settingWritten false needs a non-null setting, because the test then compares the stored value
// with it. The expected language has to be German or English, the two whose title text the test
// knows.
struct LanguageCase {
    const char* name;
    const char* setting;        // null: no "Language" setting
    const char* storeLanguage;  // empty: no store platform running
    const char* languagesJson;  // null: no languages.json
    const char* expected;
    bool settingWritten;        // the settings count as changed and are saved
};

class GuiLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override
    {
        // The settings path is a global shared with other tests, so it is kept here and put back
        // in TearDown; in between, save() writes into this test's own folder.
        m_savedSettingsPath = g_settingsFilePath;
        g_settingsFilePath = m_data.root() + "/settings.json";
        // German overrides one English tag and leaves the others to English.
        m_data.writeFile("Gui/Language/German/InterfaceTags.txt", "START_SCREEN_TITLE Wanderer\n");
    }
    void TearDown() override { g_settingsFilePath = m_savedSettingsPath; }

    guitest::GuiDataFolder m_data;
    std::string m_savedSettingsPath;
};

// Runs once per row: prepares languages.json and the setting, starts the GUI, then checks the
// choice in four places: getLanguage, the log, the stored setting and the loaded tags.
TEST_P(GuiLanguageTest, ChoosesStoresLogsAndLoadsTheLanguage)
{
    const LanguageCase& test = GetParam();
    // Starts every row without the file, so a null languagesJson really means none; remove does
    // not throw when there is nothing to delete.
    std::filesystem::remove(m_data.languageFolder() + "/languages.json");
    if (test.languagesJson != nullptr) m_data.writeFile("Gui/Language/languages.json", test.languagesJson);

    auto gpu = guitest::makeContext(64, 64);
    ASSERT_TRUE(gpu);
    GameSettings settings;
    if (test.setting != nullptr) settings.setString("Language", test.setting);
    // Clears the changed mark after the row's own setString, so that the save() below reports only
    // a change made by the GUI.
    settings.setChanged(false);

    // Has to exist before startGui, since the language is logged during the start.
    testsupport::RecordingConsole console;
    GuiSystem::Services services;
    services.settings = &settings;
    services.directories = &m_data.directories();
    std::string store = test.storeLanguage;
    services.storeLanguage = [store] { return store; };
    GuiSystem gui(services);
    ASSERT_TRUE(gui.startGui(64, 64));

    EXPECT_EQ(gui.getLanguage(), test.expected);
    EXPECT_TRUE(console.contains(std::string("Language set to: '") + test.expected + "'"));
    std::string stored;
    EXPECT_TRUE(settings.getString("Language", stored));
    // A kept setting must stay as it was, while a missing or rejected one is replaced by the
    // language chosen. For "French" with no such folder, "English" is stored.
    EXPECT_EQ(stored, test.settingWritten ? test.expected : test.setting);
    EXPECT_EQ(settings.save(), test.settingWritten) << "saved only when the language was changed";

    MyGUI::LanguageManager& tags = MyGUI::LanguageManager::getInstance();
    bool german = std::string(test.expected) == "German";
    EXPECT_EQ(tags.replaceTags("#{START_SCREEN_TITLE}").asUTF8(), german ? "Wanderer" : "Vandrel");
    // The German file written in SetUp has no OK tag, so this text can only come from the English
    // tags, even when German is chosen.
    EXPECT_EQ(tags.replaceTags("#{OK}").asUTF8(), "OK") << "a tag the language lacks keeps its English text";
    EXPECT_EQ(tags.replaceTags("#{LANGUAGE}").asUTF8(), test.expected);
}

// French is listed although SetUp writes no folder for it; NoSettingListedFolderMissing depends on
// that to show that being listed is not enough.
const char* const kListsGerman = R"({ "english": "English", "german": "German", "french": "French" })";

// SettingWithoutFolder offers a listed store language, German, and still expects English: a bad
// setting does not fall through to the store. SettingLeavesTheLanguageFolder names a path that
// would end at the real German folder, so it is refused for its form. The lambda makes the row's
// name part of the test name, which must therefore be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuiLanguageTest,
    ::testing::Values(
        LanguageCase{"SettingNamesAFolder", "German", "english", kListsGerman, "German", false},
        LanguageCase{"SettingWithoutFolder", "French", "german", kListsGerman, "English", true},
        LanguageCase{"SettingLeavesTheLanguageFolder", "../Language/German", "", kListsGerman, "English", true},
        LanguageCase{"NoSettingStoreLanguageListed", nullptr, "german", kListsGerman, "German", true},
        LanguageCase{"NoSettingStoreLanguageUnlisted", nullptr, "klingon", kListsGerman, "English", true},
        LanguageCase{"NoSettingListedFolderMissing", nullptr, "french", kListsGerman, "English", true},
        LanguageCase{"NoSettingNoStorePlatform", nullptr, "", kListsGerman, "English", true},
        LanguageCase{"NoSettingNoLanguagesFile", nullptr, "german", nullptr, "English", true},
        LanguageCase{"NoSettingLanguagesFileBroken", nullptr, "german", "{ \"german\": ", "English", true},
        LanguageCase{"NoSettingLanguagesFileWrongTypes", nullptr, "german", R"({ "german": 7 })", "English", true},
        LanguageCase{"NoSettingLanguagesFileNotAnObject", nullptr, "german", R"(["German"])", "English", true}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The main loop applies the language again after the setting changes; every application starts
// from a clean set of tags.
TEST(GuiLanguageChange, ReapplyingReplacesTheTags)
{
    guitest::GuiDataFolder data;
    // GERMAN_ONLY has no English counterpart, so it reveals whether old tags survive a change;
    // START_SCREEN_TITLE would be overwritten in either case.
    data.writeFile("Gui/Language/German/InterfaceTags.txt", "START_SCREEN_TITLE Wanderer\nGERMAN_ONLY Nur\n");
    auto gpu = guitest::makeContext(64, 64);
    ASSERT_TRUE(gpu);
    GameSettings settings;
    settings.setString("Language", "German");
    GuiSystem::Services services;
    services.settings = &settings;
    services.directories = &data.directories();
    services.storeLanguage = [] { return std::string(); };
    // Declared before gui because the callback holds it by reference and must not outlive it.
    std::vector<std::string> fontsLoaded;
    services.loadLanguageFonts = [&](const std::string& language) { fontsLoaded.push_back(language); };
    GuiSystem gui(services);
    ASSERT_TRUE(gui.startGui(64, 64));
    MyGUI::LanguageManager& tags = MyGUI::LanguageManager::getInstance();
    EXPECT_EQ(tags.replaceTags("#{GERMAN_ONLY}").asUTF8(), "Nur");

    settings.setString("Language", "English");
    gui.applyLanguage();
    EXPECT_EQ(tags.replaceTags("#{START_SCREEN_TITLE}").asUTF8(), "Vandrel");
    // Only the German text must be gone; what MyGUI shows for an unknown tag is left open.
    EXPECT_NE(tags.replaceTags("#{GERMAN_ONLY}").asUTF8(), "Nur");
    EXPECT_EQ(tags.replaceTags("#{LANGUAGE}").asUTF8(), "English");
    // One call per application, in order: the first from startGui, the second from applyLanguage.
    EXPECT_EQ(fontsLoaded, (std::vector<std::string>{"German", "English"}));
}

}  // namespace

namespace {

// Damaged GUI data costs what it holds and nothing else: the GUI still starts and the other
// files' tags are in force.
TEST(GuiDamagedData, BrokenConfigAndTagFilesDoNotStopTheGui)
{
    guitest::GuiDataFolder data;
    // Cut off inside an attribute, so the XML cannot be parsed as a whole.
    data.writeFile("Gui/GuiSkins.xml", "<?xml version=\"1.0\"?><MyGUI type=\"Resource\"><Resource type=");
    // The explicit length is needed because of the zero byte: built from the bare literal, the
    // string would end after two bytes. The 30 bytes stop at \xc3, which opens a UTF-8 sequence
    // that is never completed.
    data.writeFile("Gui/Language/German/InterfaceTags.txt", std::string("\xff\xfe\x00\x01 junk\nSTART_SCREEN_TITLE \xc3\x28\xa0\n", 30));
    auto gpu = guitest::makeContext(64, 64);
    ASSERT_TRUE(gpu);
    GameSettings settings;
    settings.setString("Language", "German");
    GuiSystem::Services services;
    services.settings = &settings;
    services.directories = &data.directories();
    services.storeLanguage = [] { return std::string(); };
    GuiSystem gui(services);
    ASSERT_TRUE(gui.startGui(64, 64));
    // The folder still decides the language; unreadable tags in it do not cause a switch to
    // English.
    EXPECT_EQ(gui.getLanguage(), "German");
    EXPECT_EQ(MyGUI::LanguageManager::getInstance().replaceTags("#{OK}").asUTF8(), "OK");
    MyGUI::VectorWidgetPtr roots = MyGUI::LayoutManager::getInstance().loadLayout("StartScreen.layout");
    EXPECT_EQ(roots.size(), 1u) << "a layout whose skins are missing still loads";
    // No pixels are checked here; drawing with missing skins just has to get through.
    gui.draw();
}

}  // namespace
