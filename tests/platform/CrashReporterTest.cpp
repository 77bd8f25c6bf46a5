/*
 * Crashes a fresh process on purpose and inspects the report folder it leaves behind. The fixture
 * builds a folder tree, then passes its path and an index into the crash table to the child
 * through environment variables. The child test installs a reporter for that tree and runs the
 * chosen crash, and the parent checks the ending signal and the report's text and copied files.
 * The remaining tests cover the one-reporter rule, the restored signal handlers and the debugger
 * check, which also needs a child process.
 */
#include "platform/crash/CrashReporter.h"
#include "platform/tasks/TaskLayer.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::crash::CrashReporter;
using platform::crash::CrashReporterSettings;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& fragment)
{
    int found = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++found;
    return found;
}

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test programs running side by side out of each
        // other's folders.
        m_root = fs::path(::testing::TempDir()) /
                 ("vorlix_crash_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "saves");
        writeFile(m_root / "game.log", "first line\nlast line before the crash\n");
        writeFile(m_root / "saves" / "old.db", "old");
        writeFile(m_root / "saves" / "newest.db", "new");
        writeFile(m_root / "saves" / "newer-but-not-a-save.txt", "x");
        // A folder whose name ends like a save. Together with the text file it is a decoy: both
        // get the newest time below, so choosing by time alone, or by name and time alone, would
        // pick the wrong entry.
        fs::create_directories(m_root / "saves" / "folder.db");
        const auto now = fs::file_time_type::clock::now();
        // Times are set by hand because files written moments apart could carry equal stamps,
        // leaving no clear newest one.
        fs::last_write_time(m_root / "saves" / "old.db", now - std::chrono::hours(2));
        fs::last_write_time(m_root / "saves" / "newest.db", now - std::chrono::hours(1));
        fs::last_write_time(m_root / "saves" / "newer-but-not-a-save.txt", now);
        fs::last_write_time(m_root / "saves" / "folder.db", now);
    }
    void TearDown() override
    {
        // Setting this variable to anything keeps the folder, so the reports can be read after the
        // run.
        if (!std::getenv("VORLIX_KEEP_CRASH_REPORTS"))
            fs::remove_all(m_root);
    }

    // Runs the crash in a fresh process (CrashChild.CrashesAsAsked); returns the signal that
    // ended it (0 when it exited).
    int crashInChild(std::size_t crashIndex)
    {
        const testsupport::FreshProcessRun run = testsupport::runInFreshProcess(
            {"CrashChild.CrashesAsAsked",
                {{"VORLIX_CRASH_ROOT", m_root.string()}, {"VORLIX_CRASH_CASE", std::to_string(crashIndex)}}});
        EXPECT_TRUE(run.started);
        // The one crashing test started, and the child never came to its summary.
        EXPECT_EQ(countOf(run.output, "[ RUN      ] CrashChild.CrashesAsAsked"), 1) << run.output;
        EXPECT_EQ(run.ran, -1) << run.output;
        return run.signal;
    }

    fs::path singleReport()
    {
        std::vector<fs::path> reports;
        if (fs::exists(m_root / "crashes"))
            for (const auto& entry : fs::directory_iterator(m_root / "crashes"))
                reports.push_back(entry.path());
        // A non-fatal check, since the function must return a value. With no report it returns an
        // empty path instead of calling front() on an empty vector, and the caller's text checks
        // then fail.
        EXPECT_EQ(reports.size(), 1u);
        return reports.empty() ? fs::path() : reports.front();
    }

    fs::path m_root;
};

