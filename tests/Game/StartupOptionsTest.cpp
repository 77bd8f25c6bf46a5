/*
 * Checks how a command line turns into startup options, how the two ids of a join request are read
 * from text, and which message box a fatal error code brings up. The first two are tables of
 * cases, each run through one parameterised test, so a new rule needs only a new row. Option
 * parsing prints its usage messages to stdout, while the join parser reports to the recording
 * console.
 */
#include <gtest/gtest.h>

#include "game/Application/FatalError.h"
#include "game/Application/StartupOptions.h"
#include "game/Application/Vorlix.h"
#include "AppTestSupport.h"

namespace {

struct CommandLineCase {
    const char* name;
    std::string commandLine;
    // Stays 1 unless the line holds -raknet as a whole word.
    int useSteam;
    std::string connect;
    std::string port;
    std::string open;
    int windowed;
    int dev;
    std::string printed;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, FillsTheOptions)
{
    const CommandLineCase& c = GetParam();
    StartupOptions options;
    // Shows that parsing starts from an empty path. It has to, because -open appends: otherwise
    // the row with no options would end with this text.
    options.m_openPath = "left over";
    testing::internal::CaptureStdout();
    parseCommandLine(options, c.commandLine);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(options.m_commandLine, c.commandLine);
    EXPECT_EQ(options.m_bUseSteam, c.useSteam);
    EXPECT_EQ(options.m_connectAddress, c.connect);
    EXPECT_EQ(options.m_port, c.port);
    EXPECT_EQ(options.m_openPath, c.open);
    EXPECT_EQ(options.m_bWindowed, c.windowed);
    EXPECT_EQ(options.m_bDevMode, c.dev);
}

// A quoted path behaves like words joined again with one blank, so a run of three blanks becomes
// one. Two -open options join into "ab", and an unclosed quote runs to the end. An option without
// its value prints its usage line, but what came before stays in force: windowed is still 1 in the
// row "-w -open". 25590 is the port when none is given.
INSTANTIATE_TEST_SUITE_P(
    StartupOptions, CommandLineTable,
    ::testing::Values(
        CommandLineCase{"Empty", "", 1, "", "25590", "", 0, 0, ""},
        CommandLineCase{"AllOptions", "-w -dev -connect 10.0.0.2 -port 4000 -open a.db -raknet", 0, "10.0.0.2", "4000",
                        "a.db", 1, 1, ""},
        CommandLineCase{"LongWindowFlag", "-window", 1, "", "25590", "", 1, 0, ""},
        CommandLineCase{"QuotedPathRunOfBlanksBecomesOne", "-open \"my   saves/x y.db\" -dev", 1, "", "25590",
                        "my saves/x y.db", 0, 1, ""},
        CommandLineCase{"QuoteOnlyPathIsEmpty", "-open \"\"", 1, "", "25590", "", 0, 0, ""},
        CommandLineCase{"SecondOpenAppends", "-open a -open b", 1, "", "25590", "ab", 0, 0, ""},
        CommandLineCase{"UnclosedQuoteTakesTheRest", "-open \"a b", 1, "", "25590", "a b", 0, 0, ""},
        CommandLineCase{"CaseSensitiveAndNoPrefixes", "-W -Dev -devx -raknet2", 1, "", "25590", "", 0, 0, ""},
        CommandLineCase{"PortMissingValue", "-port", 1, "", "25590", "", 0, 0, "Usage: -port <value>"},
        CommandLineCase{"ConnectMissingValue", "-connect", 1, "", "25590", "", 0, 0, "Usage: -connect <address>"},
        CommandLineCase{"OpenMissingValue", "-w -open", 1, "", "25590", "", 1, 0, "Usage: -open <path>"},
        CommandLineCase{"PortTakesAnyText", "-port abc", 1, "", "abc", "", 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupOptions, ArgumentsWithBlanksAreQuotedSoOpenRebuildsThem)
{
    const char* argv[] = {"-open", "my save.db", "-dev"};
    // Only the argument with a blank gets quotes; without them the path would end at its first
    // word.
    std::string line = joinCommandLine(3, argv);
    EXPECT_EQ(line, "-open \"my save.db\" -dev");
    StartupOptions options;
    parseCommandLine(options, line);
    EXPECT_EQ(options.m_openPath, "my save.db");
    EXPECT_EQ(options.m_bDevMode, 1);
}

struct JoinCase {
    const char* name;
    std::string text;
    bool result;
    std::uint64_t connectId;
    std::uint64_t friendId;
    const char* logged;  // fragment of the error line, or null for none
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinOptionTable : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinOptionTable, ParsesBothIds)
{
    const JoinCase& c = GetParam();
    testsupport::RecordingConsole console;
    std::uint64_t connectId = 99;
    std::uint64_t friendId = 99;
    EXPECT_EQ(parseJoinCommandLine(c.text, connectId, friendId), c.result);
    // The ids are checked only on success; what they hold after a failure is left open.
    if (c.result) {
        EXPECT_EQ(connectId, c.connectId);
        EXPECT_EQ(friendId, c.friendId);
    }
    // Null demands silence: OnlyOne and ZeroId fail without an error line, because nothing in
    // their text was unreadable.
    if (c.logged != nullptr) {
        EXPECT_TRUE(console.contains(c.logged));
    } else {
        EXPECT_TRUE(console.lines().empty());
    }
}

// Other options are passed over, and the last of two equal ones wins, 11 over 5. A value of -3 is
// refused instead of wrapping round to a huge unsigned number.
INSTANTIATE_TEST_SUITE_P(
    JoinOptions, JoinOptionTable,
    ::testing::Values(
        JoinCase{"Both", "-connect_steam_id 11 -friend_steam_id 22", true, 11, 22, nullptr},
        JoinCase{"OtherOrderAndTokens", "-dev -friend_steam_id 22 -w -connect_steam_id 11 -raknet", true, 11, 22, nullptr},
        JoinCase{"LastValueCounts", "-connect_steam_id 5 -connect_steam_id 11 -friend_steam_id 22", true, 11, 22, nullptr},
        JoinCase{"NotANumber", "-connect_steam_id abc -friend_steam_id 22", false, 0, 0,
                 "Failed to parse -connect_steam_id <id>"},
        JoinCase{"NegativeIsNotANumber", "-connect_steam_id 11 -friend_steam_id -3", false, 0, 0,
                 "Failed to parse -friend_steam_id <id>"},
        JoinCase{"MissingValue", "-connect_steam_id 11 -friend_steam_id", false, 0, 0,
                 "Failed to parse -friend_steam_id <id>"},
        JoinCase{"OnlyOne", "-connect_steam_id 5", false, 0, 0, nullptr},
        JoinCase{"ZeroId", "-connect_steam_id 0 -friend_steam_id 22", false, 0, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FatalError, CodesMapToTheirBoxes)
{
    struct Case {
        int code;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {1, "Fatal Error", "Unknown error!\n"},
        {3, "Fatal Error", "Failed to create directory: Permission denied.\nTo avoid headaches, simply buy the game!\n"},
        {4, "Fatal Error", "Could not locate APPDATA directory.\n"},
        {5, "Check graphics drivers", "Unable to initialize DirectX.\nPlease make sure your graphics drivers are up to date.\n"},
    };
    for (const Case& c : cases) {
        auto box = fatalErrorBox(c.code);
        ASSERT_TRUE(box.has_value()) << c.code;
        EXPECT_EQ(box->caption, c.caption);
        EXPECT_EQ(box->text, c.text);
    }
    EXPECT_FALSE(fatalErrorBox(0).has_value());
    EXPECT_FALSE(fatalErrorBox(2).has_value());

    std::vector<std::string> shown;
    // Takes the place of the real message box. It holds a reference to the local list, so it must
    // be removed before the test returns.
    setMessageBoxFunction([&](const std::string& caption, const std::string& text) { shown.push_back(caption); });
    g_bFatalErrorShown = false;
    // Code 2 has no box, yet the flag is set. A flag that is already set does not hold back the
    // box for code 5.
    showFatalError(2);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(g_bFatalErrorShown);
    showFatalError(5);
    EXPECT_EQ(shown, std::vector<std::string>{"Check graphics drivers"});
    setMessageBoxFunction(nullptr);
    g_bFatalErrorShown = false;
}

}  // namespace
