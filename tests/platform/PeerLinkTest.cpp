#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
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
    // More than one datagram, and no more than a user without a session may have waiting.
    const std::string big(63000, 'x');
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

// A receiver that stops reading one channel while its peer floods it: the queue stays within its
// limit and the peer is dropped once, with its leave, instead of the queue growing.
TEST(PeerLink, AFloodOfUnreadMessagesDropsItsSenderOnce)
{
    testsupport::TempFolder folder;
    PeerLink flooder(1, folder.path()), host(2, folder.path());
    ASSERT_TRUE(flooder.open());
    ASSERT_TRUE(host.open());
    constexpr std::size_t kLimit = 64 * 1024;
    host.setQueueLimitBytes(kLimit);
    host.acceptP2PSessionWithUser(1);
    std::vector<std::string> drops;
    std::vector<std::uint64_t> failed;
    host.onPeerDropped = [&](const std::string& text) { drops.push_back(text); };
    host.addConnectFailHandler([&](std::uint64_t user) { failed.push_back(user); });
    const std::string message(1000, 'f');
    std::size_t mostQueued = 0;
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(flooder.sendP2PPacket(2, message.data(), message.size(), P2PSendType::Reliable, 1));
        // The host keeps up with the socket and its handshake channel, never with channel 1.
        host.pump();
        P2PPacket packet;
        while (host.readP2PPacket(3, packet)) {}
        mostQueued = std::max(mostQueued, host.queuedBytes(1));
    }
    for (int i = 0; i < 50; ++i)
        host.pump();
    EXPECT_LE(mostQueued, kLimit);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_NE(drops[0].find("user 1:"), std::string::npos) << drops[0];
    EXPECT_EQ(failed, std::vector<std::uint64_t>{1});
    EXPECT_FALSE(host.isP2PPacketAvailable(1));
}

