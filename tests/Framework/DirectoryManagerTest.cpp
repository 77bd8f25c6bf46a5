/*
 * Covers the folders set up at the start of the program, the path variables such as $GAME_DATA,
 * the text for permission bits and the naming of log files. initialize() takes an environment that
 * points into a temporary folder, creates the folders, fills the g_ path globals and returns 0 or
 * a failure code. The globals belong to the whole process and the next call overwrites them, so
 * tests check them right after the call. The path variable tests skip initialize() and register
 * folders by hand.
 */
#include "Framework/DirectoryManagerTestSupport.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using testsupport::RecordingConsole;
using testsupport::TempFolder;

namespace {

// Members are destroyed in reverse order, so the console that records the log lines goes before
// the temporary folder does.
class DirectoryManagerTest : public ::testing::Test {
protected:
    TempFolder m_temp;
    RecordingConsole m_console;
};

TEST_F(DirectoryManagerTest, InitializeBuildsTheFolderTreeAndFilePaths)
{
    struct Case {
        std::optional<std::uint64_t> userId;
        std::string userFolderEnd;
    };
    // Both cases use the same temporary folder. The second run meets folders that the first one
    // made and must still return 0.
    for (const Case& c : {Case{std::nullopt, "/User/DefaultUser"},
                          Case{76561198000000001ull, "/User/User_76561198000000001"}}) {
        auto environment = testsupport::environmentIn(m_temp.path());
        environment.platformUserId = c.userId;
        DirectoryManager manager(environment);
        ASSERT_EQ(manager.initialize(), 0);

        const std::string data = m_temp / "data/Osterik/Vandrel";
        const std::string local = m_temp / "cache/Osterik/Vandrel";
        const std::string cache = m_temp / "game/Cache";
        EXPECT_EQ(g_userFolder, data + c.userFolderEnd);
        EXPECT_EQ(g_tempFolder, local + "/Temp");
        EXPECT_EQ(g_fontCacheFolder, cache + "/Fonts");
        EXPECT_EQ(g_settingsFilePath, g_userFolder + "/settings.json");
        EXPECT_EQ(g_keyBindingsFilePath, g_userFolder + "/keybinds.json");
        EXPECT_EQ(g_characterFilePath, g_userFolder + "/character.json");
        EXPECT_EQ(g_contentCacheFilePath, g_userFolder + "/ugccache.json");
        // These folders must really exist, while for the JSON files above just the path is
        // checked.
        for (const std::string& folder :
             {g_saveFolder, g_worldsFolder, g_tilesFolder, g_blueprintsFolder, g_modsFolder,
              g_workshopIconsFolder, g_fontCacheFolder, cache + "/Shaders/Release",
              cache + "/Textures", cache + "/Mesh", m_temp / "game/Screenshots"}) {
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
        }
        EXPECT_EQ(manager.getPathVariable("$GAME_DATA"), m_temp / "game/Data");
        EXPECT_EQ(manager.getPathVariable("$SURVIVAL_DATA"), m_temp / "game/Survival");
    }
    // The console is not cleared between the two cases, so six is the total for both runs.
    EXPECT_EQ(m_console.count("Permissions for "), 6);
    for (const auto& line : m_console.lines()) EXPECT_EQ(line.flags, LogFlag::System) << line.text;
}

TEST_F(DirectoryManagerTest, FolderFailuresGiveTheirCodesAndKeepEarlierFolders)
{
    struct Case {
        std::errc error;
        int code;
    };
    // A denied permission has a code of its own, 3. A full disk stands for the other errors and
    // gives 1.
    for (const Case& c : {Case{std::errc::permission_denied, 3}, Case{std::errc::no_space_on_device, 1}}) {
        auto environment = testsupport::environmentIn(m_temp.path());
        environment.createFolder = [&](const std::string& folder) {
            // Fails the folders with "/Temp" in their path and hands the rest to the real
            // function. The path of the test's own temporary folder must not contain that text, or
            // every folder would fail.
            if (folder.find("/Temp") != std::string::npos) return std::make_error_code(c.error);
            return createDirectories(folder);
        };
        // Cleared so that the last line checked below belongs to this run.
        m_console.clear();
        DirectoryManager manager(environment);
        EXPECT_EQ(manager.initialize(), c.code);
        // The mesh cache folder is still there after the failure: initialize() stops with a code
        // but does not undo what it has created.
        EXPECT_TRUE(fs::is_directory(m_temp / "game/Cache/Mesh"));
        ASSERT_FALSE(m_console.lines().empty());
        const auto last = m_console.lines().back();
        EXPECT_EQ(last.flags, LogFlag::Error);
        // rfind with position 0 can match at the very start alone, so this is a test for the
        // prefix.
        EXPECT_EQ(last.text.rfind("DirectoryManager:", 0), 0u) << last.text;
        EXPECT_NE(last.text.find(std::make_error_code(c.error).message()), std::string::npos);
    }
}

TEST_F(DirectoryManagerTest, NoUserDataFolderGivesCodeFour)
{
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
    };
    // The test changes the environment of the whole process, so the old values are kept as copies;
    // the pointer from getenv may no longer be valid after unsetenv.
    std::vector<SavedVariable> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        ::unsetenv(name);
    }
    {
        // Made without an environment, so it has to find the user's folders itself. With all three
        // variables gone there is nothing to derive them from, which gives code 4.
        DirectoryManager manager;
        EXPECT_EQ(manager.initialize(), 4);
    }
    ::setenv("XDG_DATA_HOME", (m_temp / "xdgdata").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (m_temp / "xdgcache").c_str(), 1);
    {
        auto environment = testsupport::environmentIn(m_temp.path());
        // Empty folders in the environment make the manager fall back on the XDG variables set
        // above: the roaming folder on XDG_DATA_HOME and the local one on XDG_CACHE_HOME.
        environment.roamingFolder.clear();
        environment.localFolder.clear();
        DirectoryManager manager(environment);
        EXPECT_EQ(manager.initialize(), 0);
        EXPECT_EQ(g_userFolder, m_temp / "xdgdata/Osterik/Vandrel/User/DefaultUser");
        EXPECT_EQ(g_tempFolder, m_temp / "xdgcache/Osterik/Vandrel/Temp");
    }
    // A variable that was not set before is removed again, not set to an empty text. The checks
    // above are EXPECTs, so a failed one does not skip this step.
    for (const SavedVariable& variable : saved) {
        if (variable.value)
            ::setenv(variable.name, variable.value->c_str(), 1);
        else
            ::unsetenv(variable.name);
    }
}

