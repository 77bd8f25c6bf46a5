// A host and a client in two processes over each transport on 127.0.0.1: the client joins or is
// refused, and a side killed with SIGKILL is noticed by the other. The other process is this test
// program started again with a filter that runs only one of the child tests below.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/StoreTransport.h"
#include "support/TestSupport.h"

namespace {

// Both processes are built from the same program, so the child knows the two ids without being
// told. A store client connects by the host's id alone, and that id also names the host's port
// file.
constexpr std::uint64_t kHostUser = 0x1100001000000001ull;
constexpr std::uint64_t kClientUser = 0x1100001000000002ull;
constexpr int kPollRounds = 3000;  // 5 ms apart: a bound, never an expectation

// An unset variable and an empty one read the same. The child tests rely on that to skip
// themselves in an ordinary run.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Two of the three folders have the same content for every caller, so two roots written with
// different terrainBytes differ in Terrain/Database alone. That is the folder the mismatch cases
// expect to be named.
void writeDataFolder(const std::string& root, const std::string& terrainBytes)
{
    // The first element spells out the pair type because the bare braces after it give the
    // compiler nothing to deduce one from.
    for (const auto& [folder, bytes] : {std::pair<std::string, std::string>{"Scripts", "print()"},
                                        {"Objects/Database", "{}"}, {"Terrain/Database", terrainBytes}}) {
        std::filesystem::create_directories(root + "/" + folder);
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before anything computes a checksum over it.
        std::ofstream(root + "/" + folder + "/data.bin") << bytes;
    }
}

// One poll of a client's join as the play state does it: empty while the join goes on, else
// how it ended.
std::string joinStep(NetworkClient& client)
{
    // The try covers the receive and the sends alike, so a refusal that arrives as an exception
    // becomes a result text like the other endings.
    try {
        client.receive(false);
        switch (client.getConnectionState()) {
        // The switch acts on the state the poll left behind and waits for nothing itself. A state
        // still unchanged at the next poll gets its answer sent again.
        case NetworkClient::ConnectionState_GameInfoReceived:
            if (!client.sendChecksums())
                return "checksums failed";
            break;
        case NetworkClient::ConnectionState_ChecksumsAccepted:
            // "Child" is the player name the host side looks for, both in the recorder's list and
            // in the log line "Player left: Child".
            client.sendCharacterData({"Child", "{}"});
            break;
        case NetworkClient::ConnectionState_Playing:
            return "playing";
        case NetworkClient::ConnectionState_Disconnected:
            // The fixed word in front keeps the result non-empty even without a reason; an empty
            // result would be taken for a join still going on.
            return "disconnected " + client.getDisconnectReason();
        default:
            break;
        }
        return "";
    } catch (const InvalidChecksumException& e) {
        // The message names the folder that differs, and the parent compares it word for word.
        return std::string("InvalidChecksumException ") + e.what();
    } catch (const ConnectionLostException& e) {
        return "ConnectionLostException";
    }
}

// Drives a client through the join; the last line says how it ended.
std::string driveClient(NetworkClient& client)
{
    // 3000 rounds with 5 ms of sleep make at least 15 s before the join is given up.
    for (int round = 0; round < kPollRounds; ++round) {
        const std::string result = joinStep(client);
        if (!result.empty())
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // No case expects this text, so a join that hangs shows up as a failed comparison and not as a
    // test that never ends.
    return "gave up";
}

TEST(NetworkJoinChild, Run)
{
    const std::string transport = env("VORLIX_NET_CHILD");
    // The variable is set just by the parent's command line. In a normal run of the whole program
    // this test skips itself.
    if (transport.empty())
        GTEST_SKIP() << "runs only as the joining process of the two-process tests";
    testsupport::RecordingConsole console;
    DirectoryManager directories;
    // computeChecksums and sendChecksums are given no folder, so $GAME_DATA has to be set before
    // the join starts.
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", env("VORLIX_NET_DATA")));
    std::string result;
    if (transport == "direct") {
        DirectNetworkClient client(env("VORLIX_NET_SECRET"));
        client.initialize(false);
        ASSERT_TRUE(client.connect("127.0.0.1", env("VORLIX_NET_PORT")));
        result = driveClient(client);
        client.disconnect();
        client.shutdown();
    } else {
        // The client is built on this link. Declared first, the link is destroyed last.
        platform::store::PeerLink link(kClientUser, env("VORLIX_P2P_FOLDER"));
        ASSERT_TRUE(link.open());
        StoreNetworkClient client(link);
        client.initialize(false);
        // The outcome of the connect is not looked at here; a refused join shows in what
        // driveClient returns.
        client.connect(kHostUser, env("VORLIX_NET_SECRET"));
        result = driveClient(client);
        client.disconnect();
    }
    // The ending is printed and not asserted: this test passes for a refusal too, and the parent
    // decides which ending was right.
    std::printf("CHILD-RESULT %s\n", result.c_str());
    // Output to a pipe is buffered in blocks, so the line is pushed out explicitly.
    std::fflush(stdout);
}

class JoinRecorder : public ServerRequestHandler {
public:
    void onPlayerJoined(std::uint64_t, const std::string& name, const std::string&) override { joined.push_back(name); }
    // A list and not a flag, so the test can compare it whole: a player reported twice or under
    // another name fails as well.
    std::vector<std::string> joined;
};

struct JoinCase {
    const char* name;
    const char* transport;
    // When true, the client reads the host's own folder; when false, it reads one whose terrain
    // file differs.
    bool sameData;
    // When false, the child is started with "wrong" in place of the host's secret.
    bool rightSecret;
    std::string expected;  // "<data>" stands for the client's data folder
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class TwoProcessJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(TwoProcessJoin, ClientJoinsOrIsRefused)
{
    const JoinCase& c = GetParam();
    testsupport::RecordingConsole console;
    testsupport::TempFolder temp;
    writeDataFolder(temp / "host", "terrain");
    writeDataFolder(temp / "client", c.sameData ? "terrain" : "other terrain");
    // Both folders are written in every case, but with equal data the child is pointed at the
    // host's one.
    const std::string clientData = c.sameData ? temp / "host" : temp / "client";

    DirectoryManager directories;
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", temp / "host"));
    SessionDescription description;
    description.saveVersion = 22;
    description.gameMode = 1;
    ASSERT_TRUE(description.computeChecksums());
    // One checksum for each folder written above. With fewer, a mismatch case could not show what
    // it is meant to show.
    ASSERT_EQ(description.checksums.size(), 3u);

    const std::string secret = "host-secret";
    // Declared before the server that uses it, so it is destroyed after it. It stays null for the
    // direct transport.
    std::unique_ptr<platform::store::PeerLink> link;
    std::unique_ptr<NetworkServer> server;
    // Stays "0" for the store transport, where the child finds the host by its user id and does
    // not read the port.
    std::string port = "0";
    if (std::string(c.transport) == "direct") {
        auto direct = std::make_unique<DirectNetworkServer>(secret);
        direct->initialize();
        // Port 0 lets the system pick a free one, so runs side by side do not collide. The port
        // really taken is read back on the next line and handed to the child.
        ASSERT_TRUE(direct->start(4, "0"));
        port = std::to_string(direct->getPort());
        server = std::move(direct);
    } else {
        link = std::make_unique<platform::store::PeerLink>(kHostUser, temp / "p2p");
        auto store = std::make_unique<StoreNetworkServer>(*link);
        store->initialize();
        store->setAccessMode(StoreNetworkServer::Access_Passphrase);
        store->setPassphrase(secret);
        ASSERT_TRUE(store->start(-1, "0"));
        server = std::move(store);
    }
    // The server gets the address of the description, which is declared earlier and so outlives
    // it.
    server->setSessionDescription(&description);
    JoinRecorder recorder;
    server->setRequestHandler(&recorder);

    // The settings stand before the program, so the shell sets them for the child alone; the
    // quotes keep folders with spaces whole. The path uses this process's number because
    // /proc/self would mean the shell when it starts the program. 2>&1 brings the child's error
    // output into the same pipe.
    const std::string command = "VORLIX_NET_CHILD=" + std::string(c.transport) + " VORLIX_NET_PORT=" + port +
                                " VORLIX_NET_DATA='" + clientData + "' VORLIX_P2P_FOLDER='" + (temp / "p2p") +
                                "' VORLIX_NET_SECRET=" + (c.rightSecret ? secret : "wrong") +
                                " /proc/" + std::to_string(::getpid()) + "/exe --gtest_filter=NetworkJoinChild.Run 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    // The pipe is made non-blocking because the loop below also serves the host. A read that
    // waited for the child would stop the server the child itself is waiting for.
    const int fd = ::fileno(child);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string output;
    char buffer[4096];
    bool finished = false;
    // Twice the child's own bound, about 30 s against 15 s, so a stuck child can still give up and
    // print its result before the parent stops serving.
    for (int round = 0; round < 2 * kPollRounds && !finished; ++round) {
        server->receive();
        // Empties the pipe between two polls of the server. A positive count means there may be
        // more, 0 means the child has closed its output and is done, and a negative one means
        // nothing to read for now.
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof(buffer));
            if (got > 0) {
                output.append(buffer, std::size_t(got));
                continue;
            }
            finished = got == 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waits for the child to end and returns its status by way of the shell.
    const int status = ::pclose(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The exit status alone is not enough: a run in which the filter matched nothing, or the child
    // skipped itself, also exits with 0 but reports 0 tests passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;

    std::string expected = c.expected;
    // 6 is the length of "<data>". With a client folder /tmp/a/client the expected text ends in
    // "/tmp/a/client/Terrain/Database (2)".
    if (auto at = expected.find("<data>"); at != std::string::npos)
        expected.replace(at, 6, clientData);
    // The newline makes the match end where the result ends, so a longer reason that merely starts
    // with the expected one does not count.
    EXPECT_NE(output.find("CHILD-RESULT " + expected + "\n"), std::string::npos) << output;
    // A refused client must not have been announced to the request handler at all.
    EXPECT_EQ(recorder.joined, c.expected == "playing" ? std::vector<std::string>{"Child"} : std::vector<std::string>{});
    // The host's secret must not turn up in this process's console output, whichever way the join
    // ended.
    EXPECT_FALSE(console.contains(secret));
    server->stop();
}

// A wrong secret ends differently on the two transports: the direct client is left disconnected
// with a reason, while the store client gets an exception. The last argument names each test after
// its case, as in DirectJoins.
INSTANTIATE_TEST_SUITE_P(
    Network, TwoProcessJoin,
    ::testing::Values(JoinCase{"DirectJoins", "direct", true, true, "playing"},
                      JoinCase{"DirectChecksumMismatch", "direct", false, true,
                               "InvalidChecksumException Invalid checksum for <data>/Terrain/Database (2)"},
                      JoinCase{"DirectWrongPassword", "direct", true, false, "disconnected CONNECTION_FAILED"},
                      JoinCase{"PeerToPeerJoins", "store", true, true, "playing"},
                      JoinCase{"PeerToPeerChecksumMismatch", "store", false, true,
                               "InvalidChecksumException Invalid checksum for <data>/Terrain/Database (2)"},
                      JoinCase{"PeerToPeerWrongPassphrase", "store", true, false, "ConnectionLostException"}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// A joined peer killed with SIGKILL says nothing on its way out. The other side must notice on
// its own: the host removes the player and logs the leave, a client ends its session and so goes
// back to the menu, either within the transport's time-out. The peer that dies is this test
// program started again with a filter that runs only the child test below.

constexpr std::uint32_t kDirectTimeoutMs = 3000;
// Shorter than the store link's time-out, so the peer-to-peer cases pass only if the death is
// noticed sooner than by that silence running out.
constexpr auto kDeathDeadline = std::chrono::seconds(90);  // the store link keeps its 120 s time-out

// Returns null if the server does not start. On success port holds what a client needs for
// connecting: the real port for direct, a plain "0" for store. The store branch fills link, which
// the caller must keep alive longer than the server, and ignores timeoutMs; the direct branch
// leaves link alone and ignores p2p.
std::unique_ptr<NetworkServer> startServer(const std::string& transport, std::unique_ptr<platform::store::PeerLink>& link,
                                           const std::string& p2p, const std::string& secret, std::string& port,
                                           std::uint32_t timeoutMs = kDirectTimeoutMs)
{
    if (transport == "direct") {
        auto direct = std::make_unique<DirectNetworkServer>(secret);
        direct->setPeerTimeoutMs(timeoutMs);
        direct->initialize();
        if (!direct->start(4, "0"))
            return nullptr;
        port = std::to_string(direct->getPort());
        return direct;
    }
    link = std::make_unique<platform::store::PeerLink>(kHostUser, p2p);
    auto store = std::make_unique<StoreNetworkServer>(*link);
    store->initialize();
    store->setAccessMode(StoreNetworkServer::Access_Passphrase);
    store->setPassphrase(secret);
    if (!store->start(-1, "0"))
        return nullptr;
    port = "0";
    return store;
}

// Null means the direct connect or the opening of the link failed. A store client is returned
// whatever its connect led to, so its failure shows only on later polls. Link has to outlive the
// returned client, as with startServer.
std::unique_ptr<NetworkClient> connectClient(const std::string& transport, std::unique_ptr<platform::store::PeerLink>& link,
                                             const std::string& p2p, const std::string& secret, const std::string& port,
                                             std::uint32_t timeoutMs = kDirectTimeoutMs)
{
    if (transport == "direct") {
        auto client = std::make_unique<DirectNetworkClient>(secret);
        client->setPeerTimeoutMs(timeoutMs);
        client->initialize(false);
        if (!client->connect("127.0.0.1", port))
            return nullptr;
        return client;
    }
    link = std::make_unique<platform::store::PeerLink>(kClientUser, p2p);
    if (!link->open())
        return nullptr;
    auto client = std::make_unique<StoreNetworkClient>(*link);
    client->initialize(false);
    client->connect(kHostUser, secret);
    return client;
}

// Joins, then plays until the session ends; the last line says how it ended.
std::string joinAndPlay(NetworkClient& client)
{
    const std::string joined = driveClient(client);
    // A join that failed is reported as it ended, without the playing marker the parent waits for.
    if (joined != "playing")
        return joined;
    // The parent kills this process once it sees the marker, so it is printed only after the join
    // is complete and flushed at once.
    std::printf("CHILD-PLAYING\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + kDeathDeadline;
    while (std::chrono::steady_clock::now() < end &&
           client.getConnectionState() != NetworkClient::ConnectionState_Disconnected) {
        client.receive(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "disconnected " + client.getDisconnectReason();
}

TEST(NetworkDeathChild, Run)
{
    // Selects what the process plays until it is killed: "both", "client", or, for any other text,
    // a host.
    const std::string role = env("VORLIX_NET_DEATH_ROLE");
    if (role.empty())
        GTEST_SKIP() << "runs only as the peer that is killed in the two-process tests";
    testsupport::RecordingConsole console;
    DirectoryManager directories;
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", env("VORLIX_NET_DATA")));
    const std::string transport = env("VORLIX_NET_CHILD");
    std::unique_ptr<platform::store::PeerLink> link;
    if (role == "both") {
        // A host of its own and a client of the other process's host, serving both until it
        // is killed.
        SessionDescription description;
        description.saveVersion = 22;
        description.gameMode = 1;
        ASSERT_TRUE(description.computeChecksums());
        std::string port;
        // Link stays null here, as both sides are direct. The transport's own time-out is passed
        // in place of the short 3000 ms default.
        auto server = startServer("direct", link, "", env("VORLIX_NET_SECRET"), port, kDirectPeerTimeoutMs);
        ASSERT_NE(server, nullptr);
        server->setSessionDescription(&description);
        // Told before this process starts its own join, so the other process can begin connecting
        // to this host meanwhile.
        std::printf("CHILD-HOST-PORT %s\n", port.c_str());
        std::fflush(stdout);
        auto client = connectClient("direct", link, "", env("VORLIX_NET_SECRET"), env("VORLIX_NET_PORT"), kDirectPeerTimeoutMs);
        ASSERT_NE(client, nullptr);
        std::string joined;
        // 180 s, as the parent may spend up to 90 s waiting for the port and another 90 s for the
        // two joins before it kills this process.
        const auto end = std::chrono::steady_clock::now() + 2 * kDeathDeadline;
        while (std::chrono::steady_clock::now() < end) {
            server->receive();
            // The join goes one step per round and not through driveClient, which would leave the
            // server unserved until it ended. Once joined holds a result, it is printed a single
            // time and the client is merely kept polled.
            if (joined.empty()) {
                joined = joinStep(*client);
                if (!joined.empty()) {
                    std::printf("CHILD-RESULT %s\n", joined.c_str());
                    std::fflush(stdout);
                }
            } else {
                client->receive(false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return;
    }
    if (role == "client") {
        auto client = connectClient(transport, link, env("VORLIX_P2P_FOLDER"), env("VORLIX_NET_SECRET"), env("VORLIX_NET_PORT"));
        ASSERT_NE(client, nullptr);
        std::printf("CHILD-RESULT %s\n", joinAndPlay(*client).c_str());
        return;
    }
    SessionDescription description;
    description.saveVersion = 22;
    description.gameMode = 1;
    ASSERT_TRUE(description.computeChecksums());
    std::string port;
    auto server = startServer(transport, link, env("VORLIX_P2P_FOLDER"), env("VORLIX_NET_SECRET"), port);
    ASSERT_NE(server, nullptr);
    server->setSessionDescription(&description);
    // Printed only after the description is set, so a client that reacts to this line meets a host
    // that has its session ready.
    std::printf("CHILD-HOST-PORT %s\n", port.c_str());
    std::fflush(stdout);
    // Serves until it is killed (or, at the latest, the deadline).
    const auto end = std::chrono::steady_clock::now() + kDeathDeadline;
    while (std::chrono::steady_clock::now() < end) {
        server->receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// This program started again as the child test, its output read through a pipe.
class ChildProcess {
public:
    // Starts the child with the given "NAME=value" settings on top of this process's environment.
    // A failure is not thrown but shows in started().
    explicit ChildProcess(const std::vector<std::string>& settings)
    {
        // The settings come before the inherited variables because getenv takes the first entry of
        // a name it meets.
        std::vector<std::string> environment = settings;
        for (char** e = environ; *e != nullptr; ++e)
            environment.emplace_back(*e);
        // These pointers reach into the strings of environment, which must not change or grow from
        // here until the exec.
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // Path, arguments and environment are all built before the fork. Between fork and exec the
        // child should not allocate, as another thread could have held the allocator's lock at the
        // fork.
        std::string exe = "/proc/" + std::to_string(::getpid()) + "/exe";
        std::string filter = "--gtest_filter=NetworkDeathChild.Run";
        char* argv[] = {exe.data(), filter.data(), nullptr};
        int pipeFds[2];
        // m_pid is still -1 here, so started() says false; a failed fork leaves the same value.
        if (::pipe(pipeFds) != 0)
            return;
        m_pid = ::fork();
        // Sends both output streams into the pipe and becomes the new program. If the exec fails,
        // _exit ends the copy at once, without flushing buffers or running exit handlers inherited
        // from the parent.
        if (m_pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::dup2(pipeFds[1], 2);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // The parent keeps just the reading end, set non-blocking so that output() can be called
        // between two polls of a server or client.
        m_out = pipeFds[0];
        ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
    }
    // A test left early by a failed ASSERT still takes its child down with it.
    ~ChildProcess()
    {
        kill();
        if (m_out >= 0)
            ::close(m_out);
    }
    // Tells only that the fork worked. A program that could not be started shows by its missing
    // output.
    bool started() const { return m_pid > 0; }
    // What the child wrote so far.
    const std::string& output()
    {
        char buffer[4096];
        ssize_t got = 0;
        // Stops when the pipe is empty for now as well as when it is closed. What was read stays
        // in m_output, so each call gives the whole text from the start, and text still in the
        // pipe can be read after the kill.
        while (m_out >= 0 && (got = ::read(m_out, buffer, sizeof(buffer))) > 0)
            m_output.append(buffer, std::size_t(got));
        return m_output;
    }
    void kill()
    {
        // Makes a second call harmless, and keeps -1 away from the system call, where it would
        // signal every process this user may signal.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // The wait above has reaped the child, so its number may be given to another process and
        // must not be used again.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};

// Runs step, then asks done, with 5 ms between rounds. The condition is therefore first asked
// after one step, and the deadline is looked at only between rounds: a step that blocks can
// overrun it.
bool runUntil(const std::function<void()>& step, const std::function<bool()>& done,
              std::chrono::seconds deadline = kDeathDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class LeaveRecorder : public ServerRequestHandler {
public:
    void onPlayerJoined(std::uint64_t, const std::string& name, const std::string&) override { joined.push_back(name); }
    void onPlayerLeft(std::uint64_t) override { ++left; }
    std::vector<std::string> joined;
    // A count, because the test waits for exactly one leave.
    int left = 0;
};

struct DeathCase {
    const char* name;
    const char* transport;
    // The child takes the side that dies: true starts it as the host and makes this process the
    // client, false the other way round.
    bool hostDies;
};

void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }

class TwoProcessDeath : public ::testing::TestWithParam<DeathCase> {};

TEST_P(TwoProcessDeath, TheSurvivorNoticesAKilledPeer)
{
    const DeathCase& c = GetParam();
    testsupport::RecordingConsole console;
    testsupport::TempFolder temp;
    writeDataFolder(temp / "data", "terrain");
    DirectoryManager directories;
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", temp / "data"));
    const std::string p2p = temp / "p2p";
    const std::string secret = "host-secret";
    // Shared by both directions. The role is added below, and the port only for a client child,
    // since a host child picks its own.
    std::vector<std::string> settings = {"VORLIX_NET_CHILD=" + std::string(c.transport), "VORLIX_NET_DATA=" + (temp / "data"),
                                         "VORLIX_P2P_FOLDER=" + p2p, "VORLIX_NET_SECRET=" + secret};
    std::unique_ptr<platform::store::PeerLink> link;

    if (!c.hostDies) {
        SessionDescription description;
        description.saveVersion = 22;
        description.gameMode = 1;
        ASSERT_TRUE(description.computeChecksums());
        std::string port;
        auto server = startServer(c.transport, link, p2p, secret, port);
        ASSERT_NE(server, nullptr);
        server->setSessionDescription(&description);
        LeaveRecorder recorder;
        server->setRequestHandler(&recorder);
        settings.push_back("VORLIX_NET_DEATH_ROLE=client");
        settings.push_back("VORLIX_NET_PORT=" + port);
        ChildProcess child(settings);
        ASSERT_TRUE(child.started());
        // The server is polled while waiting because the child's join depends on its answers. The
        // wait is for the child's own word that it plays, so the kill hits an established session
        // and not a half-made one.
        ASSERT_TRUE(runUntil([&] { server->receive(); }, [&] { return child.output().find("CHILD-PLAYING") != std::string::npos; }))
            << "waited for the child to play; it wrote:\n" << child.output();
        child.kill();
        EXPECT_TRUE(runUntil([&] { server->receive(); }, [&] { return recorder.left == 1; }))
            << "waited for the host to let the killed client go; the log:\n" << console.dump();
        EXPECT_TRUE(console.contains("Player left: Child")) << console.dump();
        // The player must be gone from the server's own list too, not just reported to the
        // handler.
        EXPECT_TRUE(server->clients().empty());
        server->stop();
        return;
    }

    settings.push_back("VORLIX_NET_DEATH_ROLE=host");
    ChildProcess child(settings);
    ASSERT_TRUE(child.started());
    std::string port;
    // There is nothing to serve yet in this process, so the step is empty and only the child's
    // output is watched.
    ASSERT_TRUE(runUntil([] {}, [&] {
        const std::string& out = child.output();
        const auto at = out.find("CHILD-HOST-PORT ");
        // The line counts only with its newline, as a read may end in the middle of the number.
        const auto end = at == std::string::npos ? at : out.find('\n', at);
        if (end == std::string::npos)
            return false;
        // 16 is the length of "CHILD-HOST-PORT ". For "CHILD-HOST-PORT 4711" at the start of the
        // output, the newline is at 20 and the 4 characters from 16 on are the port.
        port = out.substr(at + 16, end - at - 16);
        return true;
    })) << "waited for the host to start; it wrote:\n" << child.output();
    auto client = connectClient(c.transport, link, p2p, secret, port);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(driveClient(*client), "playing") << child.output();
    child.kill();
    // Polling is what lets the client notice. Only the state is checked, as the reason may differ
    // between the transports.
    EXPECT_TRUE(runUntil([&] { client->receive(false); }, [&] {
        return client->getConnectionState() == NetworkClient::ConnectionState_Disconnected;
    })) << "waited for the client to leave the killed host's session";
}

INSTANTIATE_TEST_SUITE_P(Network, TwoProcessDeath,
                         ::testing::Values(DeathCase{"DirectClientKilled", "direct", false},
                                           DeathCase{"DirectHostKilled", "direct", true},
                                           DeathCase{"PeerToPeerClientKilled", "store", false},
                                           DeathCase{"PeerToPeerHostKilled", "store", true}),
                         [](const auto& info) { return info.param.name; });

// A host killed with SIGKILL leaves its port file; a later join to its id fails at once.
TEST(TwoProcessDeathPortFile, AJoinToAKilledHostFailsAtOnce)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder temp;
    writeDataFolder(temp / "data", "terrain");
    const std::string p2p = temp / "p2p";
    ChildProcess child({"VORLIX_NET_CHILD=store", "VORLIX_NET_DATA=" + (temp / "data"), "VORLIX_P2P_FOLDER=" + p2p,
                        "VORLIX_NET_SECRET=s", "VORLIX_NET_DEATH_ROLE=host"});
    ASSERT_TRUE(child.started());
    // The marker alone is enough, since a store client does not use the port. The child prints it
    // after its server has started.
    ASSERT_TRUE(runUntil([] {}, [&] { return child.output().find("CHILD-HOST-PORT") != std::string::npos; }))
        << child.output();
    child.kill();
    // Makes sure the join below meets a leftover file; without one the test would pass for a host
    // that had simply never been there.
    ASSERT_TRUE(std::filesystem::exists(p2p + "/" + std::to_string(kHostUser) + ".port"));
    std::unique_ptr<platform::store::PeerLink> link;
    auto client = connectClient("store", link, p2p, "s", "0");
    // Not null even though the host is dead: for the store transport connectClient fails only if
    // the client's own link cannot open.
    ASSERT_NE(client, nullptr);
    // One single call and no runUntil: the failure has to be there after it, which is what "at
    // once" means here.
    client->receive(true);
    EXPECT_EQ(client->getConnectionState(), NetworkClient::ConnectionState_Disconnected);
    EXPECT_EQ(client->getDisconnectReason(), "CONNECTION_FAILED");
}

// The direct transport at its own time-out, in one run for both sides: this process hosts a
// session the other process joins, and joins the session the other process hosts. Once the other
// process is killed, the host here lets its player go and the client here leaves its session,
// each within the time-out of a silent connection plus the poll's slack. Two minutes long, so it
// runs only with the slow tests (its ctest entry runs the disabled tests).
TEST(TwoProcessTimeOut, DISABLED_ADirectPeerKilledIsNoticedWithinTheTimeOutOnBothSides)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder temp;
    writeDataFolder(temp / "data", "terrain");
    DirectoryManager directories;
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", temp / "data"));
    const std::string secret = "host-secret";
    SessionDescription description;
    description.saveVersion = 22;
    description.gameMode = 1;
    ASSERT_TRUE(description.computeChecksums());
    // The helpers need a link to fill for the store transport. The direct one leaves it null, so
    // the same variable serves both calls.
    std::unique_ptr<platform::store::PeerLink> unused;
    std::string port;
    auto server = startServer("direct", unused, "", secret, port, kDirectPeerTimeoutMs);
    ASSERT_NE(server, nullptr);
    server->setSessionDescription(&description);
    LeaveRecorder recorder;
    server->setRequestHandler(&recorder);
    ChildProcess child({"VORLIX_NET_CHILD=direct", "VORLIX_NET_DATA=" + (temp / "data"), "VORLIX_NET_SECRET=" + secret,
                        "VORLIX_NET_DEATH_ROLE=both", "VORLIX_NET_PORT=" + port});
    ASSERT_TRUE(child.started());
    std::string childPort;
    // The server is served already during this wait, because the child starts its own join right
    // after printing its port.
    ASSERT_TRUE(runUntil([&] { server->receive(); }, [&] {
        const std::string& out = child.output();
        const auto at = out.find("CHILD-HOST-PORT ");
        const auto end = at == std::string::npos ? at : out.find('\n', at);
        if (end == std::string::npos)
            return false;
        childPort = out.substr(at + 16, end - at - 16);
        return true;
    })) << "waited for the other process's host; it wrote:\n" << child.output();
    auto client = connectClient("direct", unused, "", secret, childPort, kDirectPeerTimeoutMs);
    ASSERT_NE(client, nullptr);
    std::string joined;
    // The same loop as in the child: one join step per round with the server polled beside it,
    // since each process waits for the other's host.
    ASSERT_TRUE(runUntil([&] {
        server->receive();
        if (joined.empty())
            joined = joinStep(*client);
        else
            client->receive(false);
    }, [&] { return !joined.empty() && child.output().find("CHILD-RESULT") != std::string::npos && !recorder.joined.empty(); }))
        << "waited for both joins; here: " << joined << "; the other process wrote:\n" << child.output();
    ASSERT_EQ(joined, "playing");
    ASSERT_NE(child.output().find("CHILD-RESULT playing"), std::string::npos) << child.output();

    child.kill();
    // Taken after kill() has returned, so the child is already gone when the measuring starts.
    const auto killed = std::chrono::steady_clock::now();
    // The time-out plus 5 s of slack. runUntil takes whole seconds, so a fraction is cut off: 2500
    // ms would give 7 s and not 7.5 s.
    const auto deadline = std::chrono::milliseconds(kDirectPeerTimeoutMs) + std::chrono::seconds(5);
    // Zero stands for "not noticed yet", which lets each side's first time be kept while the loop
    // goes on for the other.
    std::chrono::steady_clock::duration hostNoticed{}, clientNoticed{};
    const bool bothNoticed = runUntil([&] {
        server->receive();
        client->receive(false);
        const auto since = std::chrono::steady_clock::now() - killed;
        if (recorder.left > 0 && hostNoticed == std::chrono::steady_clock::duration{})
            hostNoticed = since;
        if (client->getConnectionState() == NetworkClient::ConnectionState_Disconnected &&
            clientNoticed == std::chrono::steady_clock::duration{})
            clientNoticed = since;
    }, [&] { return recorder.left > 0 && client->getConnectionState() == NetworkClient::ConnectionState_Disconnected; },
       std::chrono::duration_cast<std::chrono::seconds>(deadline));
    const auto seconds = [](std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // Printed before the checks, so the times are there on failure too; a side that never noticed
    // shows 0.0 s.
    std::printf("killed peer noticed by the host after %.1f s, by the client after %.1f s\n", seconds(hostNoticed),
                seconds(clientNoticed));
    EXPECT_TRUE(bothNoticed) << "host noticed: " << (recorder.left > 0) << ", client noticed: "
                             << (client->getConnectionState() == NetworkClient::ConnectionState_Disconnected);
    // Ties the ending to the silence itself and not to some other cause of a lost connection.
    EXPECT_TRUE(console.contains("nothing heard from it within the time-out")) << console.dump();
    server->stop();
}

}  // namespace
