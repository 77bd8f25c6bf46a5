#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/store/PeerLink.h"
#include "support/TestSupport.h"

namespace {

using platform::store::P2PPacket;
using platform::store::P2PSendType;
using platform::store::PeerLink;

// Loopback delivery takes a moment; bounded, never timed.
bool waitFor(PeerLink& link, int channel, P2PPacket& packet)
{
    for (int i = 0; i < 1000; ++i) {
        link.pump();
        if (link.readP2PPacket(channel, packet))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(PeerLink, HeldUntilTheSessionIsAcceptedThenDelivered)
{
    testsupport::TempFolder folder;
    PeerLink a(1, folder.path()), b(2, folder.path());
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    std::vector<std::uint64_t> requests;
    b.onSessionRequest = [&](std::uint64_t user) { requests.push_back(user); };
    const std::string big(150000, 'x');  // more than one datagram
    ASSERT_TRUE(a.sendP2PPacket(2, big.data(), big.size(), P2PSendType::Reliable, 3));
    P2PPacket packet;
    EXPECT_FALSE(waitFor(b, 3, packet));
    EXPECT_EQ(requests, std::vector<std::uint64_t>{1});
    b.acceptP2PSessionWithUser(1);
    ASSERT_TRUE(b.readP2PPacket(3, packet));
    EXPECT_EQ(packet.sender, 1u);
    EXPECT_EQ(std::string(packet.data.begin(), packet.data.end()), big);
    // The answer needs no acceptance: a sends to b first.
    ASSERT_TRUE(b.sendP2PPacket(1, "ok", 2, P2PSendType::Unreliable, 1));
    ASSERT_TRUE(waitFor(a, 1, packet));
    EXPECT_EQ(packet.data.size(), 2u);
}

TEST(PeerLink, ASenderClaimingAnotherUsersIdIsDropped)
{
    testsupport::TempFolder folder;
    PeerLink victim(1, folder.path()), target(2, folder.path());
    ASSERT_TRUE(victim.open());
    ASSERT_TRUE(target.open());
    target.acceptP2PSessionWithUser(1);
    int port = 0;
    std::ifstream(folder / "2.port") >> port;
    // A datagram in the link's form that claims to come from user 1, sent from another socket.
    std::vector<std::uint8_t> datagram = {0x56, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 'h', 'i'};
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(std::uint16_t(port));
    ASSERT_EQ(::sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              ssize_t(datagram.size()));
    ::close(s);
    P2PPacket packet;
    EXPECT_FALSE(waitFor(target, 0, packet));
    // The same bytes from the victim's own socket arrive.
    ASSERT_TRUE(victim.sendP2PPacket(2, "hi", 2, P2PSendType::Reliable, 0));
    EXPECT_TRUE(waitFor(target, 0, packet));
}

TEST(PeerLink, SendToAUserWhoIsNotThereFailsAndIsAnnounced)
{
    testsupport::TempFolder folder;
    PeerLink a(1, folder.path());
    ASSERT_TRUE(a.open());
    std::vector<std::uint64_t> failed;
    a.addConnectFailHandler([&](std::uint64_t user) { failed.push_back(user); });
    EXPECT_FALSE(a.sendP2PPacket(9, "x", 1, P2PSendType::Reliable, 0));
    a.pump();
    EXPECT_EQ(failed, std::vector<std::uint64_t>{9});
}

}  // namespace
