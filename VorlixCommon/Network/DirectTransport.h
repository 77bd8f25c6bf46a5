#pragma once
// The direct UDP transport: client and server over our UDP peer. Besides the four message
// channels the peer carries a fifth, the access channel, on which a new connection proves it
// knows the session password (and, for the host's own client, the in-process host token) before
// any message reaches the dispatch. The server gives each connection its user id; a client's
// own claim is never used.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "VorlixCommon/Network/NetworkClient.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "platform/net/UdpPeer.h"

// The session password both sides use unless the settings give another.
extern const char* const kDefaultConnectionPassword;

// Codes a server closes a connection with before it joined.
enum DirectCloseCode : std::uint32_t {
    DirectClose_None = 0,
    DirectClose_AccessDenied = 1,
    DirectClose_ServerFull = 2,
    // Too many connections from the same address waited for their access check; the client
    // tries again.
    DirectClose_Busy = 3,
    // The access check or the join did not finish in time.
    DirectClose_TimedOut = 4,
};

// How long a connection may take to reach the game, so that connections that never join cannot
// hold the server's slots. A connection that has not shown the password within accessTimeoutMs,
// or has not joined within joinTimeoutMs (the client's own three load phases), is dropped; at
// most maxPendingPerAddress connections from one address wait for their access check at a time
// (a newer one drops the oldest, whose client tries again).
struct DirectPendingLimits {
    std::uint32_t accessTimeoutMs = 5000;
    std::uint32_t joinTimeoutMs = 180000;
    std::size_t maxPendingPerAddress = 8;
};
// Connection slots beyond the game's for connections that have not joined yet.
constexpr std::size_t kDirectPendingSlots = 32;
// How long a connection's other side may stay silent before the connection counts as lost.
constexpr std::uint32_t kDirectPeerTimeoutMs = 120000;
// A client's connect: attempts, and the wait between two.
constexpr int kDirectConnectAttempts = 12;
constexpr std::uint32_t kDirectConnectRetryMs = 500;

// The NetworkSendInterface over a peer; user ids map to the peer's connections.
class DirectNetworkSend : public NetworkSendInterface {
public:
    explicit DirectNetworkSend(platform::net::UdpPeer& peer) : m_peer(peer) {}
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel) override;
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
              bool bSplitPacket) override;
    bool canReach(std::uint64_t userId) const override;

    void bind(std::uint64_t userId, platform::net::ConnectionHandle connection) { m_connections[userId] = connection; }
    void unbind(std::uint64_t userId) { m_connections.erase(userId); }

private:
    bool sendWith(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
                  bool reliable);

    platform::net::UdpPeer& m_peer;
    std::map<std::uint64_t, platform::net::ConnectionHandle> m_connections;
};

class DirectNetworkClient : public NetworkClient {
public:
    explicit DirectNetworkClient(std::string password = kDefaultConnectionPassword);
    ~DirectNetworkClient() override;

    void initialize(bool bListenServer) override;
    void shutdown() override;
    void disconnect() override;
    void receive(bool bHandshakeOnly) override;
    std::uint64_t getOwnUserId() const override { return m_uOwnUserId; }
    std::uint64_t getServerUserId() const override { return m_uServerUserId; }

    // State 1 once the attempt started. The host's own client passes its server's token.
    bool connect(const std::string& host, const std::string& port, std::uint64_t hostToken = 0);
    // Puts queued sends on the wire now (receive does so at its end).
    void flush() { m_peer.flush(); }
    std::uint64_t getWireBytesSent() const { return m_peer.getBytesSent(); }
    // The silence after which the server counts as lost; shorter in tests. Set before connect.
    void setPeerTimeoutMs(std::uint32_t timeoutMs) { m_uPeerTimeoutMs = timeoutMs; }

private:
    void onAccessAnswer(const std::vector<std::uint8_t>& data);
    bool startAttempt();

    std::string m_password;
    std::uint64_t m_uHostToken = 0;
    platform::net::UdpPeer m_peer;
    platform::net::ConnectionHandle m_connection = 0;
    std::string m_host;
    std::uint16_t m_uPort = 0;
    int m_iAttempts = 0;
    // Steady-clock milliseconds of the next attempt; 0 when none is due.
    std::int64_t m_iRetryAtMs = 0;
    std::uint64_t m_uOwnUserId = 0;
    std::uint64_t m_uServerUserId = 0;
    std::uint32_t m_uPeerTimeoutMs = kDirectPeerTimeoutMs;
    DirectNetworkSend* m_pSend = nullptr;
};

class DirectNetworkServer : public NetworkServer {
public:
    explicit DirectNetworkServer(std::string password = kDefaultConnectionPassword);
    ~DirectNetworkServer() override;

    void initialize() override;
    // maxConnections below 1 opens 32 slots; at most maxConnections (as an unsigned 16-bit
    // count, so -1 sets no limit below the slots) join. The port "0" lets the system pick one
    // (getPort).
    bool start(int maxConnections, const std::string& port) override;
    void stop() override;
    void receive() override;

    // Handed in-process to the host's own client: the connection that shows it gets the host's
    // user id.
    std::uint64_t getHostToken() const { return m_uHostToken; }
    std::uint16_t getPort() const { return m_peer.getPort(); }
    std::uint64_t getServerUserId() const { return m_uServerUserId; }
    void flush() { m_peer.flush(); }

    void setPendingLimits(const DirectPendingLimits& limits) { m_limits = limits; }
    // The silence after which a client counts as gone; shorter in tests.
    void setPeerTimeoutMs(std::uint32_t timeoutMs) { m_uPeerTimeoutMs = timeoutMs; }
    // Connections that have not joined yet (the access check pending or the handshake going).
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        std::uint32_t address = 0;
        std::int64_t sinceMs = 0;
        bool accessGranted = false;
    };

    void onAccessRequest(platform::net::ConnectionHandle connection, const std::vector<std::uint8_t>& data);
    void onConnected(platform::net::ConnectionHandle connection);
    void onClosed(platform::net::ConnectionHandle connection);
    // Drops connections whose access check or join is overdue.
    void dropOverdue();
    void dropPending(platform::net::ConnectionHandle connection, std::uint32_t code);

    std::string m_password;
    std::uint64_t m_uHostToken = 0;
    std::uint64_t m_uServerUserId = 0;
    std::size_t m_slots = 32;
    std::size_t m_maxUsers = 32;
    DirectPendingLimits m_limits;
    std::uint32_t m_uPeerTimeoutMs = kDirectPeerTimeoutMs;
    platform::net::UdpPeer m_peer;
    DirectNetworkSend* m_pSend = nullptr;
    // Connections that passed the access check, and their user ids.
    std::map<platform::net::ConnectionHandle, std::uint64_t> m_users;
    std::map<platform::net::ConnectionHandle, Pending> m_pending;
};
