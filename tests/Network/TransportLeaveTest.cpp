// A joined player who leaves, stops answering, or is let go by its host, over either transport:
// what each side is told and when it lets go of the other.
#include "Network/TransportTestSupport.h"

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/NetObjManager.h"

namespace {

using namespace transporttest;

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

// A user who stops answering (hung; a killed one is noticed sooner, by its lock) is let go once
// the time-out has passed: the host removes the player and logs the leave, the client ends its
// session as a failed connection. While both answer, the time-out never strikes.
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

}  // namespace
