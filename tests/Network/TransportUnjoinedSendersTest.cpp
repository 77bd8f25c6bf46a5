// Senders that never join a session: connections held open without the password or the
// handshake, a flood of datagrams at the port, a session that never asks to join, and packets
// from a sender not in play. None keeps a real player out or costs the host more than it bounds.
#include "Network/TransportTestSupport.h"

#include <atomic>
#include <set>
#include <vector>

namespace {

using namespace transporttest;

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