void faultOnNullWrite()
{
    // Volatile keeps the compiler from dropping a store whose result nobody reads.
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

int g_iRecursionDepth = 0;
void overflowStack()
{
    // A 4 KiB frame uses up the stack quickly: 8 MiB would last about 2000 calls.
    volatile char frame[4096];
    frame[0] = static_cast<char>(++g_iRecursionDepth);
    if (g_iRecursionDepth > 0)
        overflowStack();
    // Work left to do after the call keeps it from being a tail call, which the compiler could
    // turn into a loop that never uses up the stack.
    frame[1] = frame[0];
}

// Stack overflows on threads other than the reporter's: each needs a signal stack of its own.
void overflowOnChoreThread()
{
    platform::tasks::ChoreGroup chores;
    chores.run(&overflowStack);
    chores.wait();
}
// Waiting holds the main thread here until the job has brought the process down.
void overflowInPoolJob() { platform::tasks::startJob(&overflowStack).wait(); }
void overflowOnOwnThread()
{
    std::thread([] {
        // Must come before the overflow: a handler cannot run on a stack that has no room left,
        // and an alternate signal stack belongs to a single thread.
        platform::crash::installThreadSignalStack();
        overflowStack();
    }).join();
}

// One way to crash, with the signal the parent expects to end the child and the name the report
// must print for it. mainThread is false where the crash happens on another thread, whose id
// differs from the process id.
struct CrashCase {
    const char* name;
    int signal;
    void (*crash)();
    bool mainThread = true;
};
// The position in this table is what travels to the child, as decimal text. Parent and child both
// look it up here.
const CrashCase kCrashCases[] = {
    {"SIGSEGV", SIGSEGV, &faultOnNullWrite},
    {"SIGSEGV", SIGSEGV, &overflowStack},  // needs the alternate stack
    {"SIGABRT", SIGABRT, [] { std::abort(); }},
    {"SIGFPE", SIGFPE, [] { std::raise(SIGFPE); }},
    {"SIGBUS", SIGBUS, [] { std::raise(SIGBUS); }},
    {"SIGSEGV", SIGSEGV, &overflowOnChoreThread, false},
    {"SIGSEGV", SIGSEGV, &overflowInPoolJob, false},
    {"SIGSEGV", SIGSEGV, &overflowOnOwnThread, false},
};

}  // namespace

// Runs only in the fresh process that crashInChild starts: the reporter of the fixture's folder
// tree, then the crash the parent named.
TEST(CrashChild, CrashesAsAsked)
{
    // Without both variables this is an ordinary run of the whole suite, which must not crash.
    const char* root = std::getenv("VORLIX_CRASH_ROOT");
    const char* which = std::getenv("VORLIX_CRASH_CASE");
    if (!root || !which) GTEST_SKIP() << "runs only in the crashing child";
    const fs::path folder = root;
    const std::size_t index = std::strtoul(which, nullptr, 10);
    ASSERT_LT(index, std::size(kCrashCases));
    const struct rlimit noCore = {0, 0};  // the crash must not leave a core file behind
    ::setrlimit(RLIMIT_CORE, &noCore);
    CrashReporter reporter({(folder / "crashes").string(), "vandrel_0_3", "Vandrel", "0.3.1.397"});
    ASSERT_TRUE(reporter.isInstalled());
    ASSERT_TRUE(reporter.addAttachment((folder / "game.log").string()));
    // Registering a file that does not exist succeeds; its absence shows only in the report.
    ASSERT_TRUE(reporter.addAttachment((folder / "missing.log").string()));
    ASSERT_TRUE(reporter.setNewestFileAttachment((folder / "saves").string(), ".db"));
    std::fflush(stdout);  // the crash ends the process before gtest would write its lines
    kCrashCases[index].crash();
    // Reached only if the crash function returned. The child then exits normally, and the parent
    // sees 0 where it expected a signal.
    FAIL() << "did not crash";
}

