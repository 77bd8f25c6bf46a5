#pragma once
// Runs some of this binary's tests again in a fresh process. The test process may already run
// threads (worker pools of earlier tests), and a forked copy of a threaded process may only make
// plain system calls until it execs: no allocation, no setenv, no stdio. So everything the child
// needs (arguments, environment, processor set, output file) is built before the fork, and the
// child only narrows its processors, redirects its output and execs. The result holds gtest's
// own counts, so a test can tell a child that passed from one that ran nothing.
//
// The multi-process session tests share the rest of a child's life as well: the values the
// parent hands over in the environment, files written whole for the parent to read, and a joined
// client's walk through the join handshake into play.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "VorlixCommon/Framework/Exceptions.h"

extern char** environ;

namespace testsupport {

struct FreshProcessRun {
    bool started = false;
    bool hung = false;          // killed after the time limit: most likely a deadlock
    int exitCode = -1;          // when it exited
    int signal = 0;             // when a signal ended it
    // gtest's summary lines; -1 when the line is missing (the child ended before its summary).
    int ran = -1;
    int passed = -1;
    int skipped = 0;
    int failed = 0;
    std::string output;         // stdout and stderr together

    // Exited with 0 after running exactly `expected` tests, all of them passed.
    bool passedExactly(int expected) const
    {
        return started && !hung && signal == 0 && exitCode == 0 && ran == expected && passed == expected &&
               skipped == 0 && failed == 0;
    }
};

struct FreshProcessOptions {
    std::string filter;                                       // --gtest_filter value
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    int cores = 0;                                            // > 0: run on that many processors only
    std::chrono::seconds timeLimit{120};
};

// Tests registered in the named suites of this binary, filtered or not: what a child running
// "Suite.*" for each of them must report.
inline int testsInSuites(const std::vector<std::string>& suites)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    int count = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (const std::string& name : suites) count += name == suite.name() ? suite.total_test_count() : 0;
    }
    return count;
}

// "A.*:B.*" for the named suites.
inline std::string suitesFilter(const std::vector<std::string>& suites)
{
    std::string filter;
    for (const std::string& name : suites) filter += (filter.empty() ? "" : ":") + name + ".*";
    return filter;
}

inline int countInSummary(const std::string& output, const char* pattern, int missing)
{
    std::smatch match;
    return std::regex_search(output, match, std::regex(pattern)) ? std::stoi(match[1]) : missing;
}

// A child started and not yet waited for; several may run at once.
struct FreshProcess {
    pid_t pid = -1;
    std::string outputPath;
    std::chrono::seconds timeLimit{120};
    std::chrono::steady_clock::time_point started;
};

inline FreshProcess startFreshProcess(const FreshProcessOptions& options)
{
    FreshProcess process;
    process.timeLimit = options.timeLimit;

    // All of it before the fork.
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return process;
    std::vector<std::string> arguments = {self, "--gtest_filter=" + options.filter};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : options.environment) replaced = replaced || text.rfind(name + "=", 0) == 0;
        if (!replaced) environment.push_back(text);
    }
    for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (options.cores > 0) {
        cpu_set_t current;
        if (::sched_getaffinity(0, sizeof(current), &current) != 0) return process;
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < options.cores; ++cpu) {
            if (!CPU_ISSET(cpu, &current)) continue;
            CPU_SET(cpu, &processors);
            ++taken;
        }
    }

    std::string outputPath = ::testing::TempDir() + "vorlix-child-XXXXXX";
    const int output = ::mkstemp(outputPath.data());
    if (output < 0) return process;

    const pid_t child = ::fork();
    if (child == 0) {
        if (options.cores > 0 && ::sched_setaffinity(0, sizeof(processors), &processors) != 0) ::_exit(120);
        if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0) ::_exit(121);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(122);
    }
    ::close(output);
    if (child < 0) {
        ::unlink(outputPath.c_str());
        return process;
    }
    process.pid = child;
    process.outputPath = outputPath;
    process.started = std::chrono::steady_clock::now();
    return process;
}

