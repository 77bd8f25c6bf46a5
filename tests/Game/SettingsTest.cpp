/*
 * Runs GameSettings against a real settings file in a temporary folder and checks both what it
 * keeps and what it logs. The fixture points the global path at that file before a test body
 * starts. load() fills gaps with defaults and warns about them, while save() writes only after a
 * change and tells by its result whether it wrote. Warnings are counted through a recording
 * console by their exact text.
 */
#include "Framework/DirectoryManagerTestSupport.h"

#include "VorlixCommon/Network/DirectTransport.h"
#include "game/Settings/GameSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class GameSettingsTest : public ::testing::Test {
protected:
    // GameSettings finds its file through this global. m_temp is already built here, because
    // members are initialised before the constructor body.
    GameSettingsTest() { g_settingsFilePath = m_temp / "settings.json"; }
    // Clears the global while m_temp still exists, since members are destroyed after this body, so
    // later tests do not inherit a path into a deleted folder.
    ~GameSettingsTest() override { g_settingsFilePath.clear(); }

    int missingWarnings() const { return m_console.count("Settings value missing! ("); }

    testsupport::TempFolder m_temp;
    testsupport::RecordingConsole m_console;
};

TEST_F(GameSettingsTest, FirstStartWarnsAndFillsDefaultsWithoutCountingAsChanged)
{
    GameSettings settings;
    settings.load();
    EXPECT_EQ(m_console.count("Settings file not found: '" + g_settingsFilePath + "'"), 1);
    // One warning for each key that has a default and is reported when missing. Adding or removing
    // such a key changes this 25 and the two other tests that count with it.
    EXPECT_EQ(missingWarnings(), 25);
    EXPECT_EQ(m_console.count("(MouseSpeed). Defaulting to: 0.5"), 1);
    EXPECT_EQ(m_console.count("(MasterVolume). Defaulting to: 1"), 1);
    EXPECT_EQ(m_console.count("(FrameRateCap). Defaulting to: 0"), 1);
    EXPECT_EQ(m_console.count("(SSAO). Defaulting to: 2"), 1);
    for (const auto& line : m_console.lines()) {
        EXPECT_EQ(line.flags, LogFlag::Warning) << line.text;
        EXPECT_EQ(line.text.rfind("GameSettings:", 0), 0u) << line.text;
    }

    std::int32_t value = -7;
    EXPECT_TRUE(settings.getInt("DevConsole", value));
    EXPECT_EQ(value, 0);
    // These keys get no default, so after a first start they are absent rather than zero, and the
    // getters answer false.
    for (const char* absent : {"DisplayMode", "Width", "Height"}) EXPECT_FALSE(settings.getInt(absent, value));
    std::string language = "unchanged";
    EXPECT_FALSE(settings.getString("Language", language));
    EXPECT_EQ(language, "unchanged");
    value = -7;
    EXPECT_FALSE(settings.getInt("FrameRateCap", value));  // a real, not an integer
    EXPECT_EQ(value, -7);

    EXPECT_FALSE(settings.save());
    EXPECT_FALSE(fs::exists(g_settingsFilePath));
}

