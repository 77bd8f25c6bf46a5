// What the host's friends see while it hosts over the store platform: the platform's rich
// presence, set by the host's own client as its join completes and cleared when it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SessionTestSupport.h"
#include "game/Network/LiveNetwork.h"
#include "platform/store/PeerLink.h"
#include "platform/store/StorePlatform.h"
#include "support/TestSupport.h"

namespace {

constexpr std::uint64_t kHostUser = 7001;
constexpr int kRounds = 2000;  // 2 ms apart: a bound, never an expectation

TEST(HostPresence, TheHostPublishesThatItHostsAndHowToJoinUntilItLeaves)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    platform::store::StoreSettings settings;
    settings.userId = kHostUser;
    platform::store::StorePlatform store(settings, [](const char*) -> const char* { return nullptr; });
    ASSERT_TRUE(store.init());

    auto link = std::make_shared<platform::store::PeerLink>(kHostUser, folder / "p2p");
    ASSERT_TRUE(link->open());
    auto server = std::make_shared<LiveListenServer>(link, "");
    server->initialize();
    ASSERT_TRUE(server->start("", "0", sessiontest::hostedGame()));
    LiveConnection host(link, "", server, "Host");
    host.initialize(true);
    ASSERT_TRUE(host.connectToHost(kHostUser, server->getConnectKey()));

    const auto presence = [&] {
        return store.getRichPresence("status") + "|" + store.getRichPresence("passphrase") + "|" +
               store.getRichPresence("connect");
    };
    // Nothing is published before the join is complete.
    bool joinSent = false;
    for (int round = 0; round < kRounds && host.getConnectionState() != SessionConnection::ConnectionState_Playing;
         ++round) {
        host.receivePackets(true);
        if (host.getConnectionState() != SessionConnection::ConnectionState_Playing) EXPECT_EQ(presence(), "||");
        if (!joinSent && host.getConnectionState() == SessionConnection::ConnectionState_GameInfoReceived) {
            host.setConnectionState(SessionConnection::ConnectionState_ReadyToJoin);
            host.sendJoinRequest();
            joinSent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(host.getConnectionState(), SessionConnection::ConnectionState_Playing) << console.dump();

    const std::string id = std::to_string(kHostUser);
    EXPECT_EQ(presence(), "Hosting game|" + server->getConnectKey() + "|-connect_steam_id " + id +
                              " -friend_steam_id " + id);
    // Friends read the same values; the passphrase stays out of the log.
    EXPECT_EQ(store.getFriendRichPresence(kHostUser, "status"), "Hosting game");
    EXPECT_FALSE(server->getConnectKey().empty());
    EXPECT_FALSE(console.contains(server->getConnectKey())) << console.dump();

    host.disconnect();
    EXPECT_EQ(presence(), "||");
    host.shutdown();
    server->shutdown();
    store.shutdown();
}

}  // namespace
