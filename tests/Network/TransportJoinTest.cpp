// Who gets into a session over either transport, and how a refused or failed connect ends.
#include "Network/TransportTestSupport.h"

#include <string>

#include "VorlixCommon/Framework/Exceptions.h"

namespace {

using namespace transporttest;

TEST(DirectTransport, FullServerRefusesTheNextConnectAtOnce)
{
    testsupport::RecordingConsole console;
    SessionDescription description;
    DirectNetworkServer server("pw");
    server.initialize();
    // One player is the limit here, which the first client uses up. Port "0" lets the system pick
    // a free port, so the clients have to ask the server for the number afterwards.
    ASSERT_TRUE(server.start(1, "0"));
    server.setSessionDescription(&description);
    DirectNetworkClient first("pw"), second("pw");
    first.initialize(false);
    second.initialize(false);
    ASSERT_TRUE(first.connect("127.0.0.1", std::to_string(server.getPort())));
    // The first client must be playing before the second one starts, or it would be open which of
    // them takes the only place.
    ASSERT_TRUE(pump(server, {&first}, [&] { return playing(first); }));
    // connect() succeeds even though the server is full, as it only starts the attempt. The
    // refusal comes back over the network and shows once both sides have been pumped.
    ASSERT_TRUE(second.connect("127.0.0.1", std::to_string(server.getPort())));
    EXPECT_TRUE(pump(server, {&first, &second}, [&] { return failed(second); }));
    EXPECT_TRUE(playing(first));
    server.stop();
}

// The token decides only whose id a client gets, not whether it may join. A wrong token is no
// reason for refusal: the guest plays, but under an id of its own, so both are counted as clients.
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
    // The server has to know which id is the host's before the host connects with the token, since
    // that is the id the token stands for.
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

// The fallback line is expected even on a free port, so the IPv4 attempt is what starts the server
// there. With the port in use that attempt fails as well, and the failure line follows.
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
        // Holds a port of its own in both cases, but only the second case asks for that port. The
        // peer lives until the end of the iteration, so the port stays taken throughout start().
        ASSERT_TRUE(occupant.listen("", 0, 1, 1));
        DirectNetworkServer server;
        server.initialize();
        ::testing::internal::CaptureStdout();
        // Only start() runs while stdout is captured, so the comparison below covers exactly what
        // it prints, line by line and in order.
        const bool started = server.start(-1, c.portTaken ? std::to_string(occupant.getPort()) : "0");
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(started, c.started) << c.name;
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line + "\n";
        EXPECT_EQ(printed, expected) << c.name;
        EXPECT_EQ(server.isStarted(), c.started) << c.name;
        // Also called when the server never started, so stop() has to cope with that.
        server.stop();
    }
}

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
    // The passphrase and the friends list are separate conditions: in friends mode a friend still
    // needs the passphrase, and a stranger who knows it stays out. The last case meets every
    // condition and uses the most open mode, so only the block can keep the user out.
    const Case cases[] = {
        {"anyone with the passphrase", StoreNetworkServer::Access_Passphrase, false, false, "secret", true},
        {"wrong passphrase", StoreNetworkServer::Access_Passphrase, false, false, "guess", false},
        {"friend with the passphrase", StoreNetworkServer::Access_Friends, true, false, "secret", true},
        {"friends only, a stranger", StoreNetworkServer::Access_Friends, false, false, "secret", false},
        {"friend without the passphrase", StoreNetworkServer::Access_Friends, true, false, "", false},
        {"blocked", StoreNetworkServer::Access_Anyone, true, true, "secret", false},
    };
    for (const Case& c : cases) {
        // Both links are closed at the end of each round and opened again here, so no packet or
        // connection of one case reaches the next.
        ASSERT_TRUE(hostLink.open());
        ASSERT_TRUE(guestLink.open());
        StoreNetworkServer server(hostLink);
        server.initialize();
        server.setAccessMode(c.mode);
        server.setPassphrase("secret");
        // User 22 is the guest and 11 the host. The callback refers to the current case, which is
        // fine because the server ends with the iteration.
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
            // A refusal may surface as this exception out of the pump. It must not end the test,
            // since the verdict is whether the guest plays and whether the server holds a client
            // for it.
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
    // Checked after all rounds, so neither an accepted nor a refused passphrase may appear in the
    // log.
    EXPECT_FALSE(console.contains("secret"));
}