// Registers three variables on a manager that was never initialized. The folders need not exist,
// and "$AAA" is the parent of "$GAME_DATA" on purpose, so that one path can match two variables.
class PathVariableTest : public DirectoryManagerTest {
protected:
    PathVariableTest()
    {
        m_manager.addPathVariable("$GAME_DATA", "/g/Data");
        m_manager.addPathVariable("$MOD_1", "/u/Mods/one");
        m_manager.addPathVariable("$AAA", "/g");
    }
    DirectoryManager m_manager;
};

TEST_F(PathVariableTest, ExpandReplacesOnlyALeadingVariableAndStaysInsideItsFolder)
{
    struct Case {
        std::string path;
        std::string expanded;
    };
    // An empty result means the path was refused. "$MOD_1/Scripts/../../../g/Data/x" becomes
    // /u/g/Data/x: two steps up reach /u/Mods, the third reaches /u, which is outside the mod's
    // folder. The text with the NUL needs its length spelled out, 27 characters before it, the NUL
    // and 15 after, since a string built from the literal alone would end at the NUL.
    const Case cases[] = {
        {"$GAME_DATA/Gui/x.json", "/g/Data/Gui/x.json"},
        {"$GAME_DATA\\Gui\\x.json", "/g/Data/Gui/x.json"},
        {"$GAME_DATA", "/g/Data"},
        {"C:\\Games\\x.json", "C:\\Games\\x.json"},             // no '$': byte for byte
        {"relative/$GAME_DATA/x", "relative/$GAME_DATA/x"},     // variable not at the start
        {"$UNKNOWN\\a/b", "$UNKNOWN/a/b"},                       // unregistered: slashes only
        {"$GAME_DATAExtra/x", "$GAME_DATAExtra/x"},             // not a whole component
        {"$MOD_1/Scripts/../Objects/a.lua", "/u/Mods/one/Objects/a.lua"},  // what is opened is what was checked
        {"$GAME_DATA/Gui/./Language/", "/g/Data/Gui/Language/"},  // the slash that names are appended to stays
        {"$MOD_1/$GAME_DATA/x", "/u/Mods/one/$GAME_DATA/x"},    // one replacement only
        {"$MOD_1/../two/a.lua", ""},                              // leaves the mod's folder
        {"$MOD_1/Scripts/../../../g/Data/x", ""},
        {"$GAME_DATA/..", ""},
        // The part before the NUL leaves the folder while the whole text seems to stay inside.
        {std::string("$GAME_DATA/../../etc/passwd\0/../../g/Data/x", 43), ""},
        {"$GAME_DATA/a\nb.json", ""},
        {"$GAME_DATA/a\x7F.json", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(m_manager.expandPath(c.path), c.expanded) << c.path;
    EXPECT_EQ(m_console.count("leaves the folder"), 3);
    EXPECT_EQ(m_console.count("control character, refused: $GAME_DATA/../../etc/passwd\\x00/"), 1);
    // Three paths hold a control character: the NUL, the line feed and 0x7F. The one with the NUL
    // is counted here and not among the three that leave their folder, so each refused path is
    // reported for one reason.
    EXPECT_EQ(m_console.count("control character, refused"), 3);
    // The free function is given no manager and still has to know the variables registered on this
    // one.
    EXPECT_EQ(expandEnginePath("$GAME_DATA/a"), "/g/Data/a");
}

TEST_F(PathVariableTest, CollapseAndFindMatchWholeLeadingComponents)
{
    struct Case {
        std::string path;
        std::string collapsed;
        std::string variable;  // findVariableForPath; empty when not found
    };
    // Variables are tried in order of name and the first match wins, even if another folder fits
    // more closely: /g/Data lies in both "$AAA" and "$GAME_DATA". Collapsing works on the text and
    // leaves ".." as it is, so "$MOD_1/../two/a.lua" can come out of it although expandPath
    // refuses that path.
    const Case cases[] = {
        {"\\g\\Data\\Gui\\x.json", "$AAA/Data/Gui/x.json", "$AAA"},  // "$AAA" comes first by name
        {"/u/Mods/one/a.lua", "$MOD_1/a.lua", "$MOD_1"},
        {"/u/Mods/oneMore/a.lua", "/u/Mods/oneMore/a.lua", ""},
        {"/x/g/Data/a", "/x/g/Data/a", ""},
        {"/u/Mods/one/../two/a.lua", "$MOD_1/../two/a.lua", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_manager.collapsePath(c.path), c.collapsed) << c.path;
        // Starts as true, so for a path without a variable the function has to set it to false
        // itself.
        bool found = true;
        const auto pair = m_manager.findVariableForPath(c.path, found);
        EXPECT_EQ(found, !c.variable.empty()) << c.path;
        EXPECT_EQ(pair.first, c.variable) << c.path;
    }
}

TEST_F(PathVariableTest, RegistrationKeepsTheFirstFolderAndStoresItAbsolute)
{
    // Registering a name again returns false and leaves the first folder in place.
    EXPECT_FALSE(m_manager.addPathVariable("$GAME_DATA", "/elsewhere"));
    EXPECT_EQ(m_manager.getPathVariable("$GAME_DATA"), "/g/Data");
    EXPECT_EQ(m_manager.getPathVariable("$NOPE"), "");
    // A relative folder is resolved against the current directory: from /a/b, "../Data/" is stored
    // as /a/Data.
    EXPECT_TRUE(m_manager.addPathVariable("$REL", "../Data/"));
    EXPECT_EQ(m_manager.getPathVariable("$REL"),
              (fs::current_path().parent_path() / "Data").generic_string());
    // Absolute folders are stored in normal form too, without a trailing slash.
    const std::pair<const char*, const char*> absolute[] = {
        {"/u/Mods/two/", "/u/Mods/two"},     {"/u/Mods/./three", "/u/Mods/three"},
        {"/u/Mods//four", "/u/Mods/four"},   {"/u/Mods/x/../five", "/u/Mods/five"},
        {"/u/Mods/six/..", "/u/Mods"},
    };
    int n = 0;
    for (const auto& [folder, stored] : absolute) {
        // Every row needs a new name, because a name already registered would be refused.
        const std::string name = "$ABS_" + std::to_string(++n);
        EXPECT_TRUE(m_manager.addPathVariable(name, folder));
        EXPECT_EQ(m_manager.getPathVariable(name), stored) << folder;
    }
}

TEST_F(PathVariableTest, ContentRegisteredWhileLoadersExpand)
{
    // Content registers its folders on the main thread while loading tasks expand paths.
    std::atomic<int> wrong{0};
    // Each of the three readers expands the same path 3000 times. The answer must stay the same
    // while the table of variables grows under them.
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            for (int n = 0; n < 3000; ++n) wrong += m_manager.expandPath("$GAME_DATA/a") != "/g/Data/a";
        });
    }
    // The fixture has already registered "$MOD_1", so that one call is refused and the other 299
    // add a variable.
    for (int i = 0; i < 300; ++i)
        m_manager.addPathVariable("$MOD_" + std::to_string(i), "/u/Mods/" + std::to_string(i));
    // The readers use m_manager and wrong by reference, so they have to finish before the count is
    // read and the locals go away.
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(m_manager.expandPath("$MOD_299/x"), "/u/Mods/299/x");
}

