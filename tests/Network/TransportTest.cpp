// Both transports in one process over 127.0.0.1: who gets in, and how a refused connect ends.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/StoreTransport.h"
#include "support/TestSupport.h"

namespace {

constexpr int kRounds = 2000;  // 2 ms apart: a bound, never an expectation

// Polls server and clients until done() holds or the rounds run out.
template <typename Done>
bool pump(NetworkServer& server, std::vector<NetworkClient*> clients, Done done)
{
    for (int round = 0; round < kRounds; ++round) {
        server.receive();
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

class StoreTransportTest : public ::testing::Test {
protected:
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    SessionDescription description;
    platform::store::PeerLink hostLink{11, folder / "p2p"};
    platform::store::PeerLink guestLink{22, folder / "p2p"};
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
    ASSERT_TRUE(hostLink.open());
    ASSERT_TRUE(guestLink.open());
    StoreNetworkServer server(hostLink);
    server.initialize();
    ASSERT_TRUE(server.start(-1, "0"));
    server.setSessionDescription(&description);
    StoreNetworkClient guest(guestLink);
    guest.initialize(false);
    guest.connect(11, "");
    ASSERT_TRUE(pump(server, {&guest}, [&] { return playing(guest); }));
    guest.disconnect();
    EXPECT_TRUE(pump(server, {}, [&] { return server.findClient(22) == nullptr; }));
    EXPECT_FALSE(server.isConnected(22));
}

}  // namespace
