// What the game program holds resident while it plays, read from /proc as a player's system
// shows it: the main menu, a new hosted world, a world with one body of 10,000 blocks and one with
// 8,000 one-block bodies resting on the ground. Each runs the real program, drawing off screen,
// in a scratch home of its own; the saves are written first by the tests program's save writers.
// A figure is read once the world has loaded and its resident size has stopped growing.
//
//   bench_memory [menu|empty|blocks|bodies ...]      (default: all four)
//   bench_memory bodies=<count>                      (that many one-block bodies)
//   bench_memory game=<program> ...                  (another build of the game program)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Timing.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr double kLoadDeadlineSeconds = 600;
// The size counts as settled once it grew by less than this over the window: the terrain around
// the player goes on streaming in for a while after the load.
constexpr long kSettledKb = 2048;
constexpr int kSettleWindowSeconds = 30;
constexpr int kSettleLimitSeconds = 240;

fs::path g_gameProgram = VORLIX_GAME_PROGRAM;

struct Resident {
    long totalKb = 0;
    long anonymousKb = 0;
};

Resident residentOf(pid_t pid)
{
    Resident resident;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) resident.totalKb = std::atol(line.c_str() + 6);
        if (line.rfind("RssAnon:", 0) == 0) resident.anonymousKb = std::atol(line.c_str() + 8);
    }
    return resident;
}

int freeUdpPort()
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof(address);
    int port = 0;
    if (socket >= 0 && bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (socket >= 0) close(socket);
    return port;
}

// Runs a program with the variables added to the environment; its output goes to the file.
pid_t start(const fs::path& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const fs::path& folder, const fs::path& output)
{
    // The child's freopen would write out what this process has not yet.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

bool writeSave(const fs::path& save, const std::string& writer, int bodies, const fs::path& scratch)
{
    const pid_t pid = start(VORLIX_TESTS_PROGRAM,
                            {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_MemorySave." + writer},
                            {"VORLIX_MEMORY_SAVE_PATH=" + save.string(), "VORLIX_MEMORY_SAVE_BODIES=" + std::to_string(bodies),
                             "HOME=" + scratch.string()},
                            scratch, scratch / "writer.txt");
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(save)) return true;
    std::fprintf(stderr, "the save writer %s failed; see %s\n", writer.c_str(), (scratch / "writer.txt").c_str());
    return false;
}

// The game's log of this run: the newest one written since it started.
fs::path newestLog(const fs::path& logs, fs::file_time_type since)
{
    fs::path newest;
    fs::file_time_type newestTime = since;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(logs, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("game-", 0) != 0) continue;
        const auto time = entry.last_write_time(error);
        if (!error && time >= newestTime) {
            newestTime = time;
            newest = entry.path();
        }
    }
    return newest;
}

bool logHolds(const fs::path& log, const std::string& text)
{
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The game's resident size once it has loaded the save (none: the main menu; "RANDOM": a new
// world) and stopped growing; zero when it did not load.
Resident measureGame(const std::string& save, const fs::path& scratch)
{
    const fs::path program = g_gameProgram;
    const fs::path logs = program.parent_path() / ".." / "Logs";
    fs::create_directories(logs);
    fs::create_directories(scratch / "home" / ".local" / "share");
    const auto started = fs::file_time_type::clock::now();
    std::vector<std::string> arguments{"-w", "-raknet", "-port", std::to_string(freeUdpPort())};
    if (!save.empty()) arguments.insert(arguments.end(), {"-open", save});
    const pid_t pid = start(program, arguments,
                            {"SDL_VIDEODRIVER=offscreen", "HOME=" + (scratch / "home").string(),
                             "XDG_DATA_HOME=" + (scratch / "home" / ".local" / "share").string(),
                             "XDG_CACHE_HOME=" + (scratch / "cache").string(), "VORLIX_P2P_FOLDER=" + (scratch / "p2p").string(),
                             "VORLIX_USER_ID=" + std::to_string(7100000 + getpid() % 100000)},
                            program.parent_path(), scratch / "game.txt");
    const auto begin = Clock::now();
    bool loaded = false;
    while (!loaded && bench::millisecondsSince(begin) < kLoadDeadlineSeconds * 1000) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const fs::path log = newestLog(logs, started);
        loaded = !log.empty() && logHolds(log, "Load finished");
    }
    if (!loaded) {
        std::fprintf(stderr, "the game did not finish loading %s; see %s and its log in %s\n", save.c_str(),
                     (scratch / "game.txt").c_str(), logs.c_str());
        stop(pid);
        return {};
    }
    std::vector<Resident> samples;
    for (int second = 0; second < kSettleLimitSeconds; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        samples.push_back(residentOf(pid));
        if (samples.size() > kSettleWindowSeconds &&
            samples.back().totalKb - samples[samples.size() - 1 - kSettleWindowSeconds].totalKb < kSettledKb)
            break;
    }
    stop(pid);
    return samples.back();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> cases;
    int bodies = 8000;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("game=", 0) == 0) {
            g_gameProgram = fs::absolute(argument.substr(5));
        } else if (argument.rfind("bodies=", 0) == 0) {
            bodies = std::atoi(argument.c_str() + 7);
            cases.push_back("bodies");
        } else {
            cases.push_back(argument);
        }
    }
    if (cases.empty()) cases = {"menu", "empty", "blocks", "bodies"};
    if (bodies <= 0) {
        std::fprintf(stderr, "bodies=<count> needs a count above 0\n");
        return 2;
    }
    char pattern[] = "/tmp/bench_memory.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path scratch = pattern;

    std::printf("%-34s %12s %12s\n", "game in play", "resident MB", "anonymous MB");
    long emptyKb = 0;
    bool failed = false;
    for (const std::string& name : cases) {
        const fs::path folder = scratch / name;
        fs::create_directories(folder);
        std::string save, label;
        if (name == "menu") {
            label = "main menu";
        } else if (name == "empty") {
            save = "RANDOM";
            label = "new hosted world";
        } else if (name == "blocks" || name == "bodies") {
            save = (folder / "world.db").string();
            if (!writeSave(save, name == "blocks" ? "WritesBlocks" : "WritesBodies", bodies, folder)) {
                failed = true;
                continue;
            }
            label = name == "blocks" ? "one body of 10,000 blocks" : std::to_string(bodies) + " one-block bodies";
        } else {
            std::fprintf(stderr, "unknown case %s (menu, empty, blocks, bodies)\n", name.c_str());
            return 2;
        }
        const Resident resident = measureGame(save, folder);
        if (resident.totalKb == 0) {
            failed = true;
            continue;
        }
        std::printf("%-34s %12.1f %12.1f", label.c_str(), resident.totalKb / 1024.0, resident.anonymousKb / 1024.0);
        if (name == "empty") emptyKb = resident.totalKb;
        if (emptyKb > 0 && name == "blocks") std::printf("   %.2f KB a block", (resident.totalKb - emptyKb) / 10000.0);
        if (emptyKb > 0 && name == "bodies") std::printf("   %.2f KB a body", double(resident.totalKb - emptyKb) / bodies);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::error_code error;
    if (!failed) fs::remove_all(scratch, error);
    else std::fprintf(stderr, "kept %s\n", scratch.c_str());
    return failed ? 1 : 0;
}