TEST_F(CrashReporterTest, FatalSignalsLeaveAReportAndStillEndTheProcess)
{
    for (std::size_t i = 0; i < std::size(kCrashCases); ++i) {
        const CrashCase& c = kCrashCases[i];
        // Removes the previous case's report, because singleReport expects exactly one folder.
        fs::remove_all(m_root / "crashes");
        ASSERT_EQ(crashInChild(i), c.signal) << c.name << " (case " << i << ")";
        const fs::path report = singleReport();
        const std::string text = readFile(report / "report.txt");
        EXPECT_NE(text.find("Application: Vandrel\nVersion: 0.3.1.397\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Signal: " + std::to_string(c.signal) + " (" + c.name + ")"),
                  std::string::npos) << text;
        EXPECT_NE(text.find("Backtrace:\n"), std::string::npos);
        // The folder is named crash-<seconds>-<pid>; the main thread's id is the pid.
        const std::string folderName = report.filename().string();
        // Takes what follows the last dash: "crash-1700000000-4242" gives "4242".
        const std::string pid = folderName.substr(folderName.rfind('-') + 1);
        // Compares two truths, so it checks both ways: the line with the pid must be there for a
        // main thread crash and must be absent for a crash on another thread.
        EXPECT_EQ(text.find("Thread: " + pid + "\n") != std::string::npos, c.mainThread) << i << "\n" << text;
        // The log is copied; the missing attachment is named as such; only the newest save
        // (not a newer file of another kind, not a folder) is listed.
        EXPECT_EQ(readFile(report / "0-game.log"), readFile(m_root / "game.log"));
        EXPECT_NE(text.find("missing.log (not readable)"), std::string::npos);
        EXPECT_NE(text.find("Newest file: " + (m_root / "saves" / "newest.db").string()),
                  std::string::npos) << text;
        EXPECT_EQ(text.find("old.db"), std::string::npos);
    }
}

TEST_F(CrashReporterTest, OnlyOneReporterAtATimeAndHandlersAreRestored)
{
    {
        // The inner block sets the lifetimes: the second reporter is built while the first is
        // alive, and both are gone before the signal handler is looked at.
        CrashReporter first({(m_root / "crashes").string(), "db", "app", "1"});
        CrashReporter second({(m_root / "other").string(), "db", "app", "1"});
        EXPECT_TRUE(first.isInstalled());
        EXPECT_FALSE(second.isInstalled());
        EXPECT_FALSE(second.addAttachment((m_root / "game.log").string()));
        // A path of exactly kMaxPathLength characters is already refused, even by the installed
        // reporter.
        EXPECT_FALSE(first.addAttachment(std::string(CrashReporter::kMaxPathLength, 'a')));
    }
    // Passing no new action makes sigaction only report the current one.
    struct sigaction current = {};
    ::sigaction(SIGSEGV, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    // A new reporter can install again once the earlier one is gone.
    CrashReporter again({(m_root / "crashes").string(), "db", "app", "1"});
    EXPECT_TRUE(again.isInstalled());
}

// Runs only in the fresh process started below: it asks to be traced by its parent, the test.
TEST(CrashDebuggerCheck, TracedChildSeesItsTracer)
{
    if (!std::getenv("VORLIX_TRACED_CHILD")) GTEST_SKIP() << "runs only in the traced child";
    // This request makes the parent process the tracer, so no real debugger is needed.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) GTEST_SKIP() << "tracing not permitted here";
    EXPECT_TRUE(platform::crash::isDebuggerAttached());
}

TEST(CrashDebuggerCheck, SeesATracer)
{
    // Holds only while the test program itself is not being run under a debugger.
    EXPECT_FALSE(platform::crash::isDebuggerAttached());
    const testsupport::FreshProcessRun run = testsupport::runInFreshProcess(
        {"CrashDebuggerCheck.TracedChildSeesItsTracer", {{"VORLIX_TRACED_CHILD", "1"}}});
    ASSERT_TRUE(run.started);
    // A skip in the child becomes a skip here; otherwise a system that forbids tracing would count
    // as a failure.
    if (run.skipped == 1 && run.output.find("tracing not permitted here") != std::string::npos)
        GTEST_SKIP() << "tracing not permitted here";
    EXPECT_TRUE(run.passedExactly(1)) << run.output;
}
