// A per-user JSON file that does not read is the player's: it is copied aside as "<name>.bad"
// before the defaults that replace it can be written over it, and the reason is logged.
#include "Framework/DirectoryManagerTestSupport.h"

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Input/KeyBindings.h"
#include "game/Settings/GameSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::string fixture(const std::string& name)
{
    return readFile(std::string(VORLIX_TEST_FIXTURES) + "/userjson/" + name);
}

struct UserFile {
    const char* name;
    // Points at the global path instead of copying it: the table is built before the constructor
    // body sets the three paths, so a copy taken then would miss them.
    std::string* path;
    // Loads the file as the game does at start-up; true when it was read.
    std::function<bool()> load;
};

struct Contents {
    const char* fixture;
    bool damaged;
};

class DamagedUserFiles : public ::testing::Test {
protected:
    DamagedUserFiles()
    {
        g_settingsFilePath = m_temp / "settings.json";
        g_keyBindingsFilePath = m_temp / "keybinds.json";
        g_characterFilePath = m_temp / "character.json";
    }
    ~DamagedUserFiles() override
    {
        g_settingsFilePath.clear();
        g_keyBindingsFilePath.clear();
        g_characterFilePath.clear();
    }

    // Declared ahead of m_temp and m_console, so these lambdas are created before either exists;
    // they may use the console only once a test calls load.
    const std::vector<UserFile> m_files = {
        {"settings", &g_settingsFilePath,
         [this] {
             GameSettings settings;
             settings.load();
             // The defaults are written over the file, as any change in the options would.
             settings.setChanged(true);
             // The save goes to the same path as the damaged file, so the copy can match the
             // damaged bytes only if the load made it first.
             EXPECT_TRUE(settings.save());
             // Settings always load, defaults standing in for what did not read.
             return m_console.count("Failed to parse") == 0;
         }},
        {"key bindings", &g_keyBindingsFilePath, [] { return KeyBindings().load(); }},
        {"character", &g_characterFilePath,
         [] {
             std::string text;
             return loadCharacterJson(text);
         }},
    };

    testsupport::TempFolder m_temp;
    testsupport::RecordingConsole m_console;
};

TEST_F(DamagedUserFiles, AreKeptAsideWithTheReasonLogged)
{
    const Contents contents[] = {
        {"digit_then_binary.json", true}, {"cut_short.json", true}, {"array.json", true},
        {"words_after.json", true},       {"commented.json", false},
    };
    for (const UserFile& file : m_files) {
        for (const Contents& c : contents) {
            SCOPED_TRACE(std::string(file.name) + " from " + c.fixture);
            const std::string bytes = fixture(c.fixture);
            // An empty fixture would turn the case into that of an empty file, for which no copy
            // is expected.
            ASSERT_FALSE(bytes.empty());
            const std::string aside = *file.path + ".bad";
            // The copy from the previous case would otherwise still lie there, and
            // "commented.json", which comes last and expects none, would fail.
            fs::remove(aside);
            writeFile(*file.path, bytes);
            // The settings loader judges success by the "Failed to parse" lines since the last
            // clear, so lines left by a damaged case would make the readable one look damaged too.
            m_console.clear();

            EXPECT_EQ(file.load(), !c.damaged);
            EXPECT_EQ(fs::exists(aside), c.damaged);
            EXPECT_EQ(m_console.count("Failed to parse"), c.damaged ? 1 : 0) << m_console.dump();
            if (!c.damaged) continue;
            EXPECT_EQ(readFile(aside), bytes) << "the copy holds the player's bytes as they were";
            EXPECT_EQ(m_console.count("Kept the damaged file '" + *file.path + "' as '" + aside + "'"), 1)
                << m_console.dump();
        }
    }
}

TEST_F(DamagedUserFiles, MissingOrEmptyFilesHaveNothingToKeep)
{
    for (const UserFile& file : m_files) {
        for (const char* bytes : {"", "\xEF\xBB\xBF"}) {
            SCOPED_TRACE(file.name);
            fs::remove(*file.path);
            // Empty bytes write nothing and leave the file absent; the other content, a lone UTF-8
            // byte order mark, gives a file that exists but holds no text.
            if (*bytes != '\0') writeFile(*file.path, bytes);
            file.load();
            EXPECT_FALSE(fs::exists(*file.path + ".bad"));
        }
    }
    EXPECT_EQ(m_console.count("Kept the damaged file"), 0);
}

// A second damaged file replaces the first copy: the newest is the one the player last had.
TEST_F(DamagedUserFiles, ANewerDamagedFileReplacesTheOlderCopy)
{
    // Relies on the settings being the first entry of m_files, since the test writes to
    // g_settingsFilePath directly.
    const UserFile& settings = m_files.front();
    writeFile(g_settingsFilePath, fixture("array.json"));
    settings.load();
    // The first load left the bytes of array.json in the copy and defaults in the file, so this
    // write damages the file again while a copy is already there.
    writeFile(g_settingsFilePath, fixture("cut_short.json"));
    settings.load();
    EXPECT_EQ(readFile(g_settingsFilePath + ".bad"), fixture("cut_short.json"));
}

TEST(UserJsonText, OnlyOneObjectWithCommentsReads)
{
    struct Case {
        const char* text;
        bool reads;
        const char* reason;
    };
    // The reasons show which check speaks first: "12" reads as a value but is no object, while
    // "12" followed by two control bytes is refused for the extra bytes.
    const Case cases[] = {
        {"{\"a\": 1}", true, ""},
        {"// note\n{\"a\": 1} /* end */\n", true, ""},
        {"{\"a\": 1}\n\n  \t", true, ""},
        {"", false, "missing or empty"},
        {"12", false, "no JSON object"},
        {"\"text\"", false, "no JSON object"},
        {"null", false, "no JSON object"},
        {"12\x01\x02", false, "Extra non-whitespace"},
        {"{\"a\": 1}{\"b\": 2}", false, "Extra non-whitespace"},
        {"{\"a\": ", false, "Syntax error"},
    };
    for (const Case& c : cases) {
        Json::Value root;
        std::string errors;
        EXPECT_EQ(parseUserJsonFile(c.text, root, errors), c.reads) << c.text;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.text << ": " << errors;
    }
}

}  // namespace
