// Vorlix::run from the command line to the first state, in a game folder and per-user folders of
// its own under a temp folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "game/Application/Vorlix.h"
#include "game/Gui/GuiSystem.h"
#include "game/States/LoadState.h"
#include "game/Settings/GameSettings.h"
#include "game/Settings/DisplayBackend.h"
#include "AppTestSupport.h"

namespace {

// Sets an environment variable for its own lifetime, then puts the earlier state back. It keeps
// only the pointer to the name, so the name must outlive the object; the fixture passes literals.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        // A variable that was set but empty still counts as a value and is set again; only one
        // that did not exist is removed.
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Gives each test a folder tree of its own, with the working directory and the per-user folders
// inside it, and a scripted platform in place of a window.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process get the same path, so TearDown has to remove the tree before the next one
        // starts.
        m_root = std::filesystem::temp_directory_path() / ("vandrel-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "Release");
        std::filesystem::create_directories(m_root / "Data");
        std::filesystem::create_directories(m_root / "Survival");
        m_oldDirectory = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "Release");
        // Both variables must be in place before an application runs, so that its per-user folders
        // land in the tree. This "data" folder is not the game's "Data" folder made above.
        m_data = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", (m_root / "data").string());
        m_cache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", (m_root / "cache").string());
    }
    void TearDown() override
    {
        // The working directory has to leave the tree before the tree is removed.
        std::filesystem::current_path(m_oldDirectory);
        // The folder globals point into the removed tree; later tests start without them.
        g_logFilePath.clear();
        g_settingsFilePath.clear();
        g_keyBindingsFilePath.clear();
        g_saveFolder.clear();
        g_tempFolder.clear();
        m_data.reset();
        m_cache.reset();
        // With an error code argument remove_all reports a failure there instead of throwing, so a
        // leftover file does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Runs the application until its first frame's pump, which finds the window closed.
    std::unique_ptr<Vorlix> runOnce(const std::string& commandLine, int& code)
    {
        // The script is filled again on each call because pumpMessages removes the action it runs.
        // With an empty script the pump returns true, and nothing would tell the run to quit.
        m_platform.m_pumpActions = {[](Vorlix&) { return false; }};
        // The application gets a plain pointer to the platform. The fixture owns the platform, so
        // it outlives the application that each test holds as a local.
        auto app = std::make_unique<Vorlix>(&m_platform);
        StartupOptions options;
        parseCommandLine(options, commandLine);
        code = app->run(options);
        return app;
    }

    std::filesystem::path m_root;
    std::filesystem::path m_oldDirectory;
    std::unique_ptr<ScopedEnvironment> m_data;
    std::unique_ptr<ScopedEnvironment> m_cache;
    apptest::ScriptedPlatform m_platform;
};

struct FirstStateCase {
    const char* name;
    std::string commandLine;
    bool listenServer;
    EGameMode mode;
    bool newGame;
    const char* connectAddress;
    EGameState target;
};

// GoogleTest finds this through the argument's type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const FirstStateCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes from WithParamInterface because RunTest is already a Test; TestWithParam
// would bring in a second Test base.
class FirstStateTable : public RunTest, public ::testing::WithParamInterface<FirstStateCase> {};

TEST_P(FirstStateTable, TheCommandLineChoosesTheFirstLoad)
{
    const FirstStateCase& c = GetParam();
    int code = -1;
    auto app = runOnce(c.commandLine, code);
    ASSERT_EQ(code, 0);
    const GameStartupParams& params = app->m_startupParams;
    EXPECT_EQ(params.m_bListenServer, c.listenServer);
    EXPECT_EQ(params.m_gameInfo.m_eGameMode, c.mode);
    EXPECT_EQ(params.m_bNewGame, c.newGame);
    EXPECT_EQ(params.m_connectAddress, c.connectAddress);
    // A fatal check, since the next line dereferences the loaded state.
    ASSERT_TRUE(app->loadState()->loadedState());
    EXPECT_EQ(app->loadState()->loadedState()->getGameStateType(), c.target);
    if (c.newGame) {
        // A new game is saved under a random version 4 identifier, such as
        // 0123abcd-4567-4abc-8def-0011223344ff.db, directly in the save folder. The folder global
        // must be read before TearDown clears it.
        std::regex savePath(g_saveFolder + "/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.db");
        EXPECT_TRUE(std::regex_match(params.m_gameInfo.m_savePath, savePath)) << params.m_gameInfo.m_savePath;
    }
    app->shutdown();
}

