// The UDP endpoint between two sockets on 127.0.0.1: a burst larger than what the library is
// handed at once arrives whole and in send order, also when a graceful close follows it; what
// waits for a connection that does not take it is bounded, and a silent connection is lost
// within its time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <enet/enet.h>
#include <functional>
#include <thread>
#include <vector>

#include "platform/net/UdpPeer.h"

namespace {

using platform::net::ConnectionHandle;
using platform::net::PeerEvent;
using platform::net::UdpPeer;

constexpr int kRounds = 5000;  // 1 ms apart: a bound, never an expectation

struct Pair {
    UdpPeer server;
    UdpPeer client;
    ConnectionHandle toServer = 0;
    ConnectionHandle toClient = 0;
    std::vector<PeerEvent> serverEvents;
    bool clientConnected = false;

    bool pump(const std::function<bool()>& done)
    {
        for (int round = 0; round < kRounds; ++round) {
            PeerEvent event;
            while (server.poll(event)) {
                if (event.kind == PeerEvent::Kind::Connected) toClient = event.connection;
                serverEvents.push_back(event);
            }
            while (client.poll(event))
                clientConnected = clientConnected || event.kind == PeerEvent::Kind::Connected;
            client.flush();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool connect()
    {
        if (!server.listen("127.0.0.1", 0, 2, 2) || !client.open(1, 2)) return false;
        toServer = client.connect("127.0.0.1", server.getPort());
        return toServer != 0 && pump([&] { return clientConnected && toClient != 0; });
    }
    // The numbers the server received, in arrival order, per channel.
    std::vector<std::uint32_t> received(std::uint8_t channel) const
    {
        std::vector<std::uint32_t> out;
        for (const PeerEvent& e : serverEvents) {
            if (e.kind != PeerEvent::Kind::Received || e.channel != channel || e.data.size() != 4) continue;
            std::uint32_t n = 0;
            std::memcpy(&n, e.data.data(), 4);
            out.push_back(n);
        }
        return out;
    }
};

std::vector<std::uint32_t> sendBurst(UdpPeer& peer, ConnectionHandle to, std::uint8_t channel, std::uint32_t count)
{
    std::vector<std::uint32_t> sent;
    for (std::uint32_t n = 0; n < count; ++n) {
        EXPECT_TRUE(peer.send(to, channel, &n, sizeof n, true));
        sent.push_back(n);
    }
    return sent;
}

TEST(UdpPeer, ABurstBeyondTheLibraryBacklogArrivesWholeAndInOrder)
{
    Pair pair;
    ASSERT_TRUE(pair.connect());
    const std::uint32_t count = 3 * UdpPeer::kLibraryBacklog + 7;
    const auto first = sendBurst(pair.client, pair.toServer, 0, count);
    const auto second = sendBurst(pair.client, pair.toServer, 1, 10);
    EXPECT_GT(pair.client.waitingPackets(pair.toServer), 0u);
    ASSERT_TRUE(pair.pump([&] { return pair.received(0).size() == count && pair.received(1).size() == 10; }));
    EXPECT_EQ(pair.received(0), first);
    EXPECT_EQ(pair.received(1), second);
    EXPECT_EQ(pair.client.waitingPackets(pair.toServer), 0u);
    // A connection that does not exist takes nothing.
    std::uint32_t n = 0;
    EXPECT_FALSE(pair.client.send(pair.toServer + 100, 0, &n, sizeof n, true));
    EXPECT_FALSE(pair.client.send(pair.toServer, 9, &n, sizeof n, true));
}

TEST(UdpPeer, AGracefulCloseDeliversWhatWasSentBeforeIt)
{
    Pair pair;
    ASSERT_TRUE(pair.connect());
    const std::uint32_t count = 2 * UdpPeer::kLibraryBacklog;
    const auto sent = sendBurst(pair.client, pair.toServer, 0, count);
    pair.client.disconnect(pair.toServer, 5);
    bool closed = false;
    ASSERT_TRUE(pair.pump([&] {
        for (const PeerEvent& e : pair.serverEvents)
            closed = closed || e.kind == PeerEvent::Kind::Disconnected;
        return closed;
    }));
    EXPECT_EQ(pair.received(0), sent);
}

// The client stops taking what the server sends (it does not service its socket): the packets
// waiting for it stay within the limit, and the connection is lost once, with its cause.
TEST(UdpPeer, AConnectionThatTakesNothingIsLostAtTheBacklogLimit)
{
    Pair pair;
    ASSERT_TRUE(pair.connect());
    constexpr std::size_t kLimit = 64 * 1024;
    pair.server.setBacklogLimitBytes(kLimit);
    const std::vector<std::uint8_t> packet(1000, 0xAB);
    bool refused = false;
    std::size_t mostWaiting = 0;
    for (std::size_t i = 0; i < 4 * UdpPeer::kLibraryBacklog && !refused; ++i) {
        refused = !pair.server.send(pair.toClient, 0, packet.data(), packet.size(), true);
        mostWaiting = std::max(mostWaiting, pair.server.waitingBytes(pair.toClient));
    }
    EXPECT_TRUE(refused);
    EXPECT_LE(mostWaiting, kLimit);
    EXPECT_FALSE(pair.server.isConnected(pair.toClient));
    std::vector<PeerEvent> lost;
    PeerEvent event;
    for (int i = 0; i < 20; ++i)
        while (pair.server.poll(event))
            if (event.kind == PeerEvent::Kind::Disconnected) lost.push_back(event);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].connection, pair.toClient);
    EXPECT_EQ(lost[0].cause, PeerEvent::Cause::Backlog);
}

// An idle connection both sides service stays up well past its time-out; once the client stops
// answering, the server loses it on its own watch, not on the library's later resend.
TEST(UdpPeer, ASilentConnectionIsLostWithinItsTimeOut)
{
    Pair pair;
    ASSERT_TRUE(pair.connect());
    constexpr std::uint32_t kTimeoutMs = 2000;
    pair.server.setTimeout(pair.toClient, kTimeoutMs);
    pair.client.setTimeout(pair.toServer, kTimeoutMs);
    const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kTimeoutMs);
    pair.pump([&] { return std::chrono::steady_clock::now() >= idleUntil; });
    const auto lostEvents = [&] {
        std::vector<PeerEvent> lost;
        for (const PeerEvent& e : pair.serverEvents)
            if (e.kind == PeerEvent::Kind::Disconnected) lost.push_back(e);
        return lost;
    };
    ASSERT_TRUE(lostEvents().empty());
    ASSERT_TRUE(pair.server.isConnected(pair.toClient));
    // The client falls silent: only the server is serviced from here on.
    for (int round = 0; round < kRounds && lostEvents().empty(); ++round) {
        PeerEvent event;
        while (pair.server.poll(event))
            pair.serverEvents.push_back(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto lost = lostEvents();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].cause, PeerEvent::Cause::TimedOut);
}

