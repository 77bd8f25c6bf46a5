#pragma once
// What the transport tests share: both transports in one process over 127.0.0.1, polled until a
// condition holds under a bound, and the store transport's host and guest links in a folder of
// their own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/StoreTransport.h"
#include "support/TestSupport.h"

namespace transporttest {

inline constexpr int kRounds = 2000;  // 2 ms apart: a bound, never an expectation

// One poll of each client, taking each through the join.
inline void stepClients(const std::vector<NetworkClient*>& clients)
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
inline bool pump(NetworkServer& server, std::vector<NetworkClient*> clients, Done done)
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

inline bool playing(const NetworkClient& c) { return c.getConnectionState() == NetworkClient::ConnectionState_Playing; }
inline bool failed(const NetworkClient& c)
{
    return c.getConnectionState() == NetworkClient::ConnectionState_Disconnected &&
           c.getDisconnectReason() == "CONNECTION_FAILED";
}

// Runs step until done() holds or the deadline passes (a bound, never an expectation).
inline bool runUntil(const std::function<void()>& step, const std::function<bool()>& done,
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
inline bool holdsFor(const std::function<void()>& step, const std::function<bool()>& keep,
                     std::chrono::milliseconds time)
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
inline void startDirect(DirectNetworkServer& server, SessionDescription& description, std::uint32_t timeoutMs)
{
    server.setPeerTimeoutMs(timeoutMs);
    server.initialize();
    ASSERT_TRUE(server.start(-1, "0"));
    server.setSessionDescription(&description);
}

// Sends a socket far more one-byte datagrams than it holds, while its program reads nothing.
inline void fillSocketOf(const std::filesystem::path& portFile)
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

// A leave notice as it goes over the peer link, from any link.
inline void sendLeaveNotice(platform::store::PeerLink& from, std::uint64_t to)
{
    const std::uint8_t leave = ID_C_JOIN_REFUSED;
    std::vector<std::uint8_t> compressed;
    ASSERT_TRUE(compressP2PPacket(&leave, 1, compressed));
    ASSERT_TRUE(from.sendP2PPacket(to, compressed.data(), compressed.size(), platform::store::P2PSendType::Reliable,
                                   Client2GameServerJoinCh));
}

}  // namespace transporttest