TEST(ReplacePathVariable, ReplacesOnlyAnExactFirstComponent)
{
    struct Case {
        std::string path;
        std::string result;
    };
    // The variable must be followed by a slash to be replaced. "$MOD_DATA" alone stays as it is,
    // unlike in expandPath, which also accepts a bare variable.
    const Case cases[] = {
        {"$MOD_DATA/Objects/a.json", "$MOD_abc/Objects/a.json"},
        {"$MOD_DATA", "$MOD_DATA"},
        {"", ""},
        {"$MOD_DATAX/a", "$MOD_DATAX/a"},
        {"x/$MOD_DATA/a", "x/$MOD_DATA/a"},
    };
    for (const Case& c : cases) EXPECT_EQ(replacePathVariable(c.path, "$MOD_DATA", "$MOD_abc"), c.result);
}

TEST(PermissionsText, NamesSetBitsInAscendingOrder)
{
    EXPECT_EQ(permissionsToText(0), "");
    // 0x1C0 is 0x40 + 0x80 + 0x100, the owner's three bits, named from the lowest up. In the same
    // way 0x5 is 1 + 4, so the write bit between them is left out.
    EXPECT_EQ(permissionsToText(0x1C0), "Owner search/execute | Owner write | Owner read");
    EXPECT_EQ(permissionsToText(0x5), "Others search/execute | Others read");
    // A path that does not exist gives all nine permission bits, so the result cannot tell a
    // missing file from one open to everybody.
    EXPECT_EQ(getPathPermissions("/definitely/not/here"), 0x1FFu);
}