// A receiver that does not read its socket for a while loses datagrams in the system's buffer.
// Reliable messages that never arrived end the session, said once, instead of vanishing.
TEST(PeerLink, ReliableMessagesLostInAFullSocketBufferDropTheSender)
{
    testsupport::TempFolder folder;
    PeerLink sender(1, folder.path()), stalled(2, folder.path());
    ASSERT_TRUE(sender.open());
    ASSERT_TRUE(stalled.open());
    sender.setTimeoutMs(400);  // keep-alives every 100 ms
    stalled.acceptP2PSessionWithUser(1);
    std::vector<std::string> drops;
    std::vector<std::uint64_t> failed;
    stalled.onPeerDropped = [&](const std::string& text) { drops.push_back(text); };
    stalled.addConnectFailHandler([&](std::uint64_t user) { failed.push_back(user); });
    // A first message the receiver reads in time sets where it counts from.
    ASSERT_TRUE(sender.sendP2PPacket(2, "first", 5, P2PSendType::Reliable, 0));
    P2PPacket packet;
    ASSERT_TRUE(waitFor(stalled, 0, packet));
    // Far more than the socket buffer holds, while the receiver reads nothing.
    const std::string chunk(50000, 'r');
    constexpr int kSent = 800;
    for (int i = 0; i < kSent; ++i)
        (void)sender.sendP2PPacket(2, chunk.data(), chunk.size(), P2PSendType::Reliable, 0);
    int read = 0;
    for (int i = 0; i < 2000 && drops.empty(); ++i) {
        sender.pump();
        stalled.pump();
        while (stalled.readP2PPacket(0, packet))
            ++read;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_LT(read, kSent) << "nothing was lost: the buffer held it all";
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_NE(drops[0].find("never arrived"), std::string::npos) << drops[0];
    EXPECT_NE(drops[0].find("socket dropped"), std::string::npos) << drops[0];
    EXPECT_EQ(failed, std::vector<std::uint64_t>{1});
}

// A peer that is a plain socket: it publishes its port and holds its id's lock as a link does,
// and sends datagrams in the link's form that it builds itself.
struct RawPeer {
    int socket = -1;
    int lock = -1;
    sockaddr_in to{};
    RawPeer(const std::filesystem::path& folder, std::uint64_t id, std::uint64_t receiver)
    {
        socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(own);
        EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&own), sizeof(own)), 0);
        EXPECT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&own), &length), 0);
        std::ofstream(folder / (std::to_string(id) + ".port")) << ntohs(own.sin_port) << '\n';
        lock = ::open((folder / (std::to_string(id) + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock held {};
        held.l_type = F_WRLCK;
        held.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(lock, F_OFD_SETLK, &held), 0);
        int port = 0;
        std::ifstream(folder / (std::to_string(receiver) + ".port")) >> port;
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(std::uint16_t(port));
        m_id = id;
    }
    ~RawPeer()
    {
        ::close(socket);
        ::close(lock);
    }
    // One whole reliable message of one datagram with the given count.
    void sendReliable(std::uint32_t count, int channel, const std::string& payload)
    {
        sendDatagram(1, count, 0, 1, channel, payload);
    }
    // One datagram of a message of `of` datagrams: flags 1 reliable, 0 not.
    void sendDatagram(std::uint8_t flags, std::uint32_t sequence, std::uint16_t index, std::uint16_t of, int channel,
                      const std::string& payload)
    {
        std::vector<std::uint8_t> d = {0x56};
        for (int i = 0; i < 8; ++i)
            d.push_back(std::uint8_t(m_id >> (8 * i)));
        d.push_back(std::uint8_t(channel));
        d.push_back(flags);
        for (int i = 0; i < 4; ++i)
            d.push_back(std::uint8_t(sequence >> (8 * i)));
        d.insert(d.end(), {std::uint8_t(index), std::uint8_t(index >> 8), std::uint8_t(of), std::uint8_t(of >> 8)});
        d.insert(d.end(), payload.begin(), payload.end());
        EXPECT_EQ(::sendto(socket, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
                  ssize_t(d.size()));
    }
    // Datagrams [from, to) of a reliable message of `of` full datagrams.
    void sendPieces(std::uint32_t sequence, std::uint16_t from, std::uint16_t until, std::uint16_t of, int channel)
    {
        const std::string piece(60000, 'p');
        for (std::uint16_t index = from; index < until; ++index)
            sendDatagram(1, sequence, index, of, channel, piece);
    }

private:
    std::uint64_t m_id = 0;
};

// One program may publish many ids. What they send on a channel the receiver never reads is not
// kept at all (and still counts, so nothing looks lost), and what they queue where it does read is
// bounded for all of them together, not only for each: the one holding the most goes first.
TEST(PeerLink, ManyIdsFromOneProgramAreBoundedTogetherAndChannelsNobodyReadsKeepNothing)
{
    testsupport::TempFolder folder;
    PeerLink host(2, folder.path());
    ASSERT_TRUE(host.open());
    host.readChannel(0);
    host.readChannel(2);
    constexpr std::size_t kPerUser = 64 * 1024, kTotal = 128 * 1024;
    host.setQueueLimitBytes(kPerUser);
    host.setTotalQueueLimitBytes(kTotal);
    host.onSessionRequest = [&](std::uint64_t user) { host.acceptP2PSessionWithUser(user); };
    std::vector<std::string> drops;
    host.onPeerDropped = [&](const std::string& text) { drops.push_back(text); };
    std::vector<std::unique_ptr<PeerLink>> ids;
    for (std::uint64_t id = 11; id <= 16; ++id) {
        ids.push_back(std::make_unique<PeerLink>(id, folder.path()));
        ASSERT_TRUE(ids.back()->open());
    }
    const std::string message(1000, 'f');
    std::size_t mostQueued = 0;
    for (int i = 0; i < 60; ++i) {
        for (auto& id : ids)
            ASSERT_TRUE(id->sendP2PPacket(2, message.data(), message.size(), P2PSendType::Reliable, 5));
        host.pump();
        mostQueued = std::max(mostQueued, host.totalQueuedBytes());
    }
    for (int i = 0; i < 20; ++i)
        host.pump();
    EXPECT_EQ(mostQueued, 0u) << "a channel nobody reads kept what was sent on it";
    EXPECT_TRUE(drops.empty()) << drops.front();
    // Where the host reads, each id stays under its own limit and all of them together pass theirs.
    for (int i = 0; i < 40; ++i) {
        for (auto& id : ids)
            ASSERT_TRUE(id->sendP2PPacket(2, message.data(), message.size(), P2PSendType::Reliable, 0));
        host.pump();
        mostQueued = std::max(mostQueued, host.totalQueuedBytes());
    }
    for (int i = 0; i < 20; ++i) {
        host.pump();
        mostQueued = std::max(mostQueued, host.totalQueuedBytes());
    }
    EXPECT_LE(mostQueued, kTotal);
    ASSERT_FALSE(drops.empty());
    EXPECT_NE(drops[0].find("of all users passed"), std::string::npos) << drops[0];
    P2PPacket packet;
    EXPECT_FALSE(host.isP2PPacketAvailable(5));
    std::size_t read = 0;
    while (host.readP2PPacket(0, packet))
        read += packet.data.size();
    EXPECT_GT(read, 0u);
    EXPECT_EQ(host.totalQueuedBytes(), 0u);
}

// Before a session is accepted a user's messages are only held: a few kilobytes of them, for a
// while. One nobody accepts holds next to nothing, is forgotten, and asks again when it speaks.
TEST(PeerLink, AUserNobodyAcceptsHoldsNextToNothingAndIsForgotten)
{
    testsupport::TempFolder folder;
    PeerLink stranger(1, folder.path()), host(2, folder.path());
    ASSERT_TRUE(stranger.open());
    ASSERT_TRUE(host.open());
    host.setHeldForMs(200);
    std::vector<std::uint64_t> requests;
    host.onSessionRequest = [&](std::uint64_t user) { requests.push_back(user); };
    const std::string message(10000, 's');
    std::size_t mostHeld = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(stranger.sendP2PPacket(2, message.data(), message.size(), P2PSendType::Reliable, 0));
        host.pump();
        mostHeld = std::max(mostHeld, host.totalQueuedBytes());
    }
    EXPECT_GT(mostHeld, 0u);
    EXPECT_LE(mostHeld, PeerLink::kMaxHeldBytesPerUser);
    EXPECT_EQ(requests, std::vector<std::uint64_t>{1});
    for (int i = 0; i < 1000 && host.totalQueuedBytes() != 0; ++i) {
        host.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(host.totalQueuedBytes(), 0u);
    ASSERT_TRUE(stranger.sendP2PPacket(2, "again", 5, P2PSendType::Reliable, 0));
    P2PPacket packet;
    EXPECT_FALSE(waitFor(host, 0, packet));
    EXPECT_EQ(requests, (std::vector<std::uint64_t>{1, 1}));
}

// Ids nobody accepts fill the bound of all users with what they may hold, just below it: a user in
// a session who then starts a message larger than any of them holds is not the one let go.
TEST(PeerLink, WhatUsersNobodyAcceptsHoldGoesBeforeAUserInASession)
{
    testsupport::TempFolder folder;
    PeerLink host(2, folder.path()), guest(3, folder.path());
    ASSERT_TRUE(host.open());
    ASSERT_TRUE(guest.open());
    host.readChannel(0);
    constexpr std::size_t kTotal = 512 * 1024;
    host.setTotalQueueLimitBytes(kTotal);
    host.onSessionRequest = [&](std::uint64_t user) {
        if (user == 3) host.acceptP2PSessionWithUser(user);
    };
    std::vector<std::string> drops;
    host.onPeerDropped = [&](const std::string& text) { drops.push_back(text); };
    P2PPacket packet;
    ASSERT_TRUE(guest.sendP2PPacket(2, "hello", 5, P2PSendType::Reliable, 0));
    ASSERT_TRUE(waitFor(host, 0, packet));
    std::vector<std::unique_ptr<PeerLink>> strangers;
    const std::string held(60000, 's');
    for (std::uint64_t id = 11; id <= 17; ++id) {
        strangers.push_back(std::make_unique<PeerLink>(id, folder.path()));
        ASSERT_TRUE(strangers.back()->open());
        ASSERT_TRUE(strangers.back()->sendP2PPacket(2, held.data(), held.size(), P2PSendType::Reliable, 0));
        host.pump();
    }
    ASSERT_GT(host.totalQueuedBytes(), kTotal - 120000);
    ASSERT_LE(host.totalQueuedBytes(), kTotal);
    // Two datagrams: room for both is counted from the first.
    const std::string large(100000, 'g');
    ASSERT_TRUE(guest.sendP2PPacket(2, large.data(), large.size(), P2PSendType::Reliable, 0));
    ASSERT_TRUE(waitFor(host, 0, packet));
    EXPECT_EQ(packet.sender, 3u);
    EXPECT_EQ(packet.data.size(), large.size());
    ASSERT_FALSE(drops.empty());
    for (const std::string& drop : drops)
        EXPECT_EQ(drop.find("user 3:"), std::string::npos) << drop;
    EXPECT_LE(host.totalQueuedBytes(), kTotal);
}

// A gap in a sender's reliable count with nothing dropped at this end is the sender's doing, and
// the drop says so rather than blaming this program's reading.
TEST(PeerLink, AGapInASendersCountWithNoDatagramDroppedHereIsTheSenders)
{
    testsupport::TempFolder folder;
    PeerLink host(2, folder.path());
    ASSERT_TRUE(host.open());
    host.acceptP2PSessionWithUser(99);
    std::vector<std::string> drops;
    host.onPeerDropped = [&](const std::string& text) { drops.push_back(text); };
    RawPeer peer(folder.path(), 99, 2);
    peer.sendReliable(1, 0, "one");
    P2PPacket packet;
    ASSERT_TRUE(waitFor(host, 0, packet));
    peer.sendReliable(4, 0, "four");
    EXPECT_FALSE(waitFor(host, 0, packet));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_NE(drops[0].find("2 reliable message(s) are missing from its own count"), std::string::npos) << drops[0];
    EXPECT_NE(drops[0].find("the sender skipped them"), std::string::npos) << drops[0];
}

// Two programs under one user id (two copies under one login): the first keeps its id, its port
// file and its own traffic; the second is refused and both hear of it. Two links in one process
// stand for the two programs: the id's lock is per open file, as it is per program.
TEST(PeerLink, ASecondLinkUnderTheSameIdIsRefusedAndTheHolderKeepsItsPort)
{
    testsupport::TempFolder folder;
    PeerLink holder(7, folder.path()), second(7, folder.path());
    std::vector<std::string> holderHeard, secondHeard;
    holder.onIdClash = [&](const std::string& text) { holderHeard.push_back(text); };
    second.onIdClash = [&](const std::string& text) { secondHeard.push_back(text); };
    std::vector<std::uint64_t> secondFailed;
    second.addConnectFailHandler([&](std::uint64_t user) { secondFailed.push_back(user); });
    ASSERT_TRUE(holder.open());
    ASSERT_TRUE(second.open());
    EXPECT_TRUE(holder.isPublished());
    EXPECT_FALSE(second.isPublished());
    int published = 0;
    std::ifstream(folder / "7.port") >> published;

    // The second program's packets to the id reach the holder, which takes none of them for its
    // own and refuses the sender once per socket.
    ASSERT_TRUE(second.sendP2PPacket(7, "join", 4, P2PSendType::Reliable, 2));
    ASSERT_TRUE(second.sendP2PPacket(7, "join", 4, P2PSendType::Reliable, 2));
    P2PPacket packet;
    EXPECT_FALSE(waitFor(holder, 2, packet));
    ASSERT_EQ(holderHeard.size(), 1u);
    EXPECT_NE(holderHeard[0].find("user ids clash"), std::string::npos) << holderHeard[0];
    for (int i = 0; i < 1000 && secondFailed.empty(); ++i) {
        second.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(secondFailed.empty());
    EXPECT_EQ(secondFailed.front(), 7u);
    ASSERT_EQ(secondHeard.size(), 1u);
    EXPECT_NE(secondHeard[0].find("user ids clash"), std::string::npos) << secondHeard[0];

    // The second program ends: the holder's port file and its traffic to itself stay.
    second.close();
    int after = 0;
    std::ifstream(folder / "7.port") >> after;
    EXPECT_EQ(after, published);
    ASSERT_TRUE(holder.sendP2PPacket(7, "self", 4, P2PSendType::Reliable, 1));
    EXPECT_TRUE(waitFor(holder, 1, packet));

    // Once the holder is gone the id is free again.
    holder.close();
    PeerLink next(7, folder.path());
    ASSERT_TRUE(next.open());
    EXPECT_TRUE(next.isPublished());
}

TEST(PeerLink, APortFileLeftByAProgramThatDiedIsTakenOver)
{
    testsupport::TempFolder folder;
    std::ofstream(folder / "5.port") << 9 << '\n';
    PeerLink link(5, folder.path());
    ASSERT_TRUE(link.open());
    EXPECT_TRUE(link.isPublished());
    int port = 0;
    std::ifstream(folder / "5.port") >> port;
    EXPECT_NE(port, 9);
}

TEST(PeerLink, AClashNoticeFromAnotherSocketThanTheHoldersIsIgnored)
{
    testsupport::TempFolder folder;
    PeerLink holder(3, folder.path()), second(3, folder.path());
    std::vector<std::uint64_t> failed;
    second.addConnectFailHandler([&](std::uint64_t user) { failed.push_back(user); });
    ASSERT_TRUE(holder.open());
    ASSERT_TRUE(second.open());
    // The second program's port is not published; learn it from a datagram it sends to a socket
    // of our own, then send it a forged notice (flags byte 2) from that socket.
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(own);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&own), sizeof(own)), 0);
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&own), &length), 0);
    std::ofstream(folder / "99.port") << ntohs(own.sin_port) << '\n';
    // A user counts as there while a program holds its id's lock (as an open link does).
    const int lock = ::open((folder / "99.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &held), 0);
    ASSERT_TRUE(second.sendP2PPacket(99, "x", 1, P2PSendType::Reliable, 0));
    sockaddr_in from{};
    length = sizeof(from);
    std::uint8_t buffer[128];
    ASSERT_GT(::recvfrom(s, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length), 0);
    const std::vector<std::uint8_t> notice = {0x56, 3, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0};
    ASSERT_EQ(::sendto(s, notice.data(), notice.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof(from)),
              ssize_t(notice.size()));
    ::close(s);
    for (int i = 0; i < 50; ++i) {
        second.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(lock);
    EXPECT_TRUE(failed.empty());
}

// A message of many datagrams that never arrives whole. What it holds counts against its user's
// bound and the bound of all users, as it grows; a user without a session may not start one larger
// than it may have held; and it is forgotten when its next datagram is late and when its session
// closes, so that its last datagram arriving after that completes nothing.
TEST(PeerLink, UnfinishedMessagesAreBoundedAndForgotten)
{
    enum class Then { Nothing, WaitOutTheTimeOut, CloseTheSession };
    struct Case {
        const char* what;
        bool accept;
        std::size_t perUser, total;
        int ids;
        std::uint16_t sent;  // of 35 datagrams
        Then then;
        const char* dropSays;  // nullptr: nobody dropped
        // The least the bounds count at the most: the room the message's buffer takes.
        std::size_t countedAtLeast = 0;
    };
    constexpr std::size_t kBig = std::size_t(256) << 20;
    const std::vector<Case> cases = {
        {"one user's unfinished message passes its own bound", true, 256 * 1024, kBig, 1, 34, Then::Nothing,
         "unfinished"},
        {"many users' unfinished messages pass the bound of all", true, kBig, 1 << 20, 8, 10, Then::Nothing,
         "of all users passed"},
        {"users without a session start nothing they could not have held", false, kBig, kBig, 20, 34, Then::Nothing,
         nullptr},
        {"forgotten when its next datagram is late", true, kBig, kBig, 1, 34, Then::WaitOutTheTimeOut, nullptr},
        {"forgotten when the session closes", true, kBig, kBig, 1, 34, Then::CloseTheSession, nullptr},
        {"counted as the room its whole message takes from its first datagram", true, kBig, kBig, 1, 1,
         Then::CloseTheSession,
         nullptr, 35 * 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder;
        PeerLink host(2, folder.path());
        ASSERT_TRUE(host.open());
        host.readChannel(0);
        host.setQueueLimitBytes(c.perUser);
        host.setTotalQueueLimitBytes(c.total);
        host.setHeldForMs(300);
        std::vector<std::string> drops;
        host.onPeerDropped = [&](const std::string& text) { drops.push_back(text); };
        std::set<std::uint64_t> requests;
        host.onSessionRequest = [&](std::uint64_t user) { requests.insert(user); };
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < c.ids; ++i) {
            peers.push_back(std::make_unique<RawPeer>(folder.path(), 100 + i, 2));
            if (c.accept)
                host.acceptP2PSessionWithUser(100 + i);
        }
        std::size_t most = 0;
        for (std::uint16_t at = 0; at < c.sent; at += 2) {
            for (auto& peer : peers)
                peer->sendPieces(1, at, std::min<std::uint16_t>(at + 2, c.sent), 35, 0);
            host.pump();
            most = std::max(most, host.totalQueuedBytes());
        }
        for (int i = 0; i < 5; ++i) {
            host.pump();
            most = std::max(most, host.totalQueuedBytes());
        }
        EXPECT_LE(most, std::min(c.total, c.ids * (c.accept ? c.perUser : PeerLink::kMaxHeldBytesPerUser)));
        EXPECT_GE(most, c.countedAtLeast);
        if (c.dropSays != nullptr) {
            EXPECT_FALSE(drops.empty()) << "nobody was dropped";
            if (!drops.empty())
                EXPECT_NE(drops[0].find(c.dropSays), std::string::npos) << drops[0];
            continue;
        }
        EXPECT_TRUE(drops.empty()) << drops.front();
        if (c.then == Then::WaitOutTheTimeOut) {
            for (int i = 0; i < 2000 && host.totalQueuedBytes() != 0; ++i) {
                host.pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(host.totalQueuedBytes(), 0u);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            host.pump();
        } else if (c.then == Then::CloseTheSession) {
            host.closeP2PSessionWithUser(100);
            EXPECT_EQ(host.totalQueuedBytes(), 0u);
            host.acceptP2PSessionWithUser(100);
        }
        for (auto& peer : peers)
            peer->sendPieces(1, c.sent, 35, 35, 0);
        P2PPacket packet;
        EXPECT_FALSE(waitFor(host, 0, packet)) << "a message completed from a forgotten start, " << packet.data.size()
                                               << " bytes";
        if (!c.accept) {
            EXPECT_TRUE(requests.empty()) << "a message never held whole asked for a session";
            continue;
        }
        // The link reads on: a whole message after it arrives.
        peers[0]->sendPieces(2, 0, 3, 3, 0);
        ASSERT_TRUE(waitFor(host, 0, packet));
        EXPECT_EQ(packet.data.size(), 180000u);
    }
}

// A flood of tiny datagrams: one pump reads no more than its share and leaves the rest in the
// socket for the next, and the sender's port is looked up once, not in its files per datagram (the
// folder's open notices count every file opened in it).
TEST(PeerLink, ATinyMessageFloodCostsAPumpItsShareAndOpensNoFile)
{
    testsupport::TempFolder folder;
    PeerLink host(2, folder.path());
    ASSERT_TRUE(host.open());
    host.readChannel(0);
    host.setDatagramsPerPump(100);
    RawPeer flooder(folder.path(), 7, 2);
    host.acceptP2PSessionWithUser(7);
    flooder.sendDatagram(0, 1, 0, 1, 0, "x");
    P2PPacket packet;
    ASSERT_TRUE(waitFor(host, 0, packet));
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(::inotify_add_watch(opens, folder.path().c_str(), IN_OPEN), 0);
    constexpr int kFlood = 250;
    for (int i = 0; i < kFlood; ++i)
        flooder.sendDatagram(0, 2 + i, 0, 1, 0, "x");
    std::vector<int> perPump;
    int read = 0;
    for (int pumps = 0; pumps < 1000 && read < kFlood; ++pumps) {
        host.pump();
        int now = 0;
        while (host.readP2PPacket(0, packet))
            ++now;
        if (now != 0)
            perPump.push_back(now);
        read += now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(read, kFlood);
    ASSERT_FALSE(perPump.empty());
    EXPECT_LE(*std::max_element(perPump.begin(), perPump.end()), 100);
    alignas(inotify_event) char buffer[65536];
    const ssize_t noticed = ::read(opens, buffer, sizeof(buffer));
    ::close(opens);
    EXPECT_LE(noticed, 0) << "files in the folder were opened while the datagrams were read";
}

}  // namespace

namespace {

// Whatever a user made a link keep goes when its session closes, for users it sent to and users
// that sent to it alike.
TEST(PeerLink, AClosedSessionKeepsNothingOfItsUser)
{
    testsupport::TempFolder folder;
    PeerLink host(2, folder.path());
    ASSERT_TRUE(host.open());
    host.readChannel(0);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (std::uint64_t id = 100; id < 104; ++id) {
        peers.push_back(std::make_unique<RawPeer>(folder.path(), id, 2));
        host.acceptP2PSessionWithUser(id);
        peers.back()->sendReliable(1, 0, "hi");
        peers.back()->sendPieces(2, 0, 1, 3, 0);
        ASSERT_TRUE(host.sendP2PPacket(id, "ok", 2, P2PSendType::Reliable, 0));
    }
    P2PPacket packet;
    ASSERT_TRUE(waitFor(host, 0, packet));
    EXPECT_EQ(host.usersKept(), peers.size());
    for (std::uint64_t id = 100; id < 104; ++id)
        host.closeP2PSessionWithUser(id);
    EXPECT_EQ(host.usersKept(), 0u);
}

// A link takes its id's files away as it closes, the lock file too, so the folder does not keep
// one per id ever run; a second link under the id, refused, leaves the holder's files alone.
TEST(PeerLink, AClosedLinkLeavesNoFileOfItsId)
{
    testsupport::TempFolder folder;
    const auto lock = folder / "7.lock";
    {
        PeerLink holder(7, folder.path()), second(7, folder.path());
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(holder.isPublished());
        ASSERT_TRUE(second.open());
        ASSERT_FALSE(second.isPublished());
        second.close();
        EXPECT_TRUE(std::filesystem::exists(lock));
        holder.close();
        EXPECT_FALSE(std::filesystem::exists(lock));
        EXPECT_FALSE(std::filesystem::exists(folder / "7.port"));
        // The id is free again for the next program.
        ASSERT_TRUE(second.open());
        EXPECT_TRUE(second.isPublished());
    }
    EXPECT_FALSE(std::filesystem::exists(lock));
}

}  // namespace
