// A host and a client in two processes join over each transport on 127.0.0.1. The client is this
// test program started again with a filter that runs only the child test below.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/StoreTransport.h"
#include "support/TestSupport.h"

namespace {

constexpr std::uint64_t kHostUser = 0x1100001000000001ull;
constexpr std::uint64_t kClientUser = 0x1100001000000002ull;
constexpr int kPollRounds = 3000;  // 5 ms apart: a bound, never an expectation

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void writeDataFolder(const std::string& root, const std::string& terrainBytes)
{
    for (const auto& [folder, bytes] : {std::pair<std::string, std::string>{"Scripts", "print()"},
                                        {"Objects/Database", "{}"}, {"Terrain/Database", terrainBytes}}) {
        std::filesystem::create_directories(root + "/" + folder);
        std::ofstream(root + "/" + folder + "/data.bin") << bytes;
    }
}

// Drives a client through the join as the play state does; the last line says how it ended.
std::string driveClient(NetworkClient& client)
{
    try {
        for (int round = 0; round < kPollRounds; ++round) {
            client.receive(false);
            switch (client.getConnectionState()) {
            case NetworkClient::ConnectionState_GameInfoReceived:
                if (!client.sendChecksums())
                    return "checksums failed";
                break;
            case NetworkClient::ConnectionState_ChecksumsAccepted:
                client.sendCharacterData({"Child", "{}"});
                break;
            case NetworkClient::ConnectionState_Playing:
                return "playing";
            case NetworkClient::ConnectionState_Disconnected:
                return "disconnected " + client.getDisconnectReason();
            default:
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "gave up";
    } catch (const InvalidChecksumException& e) {
        return std::string("InvalidChecksumException ") + e.what();
    } catch (const ConnectionLostException& e) {
        return "ConnectionLostException";
    }
}

TEST(NetworkJoinChild, Run)
{
    const std::string transport = env("VORLIX_NET_CHILD");
    if (transport.empty())
        GTEST_SKIP() << "runs only as the joining process of the two-process tests";
    testsupport::RecordingConsole console;
    DirectoryManager directories;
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
        platform::store::PeerLink link(kClientUser, env("VORLIX_P2P_FOLDER"));
        ASSERT_TRUE(link.open());
        StoreNetworkClient client(link);
        client.initialize(false);
        client.connect(kHostUser, env("VORLIX_NET_SECRET"));
        result = driveClient(client);
        client.disconnect();
    }
    std::printf("CHILD-RESULT %s\n", result.c_str());
    std::fflush(stdout);
}

class JoinRecorder : public ServerRequestHandler {
public:
    void onPlayerJoined(std::uint64_t, const std::string& name, const std::string&) override { joined.push_back(name); }
    std::vector<std::string> joined;
};

struct JoinCase {
    const char* name;
    const char* transport;
    bool sameData;
    bool rightSecret;
    std::string expected;  // "<data>" stands for the client's data folder
};

void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class TwoProcessJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(TwoProcessJoin, ClientJoinsOrIsRefused)
{
    const JoinCase& c = GetParam();
    testsupport::RecordingConsole console;
    testsupport::TempFolder temp;
    writeDataFolder(temp / "host", "terrain");
    writeDataFolder(temp / "client", c.sameData ? "terrain" : "other terrain");
    const std::string clientData = c.sameData ? temp / "host" : temp / "client";

    DirectoryManager directories;
    ASSERT_TRUE(directories.addPathVariable("$GAME_DATA", temp / "host"));
    SessionDescription description;
    description.saveVersion = 22;
    description.gameMode = 1;
    ASSERT_TRUE(description.computeChecksums());
    ASSERT_EQ(description.checksums.size(), 3u);

    const std::string secret = "host-secret";
    std::unique_ptr<platform::store::PeerLink> link;
    std::unique_ptr<NetworkServer> server;
    std::string port = "0";
    if (std::string(c.transport) == "direct") {
        auto direct = std::make_unique<DirectNetworkServer>(secret);
        direct->initialize();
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
    server->setSessionDescription(&description);
    JoinRecorder recorder;
    server->setRequestHandler(&recorder);

    const std::string command = "VORLIX_NET_CHILD=" + std::string(c.transport) + " VORLIX_NET_PORT=" + port +
                                " VORLIX_NET_DATA='" + clientData + "' VORLIX_P2P_FOLDER='" + (temp / "p2p") +
                                "' VORLIX_NET_SECRET=" + (c.rightSecret ? secret : "wrong") +
                                " /proc/" + std::to_string(::getpid()) + "/exe --gtest_filter=NetworkJoinChild.Run 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    const int fd = ::fileno(child);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string output;
    char buffer[4096];
    bool finished = false;
    for (int round = 0; round < 2 * kPollRounds && !finished; ++round) {
        server->receive();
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
    const int status = ::pclose(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;

    std::string expected = c.expected;
    if (auto at = expected.find("<data>"); at != std::string::npos)
        expected.replace(at, 6, clientData);
    EXPECT_NE(output.find("CHILD-RESULT " + expected + "\n"), std::string::npos) << output;
    EXPECT_EQ(recorder.joined, c.expected == "playing" ? std::vector<std::string>{"Child"} : std::vector<std::string>{});
    EXPECT_FALSE(console.contains(secret));
    server->stop();
}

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
