// What the host's friends see while it hosts over the store platform: the platform's rich
// presence, set by the host's own client as its join completes and cleared when it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "Content/ContentTestSupport.h"
#include "SessionTestSupport.h"
#include "game/Network/LiveNetwork.h"
#include "platform/store/PeerLink.h"
#include "platform/store/StorePlatform.h"
#include "support/TestSupport.h"

namespace {

constexpr std::uint64_t kHostUser = 7001;
constexpr int kRounds = 2000;  // 2 ms apart: a bound, never an expectation

// A link folder that cannot be used (here a file stands where it goes) stops the game from
// hosting: the player is told why in a pop-up, not only in the log.
TEST(HostPresence, ALinkFolderThatIsRefusedIsToldInAPopUp)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    const std::string taken = folder / "p2p";
    std::ofstream(taken) << "not a folder";
    const char* before = std::getenv("VORLIX_P2P_FOLDER");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("VORLIX_P2P_FOLDER", taken.c_str(), 1);
    contenttest::RecordingPopUps popUps;
    const auto link = openStoreLink(kHostUser);
    before != nullptr ? ::setenv("VORLIX_P2P_FOLDER", kept.c_str(), 1) : ::unsetenv("VORLIX_P2P_FOLDER");
    EXPECT_EQ(link, nullptr);
    ASSERT_EQ(popUps.messages.size(), 1u) << console.dump();
    EXPECT_EQ(popUps.messages[0].rfind("ERROR_MESSAGE|The game's link to other players could not open: Peer link: ", 0), 0u)
        << popUps.messages[0];
}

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
