/*
 * Checks what reaches the log file and the listener when code logs through the free functions and
 * macros. A sink receives the lines while it exists, and g_pConsole is null once it is gone; its
 * destructor ends the file with a farewell. The fixture points g_logFilePath into a fresh folder,
 * and a test that wants another path sets it before making its sink. Tests often read the file
 * while the sink is still alive, so a line has to be on disk by the time the log call returns.
 */
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The masks the application gives its one sink.
constexpr std::uint32_t kFileMask = 0xFFFFEFE1;
// One bit shared between a line's flags and an output's mask is enough. A plain Warning stays away
// from the listener, but Warning | Lua reaches it through the Lua bit.
constexpr std::uint32_t kListenerMask = 0x80001800;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the lines that end in a line feed and drops whatever follows the last one. The sink's
// farewell has no line end, so it never counts as a line here.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Holds a copy of the text, so a test can look at it later no matter how long the pointer handed
// to the listener stays valid.
struct Received {
    std::string text;
    std::uint32_t flags;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "console-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        g_logFilePath = (m_folder / "game.log").string();
        // The tick is part of the prefix, as in "(152)", so a value left by another test would
        // change the expected lines.
        g_uCurrentTick = 0;
    }
    void TearDown() override
    {
        // The sinks are locals of the test bodies and are gone by now. Clearing the globals keeps
        // later tests in the process from using a path in the removed folder.
        g_logFilePath.clear();
        g_uCurrentTick = 0;
        fs::remove_all(m_folder);
    }

    std::unique_ptr<UTILS::Console> makeSink()
    {
        auto sink = std::make_unique<UTILS::Console>(0, kFileMask, kListenerMask);
        // The listener refers to the fixture, so the sink must not outlive it.
        sink->setListener([this](const char* text, std::uint32_t flags) { m_received.push_back({text, flags}); });
        return sink;
    }

    fs::path m_folder;
    std::vector<Received> m_received;
};

// The file holds "hh:mm:ss" + the rest; this returns the rest after checking the clock part.
std::string withoutTime(const std::string& line)
{
    // The seconds part accepts values above 59, which lets the 60 of a leap second pass.
    static const std::regex time(R"(^([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9])");
    EXPECT_TRUE(std::regex_search(line, time)) << line;
    // "hh:mm:ss" is 8 characters. A shorter line is returned whole, since substr would throw when
    // asked to start past the end.
    return line.size() >= 8 ? line.substr(8) : line;
}

}  // namespace

TEST_F(ConsoleTest, FlagsChooseOutputsAndPrefix)
{
    struct Case {
        std::uint32_t flags;
        std::uint32_t tick;
        const char* filePrefix;  // after the clock; nullptr when the file must not get the line
        bool toListener;
    };
    // Channel names come before ERROR and WARNING, whatever order the flags are written in. Each
    // name brings its own spaces, so two of them stand two spaces apart. Print | Audio goes to the
    // file because of Audio, and the prefix then names Print too, although Print alone never gets
    // there.
    const std::vector<Case> cases = {
        {0, 0, nullptr, false},
        {LogFlag::Print, 0, nullptr, true},
        {LogFlag::Resource, 0, nullptr, false},
        {LogFlag::Default, 0, " (0) [Default] ", false},
        {LogFlag::Error, 0, " (0) ERROR: ", true},
        {LogFlag::Warning, 0, " (0) WARNING: ", false},
        {LogFlag::Warning | LogFlag::Lua, 0, " (0) [Lua] WARNING: ", true},
        {LogFlag::Default | LogFlag::Audio, 152, " (152) [Default]  [Audio] ", false},
        {LogFlag::Print | LogFlag::Audio, 7, " (7) [Print]  [Audio] ", true},
        {LogFlag::Error | LogFlag::Warning, 0, " (0) ERROR: WARNING: ", true},
        {LogFlag::Error | LogFlag::Lua | LogFlag::System, 3, " (3) [System]  [Lua] ERROR: ", true},
    };

    auto sink = makeSink();
    // All cases append to one file, so each one checks that the file grew by exactly one line or
    // not at all.
    std::size_t fileLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        m_received.clear();
        g_uCurrentTick = c.tick;
        const std::string text = "line " + std::to_string(c.flags);
        logWrite(text, LogColour::Plain, c.flags);

        const auto lines = splitLines(readFile(g_logFilePath));
        if (c.filePrefix) {
            ASSERT_EQ(lines.size(), fileLines + 1);
            EXPECT_EQ(withoutTime(lines.back()), std::string(c.filePrefix) + text);
            ++fileLines;
        } else {
            EXPECT_EQ(lines.size(), fileLines);
        }
        if (c.toListener) {
            ASSERT_EQ(m_received.size(), 1u);
            EXPECT_EQ(m_received[0].text, text);  // the listener gets the raw text, no prefix
            EXPECT_EQ(m_received[0].flags, c.flags);
        } else {
            EXPECT_TRUE(m_received.empty());
        }
    }
}

