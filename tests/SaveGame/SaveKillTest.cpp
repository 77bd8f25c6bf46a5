// A process killed at any moment while it saves leaves a file that opens, passes SQLite's
// integrity check and holds everything it had committed.
#include "SaveGame/FakeSaveObjects.h"
#include "SaveGame/SaveTestSupport.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <thread>

namespace {

using namespace savetest;

constexpr int kBodiesKept = 5;
constexpr std::int32_t kShapeIdBase = 100000;

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int lastCommitted(const std::string& progressPath)
{
    std::ifstream in(progressPath);
    int last = 0;
    for (int value = 0; in >> value;) last = value;
    return last;
}

// Save rounds as fast as they go: round k adds body k with a child shape, and removes the body
// that fell out of the last kBodiesKept. After each commit the round number is appended to the
// progress file and flushed to the disk, so the parent knows what the file must hold.
// Disabled: it runs only as the child of the tests below.
TEST(DISABLED_SaveKillChild, SavesUntilStopped)
{
    const std::string path = environmentValue("VORLIX_SAVE_KILL_PATH");
    const std::string progress = environmentValue("VORLIX_SAVE_KILL_PROGRESS");
    const int rounds = std::atoi(environmentValue("VORLIX_SAVE_KILL_ROUNDS").c_str());
    ASSERT_FALSE(path.empty());
    UniqueIdProvider ids;
    FakeFeed feed;
    FakeAccess access;
    DatabaseManager manager;
    manager.setChangeFeed(&feed);
    manager.setObjectAccess(&access);
    manager.createDatabase();
    manager.openSaveFile(path);
    std::mt19937 random(1234);
    const int first = lastCommitted(progress) + 1;
    for (int k = first; rounds == 0 || k < first + rounds; ++k) {
        auto added = body(k, float(k), float(k + 1), k);
        added->m_creation.resize(512 + random() % 4096, std::uint8_t(k));
        feed.add(NetObjUpdateKind::Create, added);
        feed.add(NetObjUpdateKind::Create, shapeOf(kShapeIdBase + k, k));
        if (k > kBodiesKept) feed.add(NetObjUpdateKind::Destroy, body(k - kBodiesKept, 0, 0));
        manager.saveAll(static_cast<std::uint32_t>(k), true);
        manager.waitForTask();
        ASSERT_FALSE(manager.hasFailedWork());
        const int file = ::open(progress.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        const std::string line = std::to_string(k) + "\n";
        ASSERT_EQ(::write(file, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        ::fsync(file);
        ::close(file);
    }
}

// A child saving rounds, started with everything it needs built before the fork.
class SavingChild {
public:
    explicit SavingChild(const std::vector<std::pair<std::string, std::string>>& environment)
    {
        char self[4096] = {};
        EXPECT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
        std::vector<std::string> arguments = {self, "--gtest_filter=DISABLED_SaveKillChild.*",
                                              "--gtest_also_run_disabled_tests"};
        std::vector<std::string> entries;
        for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (auto& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int devNull = ::open("/dev/null", O_WRONLY);
        m_started = std::chrono::steady_clock::now();
        m_child = ::fork();
        if (m_child == 0) {
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(122);
        }
        ::close(devNull);
        EXPECT_GT(m_child, 0);
    }
    ~SavingChild() { kill(); }

    std::chrono::steady_clock::time_point started() const { return m_started; }

    // Waits until the progress file holds `round` or a later one; false when the child ended or
    // the time ran out first.
    bool waitForRound(const std::string& progress, int round, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (lastCommitted(progress) < round) {
            if (m_child <= 0 || std::chrono::steady_clock::now() > until) return false;
            if (::waitpid(m_child, nullptr, WNOHANG) != 0) {
                m_child = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void killAt(std::chrono::steady_clock::time_point when)
    {
        std::this_thread::sleep_until(when);
        kill();
    }

private:
    void kill()
    {
        if (m_child <= 0) return;
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
    }

    pid_t m_child = -1;
    std::chrono::steady_clock::time_point m_started;
};

// The kills follow the child, not the clock: half of them land anywhere from its start to a
// little past its first commit (as long as the last child measured took to get there: opening
// the file, the first round, the commit), half anywhere in the kRoundsAfter rounds after its
// second commit (a round as long as its first two commits measured apart), so the file grows by
// some thousands of rounds over the kills. A slow machine or the thread sanitizer moves the kill
// points with the child, and every child killed mid-rounds has committed.
constexpr double kRoundsAfter = 300;

TEST(SaveKill, EveryKillLeavesAWholeFileWithEverythingCommitted)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;
    TempFolder temp;
    const std::string path = temp / "World.db";
    const std::string progress = temp / "progress.txt";
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"VORLIX_SAVE_KILL_PATH", path}, {"VORLIX_SAVE_KILL_PROGRESS", progress}, {"VORLIX_SAVE_KILL_ROUNDS", "0"}};
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    int lastSeen = 0;
    Clock::duration toFirstCommit{};
    for (int point = 0; point < 24; ++point) {
        const bool midRounds = point % 2 == 0;
        const int before = lastCommitted(progress);
        std::string where = "kill " + std::to_string(point) + ", seed " + std::to_string(seed);
        {
            SavingChild child(environment);
            if (midRounds) {
                ASSERT_TRUE(child.waitForRound(progress, before + 1)) << "no first commit, " << where;
                const auto first = Clock::now();
                toFirstCommit = first - child.started();
                ASSERT_TRUE(child.waitForRound(progress, before + 2)) << "no second commit, " << where;
                const auto second = Clock::now();
                const auto delay = std::chrono::duration_cast<Ms>(kRoundsAfter * fraction(random) * (second - first));
                where += ", " + std::to_string(delay.count()) + " ms after its second commit";
                child.killAt(second + delay);
            } else {
                const auto delay = std::chrono::duration_cast<Ms>(1.2 * fraction(random) * toFirstCommit);
                where += ", " + std::to_string(delay.count()) + " ms after its start";
                child.killAt(child.started() + delay);
            }
        }
        if (!std::filesystem::exists(path)) continue;
        EXPECT_EQ(rawQuery(path, "PRAGMA integrity_check", true), std::vector<std::string>{"ok"}) << where;
        const int committed = lastCommitted(progress);
        EXPECT_GE(committed, midRounds ? before + 2 : lastSeen) << where;
        lastSeen = committed;
        if (committed == 0) continue;
        // Every committed round's shape, and the bodies the last committed round kept.
        EXPECT_EQ(rawQuery(path, "SELECT COUNT(*) FROM ChildShape WHERE id > " + std::to_string(kShapeIdBase) +
                                     " AND id <= " + std::to_string(kShapeIdBase + committed)),
                  std::vector<std::string>{std::to_string(committed)}) << where;
        const int firstKept = std::max(1, committed - kBodiesKept + 2);
        EXPECT_EQ(rawQuery(path, "SELECT COUNT(*) FROM RigidBody WHERE id >= " + std::to_string(firstKept) +
                                     " AND id <= " + std::to_string(committed)),
                  std::vector<std::string>{std::to_string(committed - firstKept + 1)}) << where;
        EXPECT_EQ(rawQuery(path, "SELECT COUNT(*) FROM RigidBody WHERE id <= " + std::to_string(committed - kBodiesKept)),
                  std::vector<std::string>{"0"}) << where;
        EXPECT_EQ(rawQuery(path, "SELECT COUNT(*) FROM RigidBodyBounds"), rawQuery(path, "SELECT COUNT(*) FROM RigidBody"))
            << where;
    }
    EXPECT_GT(lastSeen, 0) << "no child ever committed a save";

    // An uninterrupted child still saves on top of what the killed ones left, and ran its test.
    const auto run = testsupport::runInFreshProcess({"DISABLED_SaveKillChild.*",
        {{"VORLIX_SAVE_KILL_PATH", path}, {"VORLIX_SAVE_KILL_PROGRESS", progress}, {"VORLIX_SAVE_KILL_ROUNDS", "3"},
         {"GTEST_ALSO_RUN_DISABLED_TESTS", "1"}}});
    EXPECT_TRUE(run.passedExactly(1)) << run.output;
    EXPECT_EQ(lastCommitted(progress), lastSeen + 3);
}

}  // namespace