TEST_F(GameSettingsTest, ConvertsLikeTheJsonLibraryAndDefaultsWrongTypes)
{
    // The file opens with the UTF-8 byte order mark and a comment, and both must be tolerated. The
    // last hex escape ends only because a brace follows; a hex digit there would be read as part
    // of it.
    writeFile(g_settingsFilePath,
              "\xEF\xBB\xBF{ // comments are allowed\n"
              "\"FOV\": null, \"Foliage\": 2.9, \"FXAA\": true, \"Bloom\": false, \"MouseSpeed\": 1,\n"
              "\"SSAO\": \"high\", \"DOF\": 1e12, \"Godrays\": [1], \"MasterVolume\": {},\n"
              "\"Width\": \"wide\", \"Language\": 5, \"Height\": -3.7}");
    GameSettings settings;
    settings.load();

    struct IntCase {
        const char* key;
        std::int32_t expected;
    };
    // Null reads as 0, booleans as 0 or 1, and fractions are cut toward zero: 2.9 gives 2 and -3.7
    // gives -3. A string, an array and 1e12, which does not fit 32 bits, fall back to the defaults
    // 2, 1 and 1.
    for (const IntCase& c : {IntCase{"FOV", 0}, IntCase{"Foliage", 2}, IntCase{"FXAA", 1}, IntCase{"Bloom", 0},
                             IntCase{"SSAO", 2}, IntCase{"DOF", 1}, IntCase{"Godrays", 1}, IntCase{"Height", -3}}) {
        std::int32_t value = -100;
        EXPECT_TRUE(settings.getInt(c.key, value)) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
    float speed = 0;
    EXPECT_TRUE(settings.getFloat("MouseSpeed", speed));
    EXPECT_EQ(speed, 1.0f);
    float volume = 0;
    EXPECT_TRUE(settings.getFloat("MasterVolume", volume));
    EXPECT_EQ(volume, 1.0f);
    std::int32_t width = 0;
    EXPECT_FALSE(settings.getInt("Width", width));
    std::string language;
    EXPECT_FALSE(settings.getString("Language", language));

    // Reported keys of the wrong type warn like missing ones; the others are present.
    EXPECT_EQ(m_console.count("(SSAO). Defaulting to: 2"), 1);
    EXPECT_EQ(m_console.count("(DOF). Defaulting to: 1"), 1);
    EXPECT_EQ(m_console.count("(Godrays). Defaulting to: 1"), 1);
    EXPECT_EQ(m_console.count("(MasterVolume). Defaulting to: 1"), 1);
    // The five that do not warn are FOV, Foliage, FXAA, Bloom and MouseSpeed. Height is also read
    // but does not lower the count, because it is not one of the 25.
    EXPECT_EQ(missingWarnings(), 25 - 5);
    EXPECT_EQ(m_console.count("Settings file not found"), 0);
}

TEST_F(GameSettingsTest, DamagedFilesLoadAsDefaults)
{
    struct Case {
        const char* contents;
        const char* logged;
    };
    for (const Case& c : {Case{"{\"FOV\": 3,", "Failed to parse '"}, Case{"[1, 2, 3]", "Failed to parse '"},
                          Case{"\"text\"", "Failed to parse '"}}) {
        writeFile(g_settingsFilePath, c.contents);
        m_console.clear();
        GameSettings settings;
        settings.load();
        std::int32_t fov = -1;
        EXPECT_TRUE(settings.getInt("FOV", fov)) << c.contents;
        // Allows for either outcome of the cut-off file: if FOV 3 was kept before the parse
        // failed, only 24 keys warn and the added 1 makes up for it; if not, all 25 warn.
        EXPECT_EQ(missingWarnings() + (fov == 3 ? 1 : 0), 25) << c.contents;
        if (c.logged) {
            EXPECT_EQ(m_console.count(c.logged), 1);
            EXPECT_EQ(m_console.lines().front().flags, LogFlag::Error);
        }
        EXPECT_FALSE(settings.save());  // nothing rewritten until something changes
        EXPECT_EQ(readFile(g_settingsFilePath), c.contents);
    }
}

TEST_F(GameSettingsTest, SaveWritesSortedMembersOnceAndLoadsBack)
{
    writeFile(g_settingsFilePath, "{\"NotAKey\": 5, \"FOV\": 3, \"Language\": \"German\"}");
    {
        GameSettings settings;
        settings.load();
        settings.setInt("ExtraKey", 9);
        settings.setFloat("MasterVolume", 0.25f);
        ASSERT_TRUE(settings.save());
        EXPECT_FALSE(settings.save());
    }
    const std::string text = readFile(g_settingsFilePath);
    EXPECT_EQ(text.find("NotAKey"), std::string::npos);
    EXPECT_NE(text.find("\"ExtraKey\" : 9"), std::string::npos);
    EXPECT_LT(text.find("\"AmbientVolume\""), text.find("\"Bloom\""));
    // Byte order, not alphabetical order: the capital O of DOF sorts before the small e of
    // DevConsole, which a comparison ignoring case would put first.
    EXPECT_LT(text.find("\"DOF\""), text.find("\"DevConsole\""));
    EXPECT_LT(text.find("\"InvYAxisState\""), text.find("\"Language\""));

    m_console.clear();
    GameSettings again;
    again.load();
    EXPECT_EQ(m_console.lines().size(), 0u);
    std::int32_t fov = 0;
    float volume = 0;
    std::string language;
    EXPECT_TRUE(again.getInt("FOV", fov));
    EXPECT_TRUE(again.getFloat("MasterVolume", volume));
    EXPECT_TRUE(again.getString("Language", language));
    EXPECT_EQ(fov, 3);
    EXPECT_EQ(volume, 0.25f);
    EXPECT_EQ(language, "German");
    std::int32_t extra = 0;
    EXPECT_FALSE(again.getInt("ExtraKey", extra));  // saved, but load reads only its own keys
}

TEST_F(GameSettingsTest, DefaultGroupsResetOnlyTheirKeysAndAlwaysMarkChanged)
{
    GameSettings settings;
    settings.load();
    settings.setInt("DevConsole", 1);
    settings.setFloat("MasterVolume", 0.1f);
    settings.setInt("SSAO", 0);
    settings.setInt("FOV", 4);
    settings.setInt("Width", 1920);
    // Saving here clears the changed mark, so the save after setDefaults can succeed only if the
    // reset itself set it.
    ASSERT_TRUE(settings.save());

    // Of the five keys set above only SSAO belongs to this group: it goes from 0 back to 2, and
    // the others keep their values.
    settings.setDefaults(GameSettings::Graphics);
    std::int32_t value = 0;
    float volume = 0;
    EXPECT_TRUE(settings.getInt("SSAO", value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(settings.getInt("DevConsole", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(settings.getInt("FOV", value));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(settings.getInt("Width", value));
    EXPECT_EQ(value, 1920);
    EXPECT_TRUE(settings.getFloat("MasterVolume", volume));
    EXPECT_EQ(volume, 0.1f);
    EXPECT_TRUE(settings.save());

    const std::string before = readFile(g_settingsFilePath);
    // A group number that resets nothing still marks the settings changed, so the save runs and
    // writes the same bytes.
    settings.setDefaults(7);
    EXPECT_TRUE(settings.save());
    EXPECT_EQ(readFile(g_settingsFilePath), before);
}

TEST_F(GameSettingsTest, FailedSaveKeepsTheOldFileAndRetries)
{
    GameSettings settings;
    settings.load();
    settings.setInt("FOV", 2);
    ASSERT_TRUE(settings.save());
    const std::string saved = readFile(g_settingsFilePath);

    const std::string goodPath = g_settingsFilePath;
    // The folder in this path does not exist and save() does not create it, so the write fails.
    g_settingsFilePath = m_temp / "missing-folder/settings.json";
    settings.setInt("FOV", 3);
    EXPECT_FALSE(settings.save());
    g_settingsFilePath = goodPath;
    EXPECT_EQ(readFile(g_settingsFilePath), saved);
    EXPECT_TRUE(settings.save());  // still changed, so the next save writes
    EXPECT_NE(readFile(g_settingsFilePath).find("\"FOV\" : 3"), std::string::npos);
}

}  // namespace

namespace {

// The direct transport's join password is a setting with the built-in default; its value is
// never written to the log, whether it comes from the defaults, the file or a wrong type.
TEST_F(GameSettingsTest, TheConnectionPasswordIsAQuietSettingWithTheBuiltInDefault)
{
    {
        GameSettings settings;
        settings.load();
        std::string password;
        ASSERT_TRUE(settings.getString("ConnectionPassword", password));
        EXPECT_EQ(password, kDefaultConnectionPassword);
    }
    // The values are JSON text: the first is a string with its quotes, the second a bare number,
    // which is the wrong type and gives the default.
    for (const std::string& value : {std::string("\"own-secret-77\""), std::string("12")}) {
        writeFile(g_settingsFilePath, "{\"ConnectionPassword\": " + value + "}");
        GameSettings settings;
        settings.load();
        std::string password;
        ASSERT_TRUE(settings.getString("ConnectionPassword", password));
        EXPECT_EQ(password, value == "12" ? std::string(kDefaultConnectionPassword) : "own-secret-77");
    }
    // The recorder is not emptied in this test, so these counts cover all three loads. Even the
    // key name must stay out of the log.
    EXPECT_EQ(m_console.count("ConnectionPassword"), 0) << m_console.dump();
    EXPECT_EQ(m_console.count(kDefaultConnectionPassword), 0);
    EXPECT_EQ(m_console.count("own-secret-77"), 0);
}

}  // namespace