// A packet larger than either side ever sends is never assembled, however its sender's library
// was set up: one as large as the limit still arrives.
TEST(UdpPeer, APacketPastTheLimitIsNeverAssembled)
{
    UdpPeer server;
    ASSERT_TRUE(server.listen("127.0.0.1", 0, 2, 2));
    ENetHost* raw = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(raw, nullptr);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = server.getPort();
    ENetPeer* peer = enet_host_connect(raw, &to, 2, 0);
    std::vector<PeerEvent> got;
    bool connected = false;
    const auto frame = [&] {
        PeerEvent event;
        while (server.poll(event))
            got.push_back(event);
        ENetEvent e;
        while (enet_host_service(raw, &e, 0) > 0) {
            connected = connected || e.type == ENET_EVENT_TYPE_CONNECT;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    for (int round = 0; round < kRounds && !connected; ++round)
        frame();
    ASSERT_TRUE(connected);
    const auto arrived = [&](std::size_t bytes, std::uint8_t channel) {
        return std::any_of(got.begin(), got.end(), [&](const PeerEvent& e) {
            return e.kind == PeerEvent::Kind::Received && e.channel == channel && e.data.size() == bytes;
        });
    };
    for (const std::size_t bytes : {UdpPeer::kMaxPacketBytes, UdpPeer::kMaxPacketBytes + 1}) {
        ENetPacket* packet = enet_packet_create(nullptr, bytes, ENET_PACKET_FLAG_RELIABLE);
        std::memset(packet->data, 7, bytes);
        ASSERT_EQ(enet_peer_send(peer, 1, packet), 0);
    }
    // A marker on a channel of its own, after both.
    ASSERT_EQ(enet_peer_send(peer, 0, enet_packet_create("m", 1, ENET_PACKET_FLAG_RELIABLE)), 0);
    for (int round = 0; round < kRounds && !(arrived(1, 0) && arrived(UdpPeer::kMaxPacketBytes, 1)); ++round)
        frame();
    EXPECT_TRUE(arrived(UdpPeer::kMaxPacketBytes, 1));
    // A second more for the one past the limit, which the library would have had as soon.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end && !arrived(UdpPeer::kMaxPacketBytes + 1, 1))
        frame();
    EXPECT_FALSE(arrived(UdpPeer::kMaxPacketBytes + 1, 1));
    enet_host_destroy(raw);
}

}  // namespace