TEST_F(DirectoryManagerTest, OperatingSystemLineIsASystemLine)
{
    logOperatingSystem();
    ASSERT_EQ(m_console.lines().size(), 1u);
    EXPECT_EQ(m_console.lines()[0].text.rfind("Operating system: Linux ", 0), 0u) << m_console.lines()[0].text;
    EXPECT_EQ(m_console.lines()[0].flags, LogFlag::System);
}

TEST_F(DirectoryManagerTest, LogFilesOfOneSecondGetDistinctNames)
{
    const std::string folder = m_temp / "Logs";
    // The Logs folder does not exist yet, so the call has to create it. It also sets the globals
    // for the folder and for both log files.
    ASSERT_EQ(DirectoryManager::openLogFile("game", folder), 0);
    const std::string first = g_logFilePath;
    const std::string firstGui = g_guiLogFilePath;
    ASSERT_EQ(DirectoryManager::openLogFile("game", folder), 0);
    // The two calls normally fall in the same second and then need different names. If the clock
    // moves on in between, the time in the name differs and the check holds as well.
    EXPECT_NE(g_logFilePath, first);
    EXPECT_EQ(g_logFolder, folder);
    EXPECT_TRUE(std::regex_match(first, std::regex(".*/Logs/game-\\d{8}-\\d{6}\\.log")));
    EXPECT_TRUE(std::regex_match(firstGui, std::regex(".*/Logs/mygui-\\d{8}-\\d{6}\\.log")));
    // No sink has been made, so the files exist because openLogFile creates them itself.
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(g_logFilePath));

    testsupport::writeFile(m_temp / "blocked", "a file where the folder should be");
    // A regular file stands where the parent folder should be, so Logs cannot be created under it
    // and the call returns 1.
    EXPECT_EQ(DirectoryManager::openLogFile("game", m_temp / "blocked/Logs"), 1);
    // The paths point into the temporary folder, so they are cleared to keep later tests from
    // using them.
    g_logFilePath.clear();
    g_guiLogFilePath.clear();
}

}  // namespace