// The options act separately. An -open with an unreadable save still sets the listen server, but
// the mode stays Error and the menu loads. A -connect address is kept without -raknet yet not
// joined, and a new game from -open RANDOM drops it. The lambda makes each name part of the test's
// name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Run, FirstStateTable,
    ::testing::Values(
        FirstStateCase{"Menu", "", false, EGameMode::Error, false, "", GameState_MenuState},
        FirstStateCase{"RandomStartsANewGame", "-open RANDOM", true, EGameMode::Creative, true, "", GameState_PlayState},
        FirstStateCase{"UnreadableSaveLoadsTheMenu", "-open missing.db", true, EGameMode::Error, false, "",
                       GameState_MenuState},
        FirstStateCase{"DirectModeRandomHostsANewGameAndDropsTheAddress", "-raknet -connect 10.1.1.1 -open RANDOM",
                       true, EGameMode::Creative, true, "", GameState_PlayState},
        FirstStateCase{"DirectModeUnreadableSaveLoadsTheMenu", "-raknet -open missing.db", true, EGameMode::Error,
                       false, "", GameState_MenuState},
        FirstStateCase{"DirectModeConnectJoinsTheAddress", "-raknet -connect 127.0.0.1", false, EGameMode::Error,
                       false, "127.0.0.1", GameState_PlayState},
        FirstStateCase{"ConnectWithoutDirectModeLoadsTheMenu", "-connect 127.0.0.1", false, EGameMode::Error, false,
                       "127.0.0.1", GameState_MenuState},
        FirstStateCase{"JoinOptionsJoinTheHost", "-connect_steam_id 11 -friend_steam_id 22", false, EGameMode::Error,
                       false, "", GameState_PlayState}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row runs the application once, shuts it down and reads the display mode back from the
// settings file it wrote.
TEST_F(RunTest, TheWindowOptionIsTheDisplayModeSavedAtShutdown)
{
    struct Case {
        const char* name;
        bool display;
        const char* storedSettings;  // null: a first start
        const char* commandLine;
        std::int32_t savedMode;
    };
    // With the window option the saved mode is 0, even over a stored 1. Without it a stored 1
    // stays 1, and a first start on the 1920 x 1080 desktop saves 3.
    const Case cases[] = {
        {"no display", false, nullptr, "-w", 0},
        {"first start, where the display options choose a mode", true, nullptr, "-w", 0},
        {"stored full screen", true, R"({"DisplayMode": 1, "Width": 1920, "Height": 1080})", "-window",
         0},
        {"first start without the option", true, nullptr, "", 3},
        {"stored mode without the option", true, R"({"DisplayMode": 1, "Width": 1920, "Height": 1080})", "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The rows share one tree, so the settings saved by the row before must go; otherwise a
        // first start would find them.
        std::filesystem::remove_all(m_root / "data", ignored);
        if (c.storedSettings) {
            // The user folder as the directory manager lays it out without the store platform.
            const std::filesystem::path user = m_root / "data/Osterik/Vandrel/User/DefaultUser";
            std::filesystem::create_directories(user);
            std::ofstream(user / "settings.json") << c.storedSettings;
        }
        // The lambda refers to the current row, so it is replaced in each round before the
        // application runs.
        m_platform.m_makeDisplayBackend = [&c]() -> std::unique_ptr<DisplayBackend> {
            return c.display ? std::make_unique<apptest::DesktopDisplay>() : nullptr;
        };
        int code = -1;
        auto app = runOnce(c.commandLine, code);
        ASSERT_EQ(code, 0);
        app->shutdown();
        // The path is copied out of the global before the application is destroyed, and the file
        // is read only after that, when nothing more will be written to it.
        const std::string settingsPath = g_settingsFilePath;
        app.reset();
        std::ifstream file(settingsPath);
        // The parentheses around the first iterator keep this line from being read as a function
        // declaration.
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Json::Value saved;
        std::string errors;
        ASSERT_TRUE(parseUserJsonFile(text, saved, errors)) << errors;
        EXPECT_EQ(saved["DisplayMode"], c.savedMode) << text;
    }
}

// Returns the whole file as text. A file that cannot be opened reads as empty, so a search for a
// key in it finds nothing.
std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Both starts use the same tree, which is not emptied between them, so the second one reads the
// files that the first one wrote.
TEST_F(RunTest, AFirstStartWritesBothUserFilesAndASecondStartFindsEveryValue)
{
    for (int start = 0; start < 2; ++start) {
        int code = -1;
        auto app = runOnce("", code);
        ASSERT_EQ(code, 0);
        const std::string logPath = g_logFilePath;
        const std::string settingsPath = g_settingsFilePath;
        const std::string keyBindingsPath = g_keyBindingsFilePath;
        app->shutdown();
        app.reset();
        EXPECT_EQ(std::filesystem::path(settingsPath).filename(), "settings.json");
        EXPECT_NE(readFile(settingsPath).find("\"FrameRateCap\""), std::string::npos) << "start " << start;
        EXPECT_EQ(std::filesystem::path(keyBindingsPath).filename(), "keybinds.json");
        EXPECT_NE(readFile(keyBindingsPath).find("\"KeyBinds\""), std::string::npos) << "start " << start;
        // The second start finds every value (this run has no GUI, so only warnings are checked).
        if (start == 1) {
            // The log is read once the application is gone, so warnings logged while it shut down
            // are found too.
            const std::string log = readFile(logPath);
            EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
        }
    }
}

// The services that exist, by name, in start-up order.
std::string servicesOf(const Vorlix& app)
{
    // The GUI is looked up through a global, the others through the application's members. An
    // application without services gives an empty string, which the shutdown test relies on.
    const std::pair<const char*, bool> services[] = {
        {"folders", app.m_directoryManager != nullptr}, {"logger", app.m_logger != nullptr},
        {"settings", app.m_gameSettings != nullptr},    {"display", app.m_displayOptions != nullptr},
        {"tasks", app.m_taskManager != nullptr},        {"resources", app.m_resourceManager != nullptr},
        {"renderer", app.m_renderStateManager != nullptr}, {"gui", g_vorlixGuiSystem != nullptr},
        {"input", app.m_inputManager != nullptr},       {"keys", app.m_keyBindings != nullptr},
        {"pop-ups", app.m_popUpManager != nullptr},     {"content", app.m_contentManager != nullptr},
        {"workshop", app.m_workshopManager != nullptr}, {"audio", app.m_audioManager != nullptr},
    };
    std::string names;
    for (const auto& [name, present] : services)
        if (present) names += std::string(names.empty() ? "" : " ") + name;
    return names;
}

// A state that notes, as it is destroyed, which of the application's services are still there.
// It holds a counted allocation, as states do, until then.
class TeardownWitness : public GameState {
public:
    TeardownWitness(const Vorlix& app, std::string& seen) : GameState(nullptr), m_app(app), m_seen(seen)
    {
        // Paired with the countDeallocation in the destructor, so the witness leaves the count as
        // it found it.
        countAllocation();
    }
    ~TeardownWitness() override
    {
        m_seen = servicesOf(m_app);
        countDeallocation();
    }
    void preRender(float) override {}
    LoadStepResult loadStep() override { return LoadStepResult::done(); }
    EGameState getGameStateType() const override { return GameState_MenuState; }
    EGameState getRequestedState() const override { return GameState_None; }

private:
    // Both members are references, so the application and the string must still exist when the
    // witness is destroyed. The test resets the application before the string goes out of scope.
    const Vorlix& m_app;
    std::string& m_seen;
};

// Compares the services that the witness saw at its destruction with those that ran before. An
// empty list would mean the services went first.
TEST_F(RunTest, ShutdownAndTheDestructorReleaseTheStatesFirstAndEveryServiceAfter)
{
    for (const bool shutdownFirst : {true, false}) {
        SCOPED_TRACE(shutdownFirst ? "shutdown, then the destructor" : "the destructor alone");
        int code = -1;
        auto app = runOnce("", code);
        ASSERT_EQ(code, 0);
        const std::string running = servicesOf(*app);
        ASSERT_NE(running.find("audio"), std::string::npos) << running;
        // This text stays if the witness is never destroyed, which tells that case apart from one
        // destroyed after every service.
        std::string seen = "(not destroyed)";
        // The test keeps no pointer to the witness, so its destructor runs when the application
        // lets go of its states.
        app->setStates({nullptr, std::make_shared<TeardownWitness>(*app, seen)});
        if (shutdownFirst) {
            app->shutdown();
            EXPECT_EQ(servicesOf(*app), "") << "shutdown released every service";
        }
        // Only the destructor's output is captured. The report is expected there in both rounds,
        // also when shutdown has already released everything.
        testing::internal::CaptureStderr();
        app.reset();
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen, running) << "the states went before any service";
        // The report at the end counts what the states and services left, once they are gone.
        std::smatch left;
        ASSERT_TRUE(std::regex_search(report, left, std::regex("Current Allocations left : (-?[0-9]+)"))) << report;
        // The printed number must equal the live count after destruction. A report made before the
        // states were gone would still include the witness's allocation.
        EXPECT_EQ(std::stoi(left[1]), g_allocationsLive.load()) << report;
    }
}

TEST_F(RunTest, TheLogFileStartsWithTheLoggerLine)
{
    int code = -1;
    auto app = runOnce("", code);
    ASSERT_EQ(code, 0);
    std::string logPath = g_logFilePath;
    app->shutdown();
    app.reset();
    std::ifstream file(logPath);
    std::string first;
    std::getline(file, first);
    // The whole line must match, for example "12:34:56 (0) [Default] Initializing Logger".
    EXPECT_TRUE(std::regex_match(first, std::regex("\\d\\d:\\d\\d:\\d\\d \\(0\\) \\[Default\\] Initializing Logger"))) << first;
    EXPECT_EQ(std::filesystem::path(logPath).parent_path().filename(), "Logs");
}

}  // namespace