// Waits for the child (killing it past its time limit) and reads what it reported.
inline FreshProcessRun finishFreshProcess(const FreshProcess& process)
{
    FreshProcessRun run;
    if (process.pid <= 0) return run;
    run.started = true;
    const pid_t child = process.pid;
    const std::string& outputPath = process.outputPath;

    // A child that does not end is killed after the limit, so a deadlock fails instead of hanging.
    int status = 0;
    pid_t ended = 0;
    const auto deadline = process.started + process.timeLimit;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        run.hung = true;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    } else if (WIFSTOPPED(status)) {
        // Only a child that asked to be traced stops here, for a signal: it is not left behind.
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);

    std::ifstream in(outputPath, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::unlink(outputPath.c_str());
    run.ran = countInSummary(run.output, R"(\[==========\] (\d+) tests? from \d+ test suites? ran)", -1);
    run.passed = countInSummary(run.output, R"(\[  PASSED  \] (\d+) tests?\.)", -1);
    run.skipped = countInSummary(run.output, R"(\[  SKIPPED \] (\d+) tests?, listed below)", 0);
    run.failed = countInSummary(run.output, R"(\[  FAILED  \] (\d+) tests?, listed below)", 0);
    return run;
}

inline FreshProcessRun runInFreshProcess(const FreshProcessOptions& options)
{
    return finishFreshProcess(startFreshProcess(options));
}

// ---- A child's side -------------------------------------------------------------------------------

// The value the parent set, or "" (the test then runs in the parent and skips).
inline std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The whole file, or "" while it does not exist.
inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines of text, each ended by a newline: how a test prints what a process reported.
inline std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The lines of a text, without their newlines.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Written beside the path and renamed over it, so a reader in the other process sees the old
// text or the new one, never half of it.
inline void writeFileWhole(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".part";
    std::ofstream(temporary) << text;
    std::filesystem::rename(temporary, path);
}

// What a joined child reports: whether it reached play, and how it ended. The line
// "CHILD-RESULT <ending>" goes to its output for the parent.
struct JoinedChildEnding {
    bool played = false;
    std::string ending = "gave up";
};

// Connects to the parent's server on 127.0.0.1 and runs `rounds` rounds, `pause` apart: the
// connection's packets, then the handshake step its state asks for, and `play()` once per round
// while playing. Ends when the server goes away (the parent's shutdown is the normal ending) or
// the rounds run out; the connection is shut down either way.
template <typename Connection, typename Play>
JoinedChildEnding runJoinedChild(Connection& connection, const std::string& port, int rounds,
                                 std::chrono::milliseconds pause, Play&& play)
{
    JoinedChildEnding result;
    if (!connection.connectToAddress("127.0.0.1", port)) {
        result.ending = "could not connect";
        rounds = 0;
    }
    try {
        for (int round = 0; round < rounds; ++round) {
            connection.receivePackets(false);
            const auto state = connection.getConnectionState();
            if (state == Connection::ConnectionState_GameInfoReceived) {
                if (!connection.sendChecksums()) {
                    result.ending = "checksums not sent";
                    break;
                }
            } else if (state == Connection::ConnectionState_ReadyToJoin) {
                connection.sendJoinRequest();
            } else if (state == Connection::ConnectionState_Disconnected) {
                result.ending = "disconnected: " + connection.disconnectReason();
                break;
            } else if (state == Connection::ConnectionState_Playing) {
                result.played = true;
                play();
            }
            std::this_thread::sleep_for(pause);
        }
    } catch (const ConnectionLostException&) {
        result.ending = "connection lost";
    } catch (const std::exception& e) {
        result.ending = std::string("exception: ") + e.what();
    }
    connection.shutdown();
    std::printf("CHILD-RESULT %s\n", result.ending.c_str());
    return result;
}

// The parent's view of a joined child once the session has shut down: it ran its one test,
// passed, and saw the server go.
inline ::testing::AssertionResult joinedChildLeftCleanly(const FreshProcessRun& run)
{
    if (run.passedExactly(1) && run.output.find("CHILD-RESULT disconnected") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << run.output;
}

}  // namespace testsupport
