// Both transports in one process over 127.0.0.1: who gets in, and how a refused connect ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/StoreTransport.h"
#include "support/TestSupport.h"

namespace {

constexpr int kRounds = 2000;  // 2 ms apart: a bound, never an expectation

// One poll of each client, taking each through the join.
void stepClients(const std::vector<NetworkClient*>& clients)
{
    for (NetworkClient* client : clients) {
        client->receive(false);
        // The host's own client goes from the description straight to joining.
        if (client->getConnectionState() == NetworkClient::ConnectionState_GameInfoReceived) {
            if (client->isListenServerClient())
                client->setConnectionState(NetworkClient::ConnectionState_ChecksumsAccepted);
            else
                client->sendChecksums();
        }
        if (client->getConnectionState() == NetworkClient::ConnectionState_ChecksumsAccepted)
            client->sendCharacterData({"P", "{}"});
    }
}

// Polls server and clients until done() holds or the rounds run out.
template <typename Done>
bool pump(NetworkServer& server, std::vector<NetworkClient*> clients, Done done)
{
    for (int round = 0; round < kRounds; ++round) {
        server.receive();
        stepClients(clients);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool playing(const NetworkClient& c) { return c.getConnectionState() == NetworkClient::ConnectionState_Playing; }
bool failed(const NetworkClient& c)
{
    return c.getConnectionState() == NetworkClient::ConnectionState_Disconnected &&
           c.getDisconnectReason() == "CONNECTION_FAILED";
}

// Runs step until done() holds or the deadline passes (a bound, never an expectation).
bool runUntil(const std::function<void()>& step, const std::function<bool()>& done,
              std::chrono::seconds deadline = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Runs step for the given time; says whether keep() held all along.
bool holdsFor(const std::function<void()>& step, const std::function<bool()>& keep, std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (!keep())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Starts the server on a port the system picks, with the connections' time-out.
void startDirect(DirectNetworkServer& server, SessionDescription& description, std::uint32_t timeoutMs)
{
    server.setPeerTimeoutMs(timeoutMs);
    server.initialize();
    ASSERT_TRUE(server.start(-1, "0"));
    server.setSessionDescription(&description);
}

TEST(DirectTransport, FullServerRefusesTheNextConnectAtOnce)
{
    testsupport::RecordingConsole console;
    SessionDescription description;
    DirectNetworkServer server("pw");
    server.initialize();
    ASSERT_TRUE(server.start(1, "0"));
    server.setSessionDescription(&description);
    DirectNetworkClient first("pw"), second("pw");
    first.initialize(false);
    second.initialize(false);
    ASSERT_TRUE(first.connect("127.0.0.1", std::to_string(server.getPort())));
    ASSERT_TRUE(pump(server, {&first}, [&] { return playing(first); }));
    ASSERT_TRUE(second.connect("127.0.0.1", std::to_string(server.getPort())));
    EXPECT_TRUE(pump(server, {&first, &second}, [&] { return failed(second); }));
    EXPECT_TRUE(playing(first));
    server.stop();
}

TEST(DirectTransport, HostTokenGivesTheHostsIdAndClaimsCountForNothing)
{
    testsupport::RecordingConsole console;
    SessionDescription description;
    DirectNetworkServer server;
    server.initialize();
    ASSERT_TRUE(server.start(-1, "0"));
    server.setSessionDescription(&description);
    DirectNetworkClient host, guest;
    host.initialize(true);
    guest.initialize(false);
    server.setHostUserId(host.getOwnUserId());
    const std::string port = std::to_string(server.getPort());
    ASSERT_TRUE(host.connect("127.0.0.1", port, server.getHostToken()));
    ASSERT_TRUE(guest.connect("127.0.0.1", port, server.getHostToken() + 1));  // a guessed token
    ASSERT_TRUE(pump(server, {&host, &guest}, [&] { return playing(host) && playing(guest); }));
    EXPECT_NE(server.findClient(host.getOwnUserId()), nullptr);
    EXPECT_NE(guest.getOwnUserId(), host.getOwnUserId());
    EXPECT_EQ(server.clients().size(), 2u);
    server.stop();
}

TEST(DirectTransport, APlayerWhoQuitsIsLoggedAsLeftAndGetsNoMoreTickStates)
{
    testsupport::RecordingConsole console(testsupport::AssertMode::Record);
    SessionDescription description;
    NetObjManager replication;
    DirectNetworkServer server("pw");
    server.initialize();
    ASSERT_TRUE(server.start(-1, "0"));
    server.setSessionDescription(&description);
    DirectNetworkClient client("pw");
    client.initialize(false);
    ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(server.getPort())));
    ASSERT_TRUE(pump(server, {&client}, [&] { return playing(client); }));
    const std::uint64_t user = client.getOwnUserId();
    replication.addClient(user);
    InputStateMessage input;
    input.tick = 5;
    client.sendInputState(input);
    client.flush();
    ASSERT_TRUE(pump(server, {}, [&] { return server.findClient(user)->lastInputTick == 5; }));

    // Quitting as the game does: disconnect, then shut down, while the server keeps sending
    // tick states every frame.
    client.disconnect();
    client.shutdown();
    std::uint32_t tick = 10;
    EXPECT_TRUE(pump(server, {}, [&] {
        server.sendTickStates(replication, ++tick);
        return server.findClient(user) == nullptr;
    }));
    EXPECT_TRUE(console.contains("Player left: P")) << console.dump();
    EXPECT_EQ(console.asserts, std::vector<std::string>{});
    server.stop();
}

// A side that stops answering (hung, or killed where no socket error tells) is let go once the
// time-out has passed: the server removes the player, the client ends its session. While both
// answer, the time-out never strikes.
TEST(DirectTransport, ASideThatStopsAnsweringIsLetGoAfterTheTimeOut)
{
    constexpr std::uint32_t kTimeoutMs = 1500;
    for (const bool clientGoesSilent : {true, false}) {
        testsupport::RecordingConsole console;
        SessionDescription description;
        DirectNetworkServer server("pw");
        startDirect(server, description, kTimeoutMs);
        DirectNetworkClient client("pw");
        client.setPeerTimeoutMs(kTimeoutMs);
        client.initialize(false);
        ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(server.getPort())));
        ASSERT_TRUE(pump(server, {&client}, [&] { return playing(client); }));
        const std::uint64_t user = client.getOwnUserId();
        auto both = [&] {
            server.receive();
            client.receive(false);
        };
        EXPECT_TRUE(holdsFor(both, [&] { return playing(client) && server.findClient(user) != nullptr; },
                             std::chrono::milliseconds(3 * kTimeoutMs)));
        if (clientGoesSilent) {
            EXPECT_TRUE(runUntil([&] { server.receive(); }, [&] { return server.findClient(user) == nullptr; }));
            EXPECT_TRUE(console.contains("Player left: P")) << console.dump();
        } else {
            EXPECT_TRUE(runUntil([&] { client.receive(false); }, [&] {
                return client.getConnectionState() == NetworkClient::ConnectionState_Disconnected;
            }));
        }
        client.shutdown();
        server.stop();
    }
}

TEST(DirectTransport, StartTriesBothFamiliesThenIpv4AloneAndSaysSo)
{
    struct Case {
        const char* name;
        bool portTaken;
        bool started;
        std::vector<std::string> lines;
    };
    const std::string fallback = "Failed to start dual IPV4 and IPV6 ports. Trying IPV4 only.";
    const std::string failure = "Server failed to start.  Terminating.";
    const Case cases[] = {
        {"free port", false, true, {fallback}},
        {"port in use", true, false, {fallback, failure}},
    };
    for (const Case& c : cases) {
        testsupport::RecordingConsole console;
        platform::net::UdpPeer occupant;
        ASSERT_TRUE(occupant.listen("", 0, 1, 1));
        DirectNetworkServer server;
        server.initialize();
        ::testing::internal::CaptureStdout();
        const bool started = server.start(-1, c.portTaken ? std::to_string(occupant.getPort()) : "0");
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(started, c.started) << c.name;
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line + "\n";
        EXPECT_EQ(printed, expected) << c.name;
        EXPECT_EQ(server.isStarted(), c.started) << c.name;
        server.stop();
    }
}

// Connections that never join must not keep a real player out: forty of them from the same
// address as the player, held open the whole time, either idle after connecting (they never show
// the password) or never finishing the connection handshake at all.
TEST(DirectTransport, ConnectionsThatNeverJoinDoNotKeepARealPlayerOut)
{
    struct Case {
        const char* name;
        bool finishHandshake;
    };
    const Case cases[] = {{"idle without the password", true}, {"handshake never finished", false}};
    constexpr int kIdle = 40;
    for (const Case& c : cases) {
        testsupport::RecordingConsole console;
        SessionDescription description;
        DirectNetworkServer server("pw");
        server.initialize();
        ASSERT_TRUE(server.start(-1, "0"));
        server.setSessionDescription(&description);
        const std::uint16_t port = server.getPort();

        platform::net::UdpPeer idle;
        ASSERT_TRUE(idle.open(2 * kIdle, 5));
        std::set<platform::net::ConnectionHandle> open;
        int reopened = 0;
        // Keeps kIdle connections open: every one the server drops is opened again.
        auto holdOpen = [&] {
            platform::net::PeerEvent event;
            if (c.finishHandshake) {
                while (idle.poll(event)) {
                    if (event.kind == platform::net::PeerEvent::Kind::Disconnected)
                        open.erase(event.connection);
                }
            }
            while (open.size() < kIdle) {
                open.insert(idle.connect("127.0.0.1", port));
                ++reopened;
            }
            idle.flush();
        };
        // Long enough for the library to retry the connects the server let go of.
        for (int round = 0; round < 500; ++round) {
            holdOpen();
            server.receive();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_LE(server.pendingCount(), DirectPendingLimits{}.maxPendingPerAddress) << c.name;

        DirectNetworkClient player("pw");
        player.initialize(false);
        ASSERT_TRUE(player.connect("127.0.0.1", std::to_string(port)));
        // About ten seconds at most; the rounds are a bound, not a measurement.
        bool joined = false;
        for (int round = 0; round < 2000 && !joined; ++round) {
            holdOpen();
            joined = pump(server, {&player}, [] { return true; }) && playing(player);
            ASSERT_FALSE(failed(player)) << c.name;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        EXPECT_TRUE(joined) << c.name;
        EXPECT_GE(reopened, kIdle) << c.name;
        idle.close(0);
        player.disconnect();
        player.shutdown();
        server.stop();
    }
}

TEST(DirectTransport, AConnectionThatNeverShowsThePasswordIsDroppedAfterItsTime)
{
    testsupport::RecordingConsole console;
    DirectNetworkServer server("pw");
    server.initialize();
    server.setPendingLimits({100, 180000, 8});
    ASSERT_TRUE(server.start(-1, "0"));
    platform::net::UdpPeer idle;
    ASSERT_TRUE(idle.open(1, 5));
    const platform::net::ConnectionHandle connection = idle.connect("127.0.0.1", server.getPort());
    std::uint32_t closedWith = 0;
    bool closed = false;
    for (int round = 0; round < kRounds && !closed; ++round) {
        server.receive();
        platform::net::PeerEvent event;
        while (idle.poll(event)) {
            if (event.kind == platform::net::PeerEvent::Kind::Disconnected && event.connection == connection) {
                closed = true;
                closedWith = event.code;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(closedWith, DirectClose_TimedOut);
    EXPECT_EQ(server.pendingCount(), 0u);
    server.stop();
}

// One-byte datagrams at a port from a socket of its own, at about perSecond, until stopped or at
// most for the given time.
class DatagramFlood {
public:
    DatagramFlood(std::uint16_t port, int perSecond, std::chrono::seconds atMost)
        : m_thread([this, port, perSecond, atMost] { run(port, perSecond, atMost); })
    {
    }
    ~DatagramFlood() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    long sent() const { return m_sent; }

private:
    void run(std::uint16_t port, int perSecond, std::chrono::seconds atMost)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto start = std::chrono::steady_clock::now();
        const char junk = 'x';
        while (!m_stop && std::chrono::steady_clock::now() - start < atMost) {
            // Bursts of a millisecond's worth, then as long a pause as keeps the rate.
            for (int i = 0; i < perSecond / 1000; ++i)
                if (::sendto(fd, &junk, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 1)
                    ++m_sent;
            std::this_thread::sleep_until(start + std::chrono::microseconds(m_sent * 1000000L / perSecond));
        }
        ::close(fd);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<long> m_sent{0};
    std::thread m_thread;
};

TEST(DirectTransport, AOneByteFloodAtThePortKeepsNobodyOutAndLetsNobodyGo)
{
    // Shorter than the game's, so that the player in play outlives a few of them under the flood.
    constexpr std::uint32_t kTimeoutMs = 2000;
    // A loaded host frame's time: the flood piles up in the socket between two reads as in play.
    constexpr auto kFrame = std::chrono::milliseconds(50);
    constexpr int kPerSecond = 100000;
    testsupport::RecordingConsole console;
    SessionDescription description;
    DirectNetworkServer server("pw");
    startDirect(server, description, kTimeoutMs);
    const std::string port = std::to_string(server.getPort());
    DirectNetworkClient first("pw"), second("pw");
    for (DirectNetworkClient* client : {&first, &second}) {
        client->setPeerTimeoutMs(kTimeoutMs);
        client->initialize(false);
    }
    ASSERT_TRUE(first.connect("127.0.0.1", port));
    ASSERT_TRUE(pump(server, {&first}, [&] { return playing(first); }));

    DatagramFlood flood(server.getPort(), kPerSecond, std::chrono::seconds(20));
    ASSERT_TRUE(second.connect("127.0.0.1", port));
    // The players send half a frame after the host read its socket, when the flood has filled it
    // again, as players in programs of their own mostly would.
    auto frame = [&] {
        server.receive();
        std::this_thread::sleep_for(kFrame / 2);
        stepClients({&first, &second});
        std::this_thread::sleep_for(kFrame / 2);
    };
    // The client gives up after its attempts (some 6 s); the deadline only bounds the wait.
    EXPECT_TRUE(runUntil(frame, [&] { return playing(second) || failed(second) || !playing(first); },
                         std::chrono::seconds(12)));
    EXPECT_TRUE(playing(second));
    EXPECT_TRUE(holdsFor(frame, [&] { return playing(first) && playing(second); },
                         std::chrono::milliseconds(3 * kTimeoutMs)));
    EXPECT_NE(server.findClient(first.getOwnUserId()), nullptr);
    EXPECT_NE(server.findClient(second.getOwnUserId()), nullptr);
    flood.stop();
    // The flood ran at its rate the whole time (a loaded machine that could not send it proves nothing).
    EXPECT_GT(flood.sent(), long(kPerSecond) * 3) << flood.sent();
    first.shutdown();
    second.shutdown();
    server.stop();
}

// Sends a socket far more one-byte datagrams than it holds, while its program reads nothing.
void fillSocketOf(const std::filesystem::path& portFile)
{
    int port = 0;
    std::ifstream(portFile) >> port;
    ASSERT_NE(port, 0);
    const int junk = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 40000; ++i)
        ::sendto(junk, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    ::close(junk);
}

class StoreTransportTest : public ::testing::Test {
protected:
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    SessionDescription description;
    platform::store::PeerLink hostLink{11, folder / "p2p"};
    platform::store::PeerLink guestLink{22, folder / "p2p"};

    // Opens both links and starts the server on the host's.
    void startHost(StoreNetworkServer& server)
    {
        ASSERT_TRUE(hostLink.open());
        ASSERT_TRUE(guestLink.open());
        server.initialize();
        ASSERT_TRUE(server.start(-1, "0"));
        server.setSessionDescription(&description);
    }
    // Starts the host and joins the guest to it.
    void joinGuest(StoreNetworkServer& server, StoreNetworkClient& guest)
    {
        startHost(server);
        guest.initialize(false);
        guest.connect(11, "");
        ASSERT_TRUE(pump(server, {&guest}, [&] { return playing(guest); }));
    }
};

TEST_F(StoreTransportTest, AccessModesDecideWhoMayConnect)
{
    struct Case {
        const char* name;
        StoreNetworkServer::AccessMode mode;
        bool friendOfHost;
        bool blocked;
        const char* passphrase;
        bool joins;
    };
    const Case cases[] = {
        {"anyone with the passphrase", StoreNetworkServer::Access_Passphrase, false, false, "secret", true},
        {"wrong passphrase", StoreNetworkServer::Access_Passphrase, false, false, "guess", false},
        {"friend with the passphrase", StoreNetworkServer::Access_Friends, true, false, "secret", true},
        {"friends only, a stranger", StoreNetworkServer::Access_Friends, false, false, "secret", false},
        {"friend without the passphrase", StoreNetworkServer::Access_Friends, true, false, "", false},
        {"blocked", StoreNetworkServer::Access_Anyone, true, true, "secret", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(hostLink.open());
        ASSERT_TRUE(guestLink.open());
        StoreNetworkServer server(hostLink);
        server.initialize();
        server.setAccessMode(c.mode);
        server.setPassphrase("secret");
        server.isFriend = [&](std::uint64_t user) { return c.friendOfHost && user == 22; };
        if (c.blocked)
            server.blockUser(22);
        ASSERT_TRUE(server.start(-1, "0"));
        server.setSessionDescription(&description);
        StoreNetworkClient guest(guestLink);
        guest.initialize(false);
        guest.connect(11, c.passphrase);
        bool refused = false;
        try {
            pump(server, {&guest}, [&] { return playing(guest); });
        } catch (const ConnectionLostException&) {
            refused = true;
        }
        EXPECT_EQ(playing(guest), c.joins) << c.name;
        if (!c.joins)
            EXPECT_EQ(server.findClient(22), nullptr) << c.name;
        (void)refused;
        server.stop();
        hostLink.close();
        guestLink.close();
    }
    EXPECT_FALSE(console.contains("secret"));
}

// A connect request the host's full socket dropped tells nobody: the joining player sends it
// again until the host answers.
TEST_F(StoreTransportTest, AConnectRequestLostInAFullSocketIsSentAgain)
{
    StoreNetworkServer server(hostLink);
    startHost(server);
    ASSERT_NO_FATAL_FAILURE(fillSocketOf(std::filesystem::path(folder / "p2p") / "11.port"));
    StoreNetworkClient guest(guestLink);
    guest.initialize(false);
    guest.connect(11, "");
    EXPECT_TRUE(runUntil(
        [&] {
            server.receive();
            stepClients({&guest});
        },
        [&] { return playing(guest); }, std::chrono::seconds(10)));
    server.stop();
}

TEST_F(StoreTransportTest, ConnectToAnAbsentHostFailsAtOnce)
{
    ASSERT_TRUE(guestLink.open());
    StoreNetworkClient guest(guestLink);
    guest.initialize(false);
    EXPECT_FALSE(guest.connect(11, "secret"));
    guest.receive(true);
    EXPECT_TRUE(failed(guest));
}

TEST_F(StoreTransportTest, LeaveNoticeEndsThePlayersSession)
{
    StoreNetworkServer server(hostLink);
    StoreNetworkClient guest(guestLink);
    ASSERT_NO_FATAL_FAILURE(joinGuest(server, guest));
    guest.disconnect();
    EXPECT_TRUE(pump(server, {}, [&] { return server.findClient(22) == nullptr; }));
    EXPECT_FALSE(server.isConnected(22));
}

TEST_F(StoreTransportTest, APlayerWhoQuitsBeforeTheServerReadsItsNoticeCostsNoAssertionAndIsLoggedAsLeft)
{
    testsupport::RecordingConsole recording(testsupport::AssertMode::Record);
    NetObjManager replication;
    StoreNetworkServer server(hostLink);
    StoreNetworkClient guest(guestLink);
    ASSERT_NO_FATAL_FAILURE(joinGuest(server, guest));
    replication.addClient(22);
    InputStateMessage input;
    input.tick = 5;
    guest.sendInputState(input);
    ASSERT_TRUE(pump(server, {}, [&] { return server.findClient(22)->lastInputTick == 5; }));

    // The program quits and its link closes before the host's next receive; the host's frame
    // still sends its tick states first.
    guest.disconnect();
    guestLink.close();
    server.sendTickStates(replication, 6);
    EXPECT_TRUE(pump(server, {}, [&] { return server.findClient(22) == nullptr; }));
    EXPECT_EQ(recording.asserts, std::vector<std::string>{});
    EXPECT_TRUE(recording.contains("Player left: P")) << recording.dump();
}

// A program killed with SIGKILL leaves its port file behind; its lock goes with it. Such a file
// counts as absent: a join to that user fails at once instead of waiting out its load timer.
TEST_F(StoreTransportTest, APortFileWithoutItsLockCountsAsAbsent)
{
    ASSERT_TRUE(hostLink.open());
    ASSERT_TRUE(guestLink.open());
    const std::string p2p = folder / "p2p";
    struct Case {
        const char* what;
        bool lockFile;
    };
    for (const Case& c : {Case{"no lock file", false}, Case{"a lock file nobody holds", true}}) {
        std::ofstream(p2p + "/33.port") << 40000 << '\n';
        if (c.lockFile)
            std::ofstream(p2p + "/33.lock") << "";
        EXPECT_FALSE(guestLink.isReachable(33)) << c.what;
        StoreNetworkClient guest(guestLink);
        guest.initialize(false);
        EXPECT_FALSE(guest.connect(33, "secret")) << c.what;
        guest.receive(true);
        EXPECT_TRUE(failed(guest)) << c.what;
        std::filesystem::remove(p2p + "/33.lock");
    }
    // The host's link holds its lock: it stays reachable, and only while it is open.
    EXPECT_TRUE(guestLink.isReachable(11));
    hostLink.close();
    EXPECT_FALSE(guestLink.isReachable(11));
}

// A user who stops answering (hung; a killed one is noticed sooner, by its lock) is let go once
// the time-out has passed: the host removes the player and logs the leave, the client ends its
// session as a failed connection. While both answer, the time-out never strikes.
// A user whose session the host accepted but who never asks to join (it only keeps the session
// alive and sends) is let go after the join time-out, and asks for a session again if it speaks.
TEST_F(StoreTransportTest, ASessionThatNeverAsksToJoinIsLetGo)
{
    StoreNetworkServer server(hostLink);
    startHost(server);
    server.setJoinTimeoutMs(200);
    int requests = 0;
    auto accept = hostLink.onSessionRequest;
    hostLink.onSessionRequest = [&](std::uint64_t user) {
        ++requests;
        accept(user);
    };
    auto speak = [&] { ASSERT_TRUE(guestLink.sendP2PPacket(11, "\x01xx", 3, platform::store::P2PSendType::Reliable, 0)); };
    speak();
    EXPECT_TRUE(runUntil([&] { server.receive(); }, [&] { return requests == 1; }));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < end) {
        guestLink.pump();
        server.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(requests, 1);
    speak();
    EXPECT_TRUE(runUntil([&] { server.receive(); }, [&] { return requests == 2; }, std::chrono::seconds(5)))
        << "the session was never let go";
    EXPECT_FALSE(server.isConnected(22));
    server.stop();
}

TEST_F(StoreTransportTest, AUserThatStopsAnsweringIsLetGoAfterTheTimeOut)
{
    constexpr std::uint32_t kTimeoutMs = 1000;
    hostLink.setTimeoutMs(kTimeoutMs);
    guestLink.setTimeoutMs(kTimeoutMs);
    for (const bool guestGoesSilent : {true, false}) {
        StoreNetworkServer server(hostLink);
        StoreNetworkClient guest(guestLink);
        ASSERT_NO_FATAL_FAILURE(joinGuest(server, guest));
        auto both = [&] {
            server.receive();
            guest.receive(false);
        };
        EXPECT_TRUE(holdsFor(both, [&] { return playing(guest) && server.findClient(22) != nullptr; },
                             std::chrono::milliseconds(3 * kTimeoutMs)));
        if (guestGoesSilent) {
            EXPECT_TRUE(runUntil([&] { server.receive(); }, [&] { return server.findClient(22) == nullptr; }));
            EXPECT_TRUE(console.contains("Player left: P")) << console.dump();
            EXPECT_FALSE(server.isConnected(22));
            // Awake again and sending as a player does, the guest learns that its session is
            // over instead of playing on unheard.
            bool told = false;
            EXPECT_TRUE(runUntil(
                [&] {
                    try {
                        InputStateMessage input;
                        input.tick = 7;
                        guest.sendInputState(input);
                        both();
                    } catch (const ConnectionLostException&) {
                        told = true;
                    }
                },
                [&] { return told || failed(guest); }));
            EXPECT_EQ(server.findClient(22), nullptr);
        } else {
            EXPECT_TRUE(runUntil([&] { guest.receive(false); }, [&] { return failed(guest); }));
        }
        server.stop();
        hostLink.close();
        guestLink.close();
    }
}

// Two copies of the game under one login share a user id. The copy that hosts keeps its game; the
// other is refused at once, and both say why.
TEST_F(StoreTransportTest, ASecondProgramUnderTheHostsIdIsRefusedAndTheHostPlaysOn)
{
    platform::store::PeerLink twinLink{11, folder / "p2p"};
    std::vector<std::string> hostHeard, twinHeard;
    hostLink.onIdClash = [&](const std::string& text) { hostHeard.push_back(text); };
    twinLink.onIdClash = [&](const std::string& text) { twinHeard.push_back(text); };
    ASSERT_TRUE(hostLink.open());
    ASSERT_TRUE(twinLink.open());
    StoreNetworkServer server(hostLink);
    server.initialize();
    server.setAccessMode(StoreNetworkServer::Access_Passphrase);
    server.setPassphrase("secret");
    server.setHostUserId(11);
    ASSERT_TRUE(server.start(-1, "0"));
    server.setSessionDescription(&description);
    StoreNetworkClient host(hostLink);
    host.initialize(true);
    host.connect(11, "secret");
    ASSERT_TRUE(pump(server, {&host}, [&] { return playing(host); }));

    StoreNetworkClient twin(twinLink);
    twin.initialize(false);
    twin.connect(11, "secret");
    EXPECT_TRUE(pump(server, {&host, &twin}, [&] { return failed(twin); }));
    // The host still reaches its own server once the twin has given up and closed its link.
    twinLink.close();
    InputStateMessage input;
    input.tick = 9;
    host.sendInputState(input);
    EXPECT_TRUE(pump(server, {&host}, [&] { return server.findClient(11)->lastInputTick == 9; }));
    EXPECT_TRUE(playing(host));
    EXPECT_EQ(server.clients().size(), 1u);
    EXPECT_EQ(hostHeard.size(), 1u);
    EXPECT_EQ(twinHeard.size(), 1u);
    EXPECT_FALSE(console.contains("secret"));
}

// A joined player whom its host lets go, by every way there is, over both transports: what the
// player is told (the reason it keeps, or the refusal its next message draws), and whether the
// host lets go of the player as well. A host that quits says so first, and its program waits for
// the told players to read it before its link goes.
enum class Transport { Store, Direct };

class LetGoTest : public ::testing::Test {
public:
    void join(Transport transport)
    {
        if (transport == Transport::Store) {
            hostLink = std::make_unique<platform::store::PeerLink>(11, folder / "p2p");
            guestLink = std::make_unique<platform::store::PeerLink>(22, folder / "p2p");
            ASSERT_TRUE(hostLink->open());
            ASSERT_TRUE(guestLink->open());
            server = std::make_unique<StoreNetworkServer>(*hostLink);
            server->initialize();
            ASSERT_TRUE(server->start(-1, "0"));
            auto store = std::make_unique<StoreNetworkClient>(*guestLink);
            store->initialize(false);
            store->connect(11, "");
            guest = std::move(store);
        } else {
            auto direct = std::make_unique<DirectNetworkServer>("pw");
            direct->initialize();
            ASSERT_TRUE(direct->start(-1, "0"));
            auto client = std::make_unique<DirectNetworkClient>("pw");
            client->initialize(false);
            ASSERT_TRUE(client->connect("127.0.0.1", std::to_string(direct->getPort())));
            server = std::move(direct);
            guest = std::move(client);
        }
        server->setSessionDescription(&description);
        ASSERT_TRUE(pump(*server, {guest.get()}, [&] { return playing(*guest); }));
        guestUser = transport == Transport::Store ? 22 : guest->getOwnUserId();
    }
    void flushHost()
    {
        if (auto* direct = dynamic_cast<DirectNetworkServer*>(server.get())) direct->flush();
    }
    // One frame of a playing guest: its input goes out, what came in is handled. Ends with what
    // it was told: the reason it keeps, or "CONNECTION_LOST" for the refusal it met.
    void guestFrame()
    {
        InputStateMessage input;
        input.tick = ++tick;
        guest->sendInputState(input);
        try {
            guest->receive(false);
        } catch (const ConnectionLostException&) {
            told = "CONNECTION_LOST";
        }
        if (!told && guest->getConnectionState() == NetworkClient::ConnectionState_Disconnected)
            told = guest->getDisconnectReason();
    }
    // The host's program ends as the game's does: the shutdown notice, then the server and the link.
    void hostQuits()
    {
        server->notifyShutdown();
        flushHost();
        server->stop();
        if (hostLink) hostLink->close();
    }

    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    SessionDescription description;
    std::unique_ptr<platform::store::PeerLink> hostLink, guestLink;
    std::unique_ptr<NetworkServer> server;
    std::unique_ptr<NetworkClient> guest;
    std::uint64_t guestUser = 0;
    std::uint32_t tick = 0;
    std::optional<std::string> told;
};

// A leave notice as it goes over the peer link, from any link.
void sendLeaveNotice(platform::store::PeerLink& from, std::uint64_t to)
{
    const std::uint8_t leave = ID_C_JOIN_REFUSED;
    std::vector<std::uint8_t> compressed;
    ASSERT_TRUE(compressP2PPacket(&leave, 1, compressed));
    ASSERT_TRUE(from.sendP2PPacket(to, compressed.data(), compressed.size(), platform::store::P2PSendType::Reliable,
                                   Client2GameServerJoinCh));
}

TEST_F(LetGoTest, APlayerLetGoIsToldWhyAndTheHostLetsGoOfIt)
{
    enum class HostSide { Runs, Quits, Gone };
    struct Case {
        const char* name;
        Transport transport;
        // What the host (or another program) does; the host then runs on, quits or has gone.
        std::function<void(LetGoTest&)> letGo;
        HostSide host;
        // What the guest is told; nullopt: it plays on.
        std::optional<std::string> told;
    };
    const Case cases[] = {
        {"store: the host quits", Transport::Store, [](LetGoTest&) {}, HostSide::Quits, "SERVER_SHUTDOWN"},
        {"direct: the host quits", Transport::Direct, [](LetGoTest&) {}, HostSide::Quits, "SERVER_SHUTDOWN"},
        {"store: kicked", Transport::Store, [](LetGoTest& t) { t.server->kick(t.guestUser); }, HostSide::Runs,
         "KICKED_FROM_SERVER"},
        {"direct: kicked",
         Transport::Direct,
         [](LetGoTest& t) {
             t.server->kick(t.guestUser);
             t.flushHost();
         },
         HostSide::Runs, "KICKED_FROM_SERVER"},
        // Its own link sent it (another client object of the program, an earlier session's): the
        // host takes it for the player's leave, and the player must not play on unheard.
        {"store: a leave notice the client did not send", Transport::Store,
         [](LetGoTest& t) { sendLeaveNotice(*t.guestLink, 11); }, HostSide::Runs, "CONNECTION_LOST"},
        // From another id: it speaks for that id alone.
        {"store: a leave notice from another id", Transport::Store,
         [](LetGoTest& t) {
             platform::store::PeerLink other(33, t.folder / "p2p");
             ASSERT_TRUE(other.open());
             sendLeaveNotice(other, 11);
         },
         HostSide::Runs, std::nullopt},
        // The host's one word that the session is over is lost (the guest's socket was full as it
        // came): the guest speaks on, and must still be told.
        {"store: the refusal lost in the guest's full socket", Transport::Store,
         [](LetGoTest& t) {
             sendLeaveNotice(*t.guestLink, 11);
             auto& store = dynamic_cast<StoreNetworkServer&>(*t.server);
             ASSERT_TRUE(runUntil([&] { store.receive(); }, [&] { return store.lostUserCount() == 1; },
                                  std::chrono::seconds(10)));
             ASSERT_NO_FATAL_FAILURE(fillSocketOf(std::filesystem::path(t.folder / "p2p") / "22.port"));
             InputStateMessage input;
             input.tick = ++t.tick;
             t.guest->sendInputState(input);
             // Read (it is in the host's socket already), and answered into the full socket.
             store.receive();
             ASSERT_FALSE(t.hostLink->isP2PPacketAvailable(Client2GameServerCh));
         },
         HostSide::Runs, "CONNECTION_LOST"},
        // Killed: nothing said, its link gone.
        {"store: the host's program is killed", Transport::Store, [](LetGoTest& t) { t.hostLink->close(); },
         HostSide::Gone, "CONNECTION_FAILED"},
        // The connection closed without a word: no reason of its own (the play state shows the
        // lost connection).
        {"direct: the host's connection closes", Transport::Direct, [](LetGoTest& t) { t.server->stop(); },
         HostSide::Gone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.reset();
        ASSERT_NO_FATAL_FAILURE(join(c.transport));
        c.letGo(*this);
        if (c.host == HostSide::Quits) {
            // The host's program quits on its own thread while the guest plays on.
            auto quit = std::async(std::launch::async, [this] { hostQuits(); });
            EXPECT_TRUE(runUntil([&] { guestFrame(); }, [&] { return told.has_value(); }, std::chrono::seconds(10)));
            quit.wait();
        } else if (c.told) {
            auto frame = [&] {
                if (c.host == HostSide::Runs) server->receive();
                guestFrame();
            };
            EXPECT_TRUE(runUntil(frame, [&] { return told.has_value(); }, std::chrono::seconds(10)));
            if (c.host == HostSide::Runs)
                EXPECT_TRUE(runUntil([&] { server->receive(); }, [&] { return server->findClient(guestUser) == nullptr; },
                                     std::chrono::seconds(10)))
                    << "the host still holds the player it let go";
        } else {
            auto frame = [&] {
                server->receive();
                guestFrame();
            };
            EXPECT_TRUE(holdsFor(frame, [&] { return !told && server->findClient(guestUser) != nullptr; },
                                 std::chrono::milliseconds(500)));
        }
        EXPECT_EQ(told, c.told);
        guest.reset();
        server->stop();
        server.reset();
        hostLink.reset();
        guestLink.reset();
        console.clear();
    }
}

// What reaches a host from a sender that is not in play: nothing of it is decoded but a connect
// request, and that no further than a connect request goes; a player let go is remembered only
// while its own program could still be waiting.
TEST_F(StoreTransportTest, ASenderNotInPlayCostsNoDecodingAndAPlayerLetGoIsForgotten)
{
    StoreNetworkServer server(hostLink);
    server.setPassphrase("secret");
    StoreNetworkClient guest(guestLink);
    joinGuest(server, guest);
    // 1 MiB of zeros goes in some 4 KiB.
    std::vector<std::uint8_t> bomb(kMaxMessageBytes, 0), compressed;
    struct Case {
        const char* what;
        int channel;
        std::uint8_t id;
    };
    const Case cases[] = {
        {"a message that decodes to 1 MiB", Client2GameServerCh, ID_C_JOIN_REQUEST},
        {"a connect request that decodes to 1 MiB", Client2GameServerJoinCh, ID_C_P2P_CONNECT},
        {"a leave notice that decodes to 1 MiB", Client2GameServerJoinCh, ID_C_JOIN_REFUSED},
    };
    std::uint64_t stranger = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::store::PeerLink link(++stranger, folder / "p2p");
        ASSERT_TRUE(link.open());
        bomb[0] = c.id;
        ASSERT_TRUE(compressP2PPacket(bomb.data(), std::uint32_t(bomb.size()), compressed));
        ASSERT_LT(compressed.size(), 8192u);
        const std::uint64_t before = server.decodedBytes();
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(link.sendP2PPacket(11, compressed.data(), compressed.size(),
                                           platform::store::P2PSendType::Reliable, c.channel));
        // A connect without the passphrase after them: its refusal says the host read them all.
        const std::uint8_t connect = ID_C_P2P_CONNECT;
        std::vector<std::uint8_t> request;
        ASSERT_TRUE(compressP2PPacket(&connect, 1, request));
        ASSERT_TRUE(link.sendP2PPacket(11, request.data(), request.size(), platform::store::P2PSendType::Reliable,
                                       Client2GameServerJoinCh));
        platform::store::P2PPacket answer;
        EXPECT_TRUE(pump(server, {&guest}, [&] {
            link.pump();
            return link.readP2PPacket(GameServer2ClientJoinCh, answer);
        }));
        EXPECT_LT(server.decodedBytes() - before, 1024u);
        EXPECT_TRUE(playing(guest));
    }
    server.setLostUserKeptMs(50);
    sendLeaveNotice(guestLink, 11);
    EXPECT_TRUE(runUntil([&] { server.receive(); }, [&] { return server.findClient(22) == nullptr; },
                         std::chrono::seconds(10)));
    EXPECT_EQ(server.lostUserCount(), 1u);
    EXPECT_TRUE(runUntil([&] { server.receive(); }, [&] { return server.lostUserCount() == 0; },
                         std::chrono::seconds(5)));
    server.stop();
}

}  // namespace
