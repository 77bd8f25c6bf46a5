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
#include <unistd.h>

#include <fstream>
#include <random>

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

// Starts the child and SIGKILLs it after the delay. Everything the child needs is built before
// the fork.
void runAndKill(const std::vector<std::pair<std::string, std::string>>& environment, std::chrono::milliseconds delay)
{
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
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
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(122);
    }
    ::close(devNull);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(SaveKill, EveryKillLeavesAWholeFileWithEverythingCommitted)
{
    TempFolder temp;
    const std::string path = temp / "World.db";
    const std::string progress = temp / "progress.txt";
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"VORLIX_SAVE_KILL_PATH", path}, {"VORLIX_SAVE_KILL_PROGRESS", progress}, {"VORLIX_SAVE_KILL_ROUNDS", "0"}};
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delays(40, 700);
    int lastSeen = 0;
    for (int point = 0; point < 24; ++point) {
        const int delay = delays(random);
        runAndKill(environment, std::chrono::milliseconds(delay));
        if (!std::filesystem::exists(path)) continue;
        const std::string where = "kill " + std::to_string(point) + " after " + std::to_string(delay) + " ms, seed " +
                                  std::to_string(seed);
        EXPECT_EQ(rawQuery(path, "PRAGMA integrity_check", true), std::vector<std::string>{"ok"}) << where;
        const int committed = lastCommitted(progress);
        EXPECT_GE(committed, lastSeen) << where;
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