// A connect request the host's full socket dropped tells nobody: the joining player sends it
// again until the host answers.
TEST_F(StoreTransportTest, AConnectRequestLostInAFullSocketIsSentAgain)
{
    StoreNetworkServer server(hostLink);
    startHost(server);
    // The host's socket must be full before the guest connects, so that the first request finds no
    // room. The macro is needed because a fatal failure inside a helper returns only from the
    // helper, and the test would go on with a socket that still has space.
    ASSERT_NO_FATAL_FAILURE(fillSocketOf(std::filesystem::path(folder / "p2p") / "11.port"));
    StoreNetworkClient guest(guestLink);
    guest.initialize(false);
    guest.connect(11, "");
    EXPECT_TRUE(runUntil(
        [&] {
            // Receiving empties the full socket, which makes room for a repeated request. Nothing
            // calls connect() a second time, so the repeat has to come from the guest's own steps.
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
    // Unlike the direct transport, where connecting to a full server at first succeeds, this one
    // knows at once that nobody is there and returns false. The state is failed after a single
    // receive, with no waiting.
    EXPECT_FALSE(guest.connect(11, "secret"));
    guest.receive(true);
    EXPECT_TRUE(failed(guest));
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
        // The temporary stream closes at the end of the statement, so the port number is on disk
        // before isReachable() looks. The second round overwrites the file left by the first.
        std::ofstream(p2p + "/33.port") << 40000 << '\n';
        if (c.lockFile)
            std::ofstream(p2p + "/33.lock") << "";
        EXPECT_FALSE(guestLink.isReachable(33)) << c.what;
        StoreNetworkClient guest(guestLink);
        guest.initialize(false);
        EXPECT_FALSE(guest.connect(33, "secret")) << c.what;
        guest.receive(true);
        EXPECT_TRUE(failed(guest)) << c.what;
        // Removing a file that does not exist is no error, so this also works for the round that
        // made no lock file.
        std::filesystem::remove(p2p + "/33.lock");
    }
    // The host's link holds its lock: it stays reachable, and only while it is open.
    EXPECT_TRUE(guestLink.isReachable(11));
    hostLink.close();
    EXPECT_FALSE(guestLink.isReachable(11));
}

// Two copies of the game under one login share a user id. The copy that hosts keeps its game; the
// other is refused at once, and both say why.
TEST_F(StoreTransportTest, ASecondProgramUnderTheHostsIdIsRefusedAndTheHostPlaysOn)
{
    // Same id and same folder as the host's link, so both claim the same files there. open() still
    // succeeds for the twin; the clash is reported through onIdClash, and the callbacks are set
    // before either link opens so that an early report is not missed.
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
    // A tick that arrives at the server proves that the host's packets still find their way after
    // the twin is gone; a playing state alone could be left over from before.
    InputStateMessage input;
    input.tick = 9;
    host.sendInputState(input);
    EXPECT_TRUE(pump(server, {&host}, [&] { return server.findClient(11)->lastInputTick == 9; }));
    EXPECT_TRUE(playing(host));
    // Both programs use id 11, so a twin let in by mistake could also have taken over the host's
    // entry; the count is checked together with the host's input and state.
    EXPECT_EQ(server.clients().size(), 1u);
    // Each side is told once, no matter how many packets were exchanged during the clash.
    EXPECT_EQ(hostHeard.size(), 1u);
    EXPECT_EQ(twinHeard.size(), 1u);
    EXPECT_FALSE(console.contains("secret"));
}

}  // namespace