TEST_F(ConsoleTest, HelpersBuildTextAndSourceLocatedLines)
{
    auto sink = makeSink();
    logInfo("Initializing ", "Logger ", 42);
    LOG_ERROR("Failed to parse ", std::string("-open"));
    LOG_WARNING_CH(LogFlag::Terrain, "slope");

    const auto lines = splitLines(readFile(g_logFilePath));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(withoutTime(lines[0]), " (0) [Default] Initializing Logger 42");
    // The macros add the source name and line number in front of the text. The number is matched
    // as \d+ because it moves with every edit above the call.
    EXPECT_TRUE(std::regex_match(withoutTime(lines[1]), std::regex(R"( \(0\) ERROR: ConsoleTest:\d+ Failed to parse -open)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(withoutTime(lines[2]), std::regex(R"( \(0\) \[Terrain\] WARNING: ConsoleTest:\d+ slope)")))
        << lines[2];
}

TEST(LogSourceName, KeepsBareNameWithoutFolderOrExtension)
{
    // Both kinds of slash count as separators on any platform, and in "/a.b/c" the dot belongs to
    // a folder, so it must not be taken for the start of an extension.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/src/game/States/LoadState.cpp", "LoadState"},
        {"Vorlix_event.cpp", "Vorlix_event"},
        {"Resources\\ResourceManager.cpp", "ResourceManager"},
        {"noextension", "noextension"},
        {"/a.b/c", "c"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_STREQ(logSourceName(path.c_str()), expected.c_str()) << path;
}

TEST_F(ConsoleTest, AssertReportsOnlyWhileSinkExists)
{
    int line = 0;
    VORLIX_ASSERT(1 == 2);  // no sink yet: the default hook does nothing
    {
        auto sink = makeSink();
        // The assert must stay on the very next line, or the expected line number below is wrong.
        line = __LINE__ + 1;
        VORLIX_ASSERT(1 == 2);
        VORLIX_ASSERT(1 == 1);
    }
    VORLIX_ASSERT(2 == 3);  // sink gone: nothing, and no crash
    logInfo("after the sink");

    EXPECT_EQ(g_pConsole, nullptr);
    const std::string content = readFile(g_logFilePath);
    const auto lines = splitLines(content);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(withoutTime(lines[0]), " (0) ERROR: ASSERT: '1 == 2' : ConsoleTest(" + std::to_string(line) + ")");
    // The farewell goes to the file but not to the listener, so the one failed assert is all it
    // received.
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].flags, LogFlag::Error);
    // The farewell is written raw, with no prefix and no line end.
    EXPECT_TRUE(content.ends_with("\nShuting down...")) << content;
}

TEST_F(ConsoleTest, TwoRunsInTheSameSecondKeepBothLogs)
{
    const std::string base = (m_folder / "game-20260101-090503").string();
    // The three calls follow each other with no sink in between, so the function itself has to
    // claim each name; otherwise it would return the same one three times.
    const std::string first = makeUniqueLogPath(base, ".log");
    const std::string second = makeUniqueLogPath(base, ".log");
    const std::string third = makeUniqueLogPath(base, ".log");
    EXPECT_EQ(first, base + ".log");
    EXPECT_EQ(second, base + "-1.log");
    EXPECT_EQ(third, base + "-2.log");

    g_logFilePath = first;
    // A sink made and destroyed at once, leaving a file with nothing but the farewell.
    makeSink().reset();
    g_logFilePath = second;
    {
        auto sink = makeSink();
        logInfo("second run");
    }
    EXPECT_EQ(readFile(first), "Shuting down...");
    EXPECT_NE(readFile(second).find("second run\n"), std::string::npos);

    // The folder does not exist, so no name can be claimed and the result is empty.
    EXPECT_EQ(makeUniqueLogPath((m_folder / "missing" / "game").string(), ".log"), "");
}

TEST_F(ConsoleTest, UnopenableLogFileStillFeedsTheListener)
{
    g_logFilePath = (m_folder / "missing" / "game.log").string();
    {
        auto sink = makeSink();
        LOG_ERROR("disk gone");
    }
    ASSERT_EQ(m_received.size(), 1u);
    // Searches for the text because the macro puts the source name and line in front of it.
    EXPECT_NE(m_received[0].text.find("disk gone"), std::string::npos);
    EXPECT_FALSE(fs::exists(g_logFilePath));
}

// The first script line calls the listener with calls at 1. It logs an info line, which goes to
// the file alone, and then fails the assert. That error line calls the listener again with calls
// at 2: it logs once more, passes the assert and removes itself. Back in the outer call the
// listener is removed a second time. The last script line then finds no listener, which leaves two
// calls and five lines in the file.
TEST_F(ConsoleTest, ListenerMayLogAndReplaceItself)
{
    auto sink = std::make_unique<UTILS::Console>(0, kFileMask, kListenerMask);
    int calls = 0;
    // The offset leads to the assert inside the listener, so it has to change with any line added
    // or removed in between.
    const int assertLine = __LINE__ + 4;
    sink->setListener([&](const char*, std::uint32_t) {
        ++calls;
        logInfo("from the listener");  // re-enters the log lock on this thread
        VORLIX_ASSERT(calls > 1);      // an error line: reaches this listener once more
        sink->setListener(nullptr);    // replaces the callable that is running
    });
    logChannel(LogFlag::Lua, "script line");
    logChannel(LogFlag::Lua, "after replacement");
    EXPECT_EQ(calls, 2);

    const auto lines = splitLines(readFile(g_logFilePath));
    const std::vector<std::string> expected = {
        " (0) [Lua] script line", " (0) [Default] from the listener",
        " (0) ERROR: ASSERT: 'calls > 1' : ConsoleTest(" + std::to_string(assertLine) + ")",
        " (0) [Default] from the listener", " (0) [Lua] after replacement"};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(withoutTime(lines[i]), expected[i]);
}

TEST_F(ConsoleTest, LinesFromManyThreadsNeverInterleave)
{
    // The threads log with the Default flag, which does not pass the listener mask, so they never
    // touch m_received at the same time.
    auto sink = makeSink();
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                logInfo("thread ", t, " line ", i, " end");
        });
    // All threads must be done before the file is read and before the sink is destroyed.
    for (auto& thread : threads)
        thread.join();

    const auto lines = splitLines(readFile(g_logFilePath));
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    // A line broken by another thread cannot match the pattern from end to end. Together with the
    // count of 4 * 200 = 800 lines this shows that none was lost or mixed.
    const std::regex whole(R"(\d\d:\d\d:\d\d \(0\) \[Default\] thread \d line \d+ end)");
    for (const auto& line : lines)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
}
