/*
 * Runs the game's client and server over a UDP peer and admits a connection only after an exchange
 * on the access channel. The client sends version, password and host token once connected; the
 * server checks them, assigns a user id, binds it to the connection and answers with both ids,
 * upon which the client sends its join request. From then on game packets go to handlePacket, and
 * sends find their connection through DirectNetworkSend's map. Both sides do their work in
 * receive, which must be called regularly: it polls events, handles retries or overdue
 * connections, and flushes what was queued.
 */
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/NetworkIds.h"

const char* const kDefaultConnectionPassword = "mivorplaxen";

namespace {

// The game's channels are 0 to kNetworkChannelCount - 1, so the access channel is the next index,
// and the peer is opened with one channel more than the game uses.
constexpr std::uint8_t kAccessChannel = kNetworkChannelCount;
constexpr std::uint8_t kPeerChannels = kNetworkChannelCount + 1;
static_assert(kMaxMessageBytes <= platform::net::UdpPeer::kMaxPacketBytes, "the peer refuses a message the game may send");
constexpr std::uint8_t kAccessVersion = 1;
constexpr const char* kConnectionFailed = "CONNECTION_FAILED";

// Draws again on 0, because 0 stands for "no id" or "no token" throughout the access exchange.
std::uint64_t randomId()
{
    static std::mt19937_64 generator{std::random_device{}() ^ (std::uint64_t(std::random_device{}()) << 32)};
    std::uint64_t id = 0;
    while (id == 0)
        id = generator();
    return id;
}

bool parsePort(const std::string& text, std::uint16_t& port)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "", "80x" and "65536" fail, while "0" and "65535" pass.
    // port is written only on success.
    if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return false;
    port = std::uint16_t(value);
    return true;
}

std::int64_t nowMs()
{
    // The steady clock does not jump when the system time is changed, so differences between two
    // readings are usable as waiting times.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The line for a connection this endpoint ended itself; nothing for one the library ended.
void logLost(const platform::net::PeerEvent& event, const std::string& who)
{
    switch (event.cause) {
    case platform::net::PeerEvent::Cause::TimedOut:
        LOG_WARNING_REMOTE("Connection to ", who, " lost: nothing heard from it within the time-out");
        break;
    case platform::net::PeerEvent::Cause::Backlog:
        LOG_WARNING_REMOTE("Connection to ", who, " dropped: it took what was sent to it too slowly, and the "
                           "packets waiting for it passed their limit");
        break;
    case platform::net::PeerEvent::Cause::Library: break;
    }
}

}  // namespace

bool DirectNetworkSend::sendWith(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount,
                                 std::uint8_t channel, bool reliable)
{
    // Counted before the checks, so m_uBytesRequested also includes what is refused below, while
    // m_uBytesSent grows only by what the peer accepted.
    m_uBytesRequested += byteCount;
    // The channel test keeps game messages off the access channel; the access exchange therefore
    // calls the peer directly.
    if (pUserId == nullptr || channel >= kNetworkChannelCount || byteCount > kMaxMessageBytes)
        return false;
    auto it = m_connections.find(*pUserId);
    if (it == m_connections.end())
        return false;
    if (!m_peer.send(it->second, channel, data, byteCount, reliable))
        return false;
    m_uBytesSent += byteCount;
    return true;
}

bool DirectNetworkSend::canReach(std::uint64_t userId) const
{
    auto it = m_connections.find(userId);
    // A binding can outlast its connection until the close is handled, so the peer is asked as
    // well.
    return it != m_connections.end() && m_peer.isConnected(it->second);
}

bool DirectNetworkSend::send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel)
{
    return sendWith(pUserId, data, byteCount, channel, true);
}

bool DirectNetworkSend::send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
                             bool)
{
    // The peer splits large packets itself.
    return sendWith(pUserId, data, byteCount, channel, false);
}

// --- Client ------------------------------------------------------------------------------------

DirectNetworkClient::DirectNetworkClient(std::string password) : m_password(std::move(password)) {}

DirectNetworkClient::~DirectNetworkClient() { shutdown(); }

void DirectNetworkClient::initialize(bool bListenServer)
{
    // One connection is enough: a client talks to a single server.
    m_peer.open(1, kPeerChannels);
    auto send = std::make_shared<DirectNetworkSend>(m_peer);
    // m_sendInterface keeps the object alive; m_pSend is a plain pointer to it, needed because
    // bind and unbind belong to the derived type.
    m_pSend = send.get();
    m_sendInterface = send;
    m_uOwnUserId = randomId();
    NetworkClient::initialize(bListenServer);
}

void DirectNetworkClient::shutdown()
{
    m_peer.close(300);
    m_connection = 0;
}

void DirectNetworkClient::disconnect()
{
    // Cancels a waiting retry, which receive would otherwise start after the player has left.
    m_iRetryAtMs = 0;
    if (m_connection != 0) {
        m_peer.disconnect(m_connection, DirectClose_None);
        // Sends the queued close now, since receive may not run again to flush it.
        m_peer.flush();
    }
    if (m_eConnectionState != ConnectionState_Disconnected)
        enterDisconnected("");
}

bool DirectNetworkClient::connect(const std::string& host, const std::string& port, std::uint64_t hostToken)
{
    std::uint16_t portNumber = 0;
    if (!m_peer.isOpen() || !parsePort(port, portNumber))
        return false;
    m_host = host;
    m_uPort = portNumber;
    m_uHostToken = hostToken;
    // Each connect gets the full number of attempts, and a retry left from an earlier one is
    // forgotten.
    m_iAttempts = 0;
    m_iRetryAtMs = 0;
    if (!startAttempt())
        return false;
    // Set only once an attempt is under way, so a bad port or a failed start returns false with
    // the state unchanged.
    m_eConnectionState = ConnectionState_Connecting;
    return true;
}

bool DirectNetworkClient::startAttempt()
{
    ++m_iAttempts;
    m_connection = m_peer.connect(m_host, m_uPort);
    if (m_connection == 0)
        return false;
    // Nobody answering ends the attempt after as long as all attempts would take, not after
    // the library's half minute.
    m_peer.setTimeout(m_connection, kDirectConnectAttempts * kDirectConnectRetryMs);
    return true;
}

void DirectNetworkClient::onAccessAnswer(const std::vector<std::uint8_t>& data)
{
    BitStream in(data.data(), data.size());
    std::uint8_t version = 0;
    std::uint64_t assigned = 0, server = 0;
    // A server id that is already set means access was granted before, so a second answer is
    // ignored. The fields are read in the order onAccessRequest writes them, and nothing is stored
    // until all of them are valid.
    if (m_uServerUserId != 0 || !in.read(version) || version != kAccessVersion || !in.read(assigned) || !in.read(server) ||
        assigned == 0 || server == 0)
        return;
    m_uOwnUserId = assigned;
    m_uServerUserId = server;
    // The binding must come before the join request, because sendWith looks the connection up by
    // the server's user id.
    m_pSend->bind(server, m_connection);
    BitStream join;
    join.write(std::uint8_t(ID_C_JOIN_REQUEST));
    sendToServer(join, Client2GameServerJoinCh);
}

void DirectNetworkClient::receive(bool)
{
    // A retry is due only when no connection is left and its time has come; m_iRetryAtMs is
    // cleared first, so one wait starts one attempt.
    if (m_connection == 0 && m_iRetryAtMs != 0 && nowMs() >= m_iRetryAtMs) {
        m_iRetryAtMs = 0;
        if (!startAttempt()) {
            enterDisconnected(kConnectionFailed);
            return;
        }
    }
    platform::net::PeerEvent event;
    while (m_peer.poll(event)) {
        // Skips late events of a connection this client has already given up.
        if (event.connection != m_connection)
            continue;
        switch (event.kind) {
        case platform::net::PeerEvent::Kind::Connected: {
            // The short limit for connecting ends here; from now on the normal silence limit
            // applies.
            m_peer.setTimeout(m_connection, m_uPeerTimeoutMs);
            BitStream access;
            access.write(kAccessVersion);
            access.writeString16(m_password);
            access.write(m_uHostToken);
            m_peer.send(m_connection, kAccessChannel, access.getData(), access.getNumberOfBytesUsed(), true);
            break;
        }
        case platform::net::PeerEvent::Kind::Disconnected:
            logLost(event, "the server");
            m_connection = 0;
            // Before access was granted the server id is 0 and nothing is bound to it, so this
            // does nothing.
            m_pSend->unbind(m_uServerUserId);
            // A busy server (its queue for access checks from this address was full) is asked
            // again while attempts are left.
            if (m_uServerUserId == 0 && event.code == DirectClose_Busy && m_iAttempts < kDirectConnectAttempts) {
                m_iRetryAtMs = nowMs() + kDirectConnectRetryMs;
                return;
            }
            // Refused before the join went anywhere (wrong password, full server, nobody there):
            // the load ends now instead of waiting for its timer.
            enterDisconnected(m_uServerUserId == 0 || event.code != DirectClose_None ? kConnectionFailed : "");
            m_uServerUserId = 0;
            return;
        case platform::net::PeerEvent::Kind::Received:
            // Game packets that arrive before the access answer are dropped, as there is no server
            // id yet.
            if (event.channel == kAccessChannel)
                onAccessAnswer(event.data);
            else if (m_uServerUserId != 0)
                handlePacket(event.data.data(), std::uint32_t(event.data.size()));
            break;
        }
    }
    m_peer.flush();
}

// --- Server ------------------------------------------------------------------------------------

DirectNetworkServer::DirectNetworkServer(std::string password) : m_password(std::move(password)) {}

DirectNetworkServer::~DirectNetworkServer() { m_peer.close(0); }

void DirectNetworkServer::initialize()
{
    // Made before start, so the host's own client can be given the token before it connects.
    m_uHostToken = randomId();
    m_uServerUserId = randomId();
    NetworkServer::initialize();
}

bool DirectNetworkServer::start(int maxConnections, const std::string& port)
{
    // In this order: the slots, the incoming password (m_password, checked on the access
    // channel), the 120 s time-out (set on each connection as it comes), the sockets.
    m_slots = maxConnections < 1 ? 32 : std::size_t(maxConnections);
    std::uint16_t portNumber = 0;
    if (!parsePort(port, portNumber)) {
        std::printf("Server failed to start.  Terminating.\n");
        std::fflush(stdout);
        return false;
    }
    // One spare slot so that a full server can say so instead of leaving the caller waiting,
    // and slots of their own for connections that have not joined yet.
    const std::size_t peers = m_slots + 1 + kDirectPendingSlots;
    using platform::net::SocketFamily_IPv4;
    using platform::net::SocketFamily_IPv6;
    if (!m_peer.listen("", portNumber, peers, kPeerChannels, SocketFamily_IPv4 | SocketFamily_IPv6)) {
        std::printf("Failed to start dual IPV4 and IPV6 ports. Trying IPV4 only.\n");
        if (!m_peer.listen("", portNumber, peers, kPeerChannels, SocketFamily_IPv4)) {
            std::printf("Server failed to start.  Terminating.\n");
            std::fflush(stdout);
            return false;
        }
    }
    std::fflush(stdout);
    // The count as an unsigned 16-bit value: -1 sets no limit below the slots. The library pings
    // every connection on its own, and sends an unreliable message in the next flush or never,
    // so none waits longer than a frame.
    m_maxUsers = std::min<std::size_t>(m_slots, std::uint16_t(maxConnections));
    auto send = std::make_shared<DirectNetworkSend>(m_peer);
    m_pSend = send.get();
    m_sendInterface = send;
    m_bStarted = true;
    return true;
}

void DirectNetworkServer::stop()
{
    // The base class stops first, while users, bindings and the peer are still in place; the peer
    // closes last.
    NetworkServer::stop();
    m_users.clear();
    m_pending.clear();
    m_peer.close(300);
}

void DirectNetworkServer::onAccessRequest(platform::net::ConnectionHandle connection, const std::vector<std::uint8_t>& data)
{
    // A connection that already has its user id keeps it; repeated requests are ignored.
    if (m_users.count(connection) != 0)
        return;
    BitStream in(data.data(), data.size());
    std::uint8_t version = 0;
    std::string password;
    std::uint64_t token = 0;
    // Reads version, password and token in the order the client writes them, with the password's
    // length limited. A short or malformed request is refused just like a wrong password, and the
    // client does not retry either.
    if (!in.read(version) || version != kAccessVersion || !in.readString16(password, kMaxPassphraseBytes) ||
        !in.read(token) || !sameSecret(password, m_password)) {
        m_peer.disconnect(connection, DirectClose_AccessDenied);
        return;
    }
    // Counts connections that passed the check, joined or not, so users still loading hold their
    // place.
    if (m_users.size() >= m_maxUsers) {
        m_peer.disconnect(connection, DirectClose_ServerFull);
        return;
    }
    std::uint64_t userId = 0;
    // The host gets its earlier user id back, and any other connection still using that id is
    // closed. Without a known host id, even the right token leads to a newly drawn one.
    if (token != 0 && token == m_uHostToken && m_uHostUserId != 0) {
        userId = m_uHostUserId;
        for (const auto& [other, id] : m_users) {
            if (id == userId)
                m_peer.disconnect(other, DirectClose_AccessDenied);
        }
    } else {
        // Draws until the id is none of 0, the host's, the server's or a known client's.
        while (userId == 0 || userId == m_uHostUserId || userId == m_uServerUserId || m_clients.count(userId) != 0)
            userId = randomId();
    }
    m_users[connection] = userId;
    m_pSend->bind(userId, connection);
    // From here the join limit applies instead of the access limit, and the connection no longer
    // counts as waiting in onConnected. sinceMs stays, so the join time runs from the moment of
    // connecting.
    if (auto it = m_pending.find(connection); it != m_pending.end())
        it->second.accessGranted = true;
    BitStream answer;
    answer.write(kAccessVersion);
    answer.write(userId);
    answer.write(m_uServerUserId);
    m_peer.send(connection, kAccessChannel, answer.getData(), answer.getNumberOfBytesUsed(), true);
}

void DirectNetworkServer::onConnected(platform::net::ConnectionHandle connection)
{
    m_peer.setTimeout(connection, m_uPeerTimeoutMs);
    const std::uint32_t address = m_peer.remoteAddress(connection);
    // Room for this one among the connections from its address, and among all, that wait for
    // their access check: the oldest waiting goes.
    auto oldestWaiting = [&](bool sameAddress) {
        auto oldest = m_pending.end();
        std::size_t count = 0;
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->second.accessGranted || (sameAddress && it->second.address != address))
                continue;
            ++count;
            if (oldest == m_pending.end() || it->second.sinceMs < oldest->second.sinceMs)
                oldest = it;
        }
        return std::pair{oldest, count};
    };
    // At least 1: with a limit of 0 the loop below could not end by its count and would use the
    // end iterator once nothing was waiting.
    const std::size_t perAddress = std::max<std::size_t>(m_limits.maxPendingPerAddress, 1);
    // First the limit for this address, then the one for all. With 8 allowed and 8 waiting, the
    // oldest goes and 7 remain, which leaves room for the new one.
    for (bool sameAddress : {true, false}) {
        for (;;) {
            const auto [oldest, count] = oldestWaiting(sameAddress);
            if (count < (sameAddress ? perAddress : kDirectPendingSlots))
                break;
            // This erases the entry from m_pending, which is what lowers the next count; the
            // iterator is not used after it.
            dropPending(oldest->first, DirectClose_Busy);
        }
    }
    // Added last, so the new connection is not counted above and cannot be chosen as the oldest.
    m_pending[connection] = {address, nowMs(), false};
}

void DirectNetworkServer::dropPending(platform::net::ConnectionHandle connection, std::uint32_t code)
{
    m_peer.drop(connection, code);
    // The records are cleared at once instead of on a later event. Should a Disconnected event
    // still follow, onClosed finds nothing and returns.
    onClosed(connection);
}

void DirectNetworkServer::onClosed(platform::net::ConnectionHandle connection)
{
    m_pending.erase(connection);
    auto it = m_users.find(connection);
    // A connection that never passed the access check has no user, so the game is not told that
    // anyone left.
    if (it == m_users.end())
        return;
    const std::uint64_t userId = it->second;
    // The id is copied before its entry goes, and the binding is removed before onPlayerLeft, so
    // sends made from there no longer find the leaving user.
    m_users.erase(it);
    m_pSend->unbind(userId);
    onPlayerLeft(userId);
}

void DirectNetworkServer::dropOverdue()
{
    const std::int64_t now = nowMs();
    // Collected first and dropped after the loop, because dropPending erases from m_pending and
    // would invalidate the iterator.
    std::vector<platform::net::ConnectionHandle> overdue;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const Pending& pending = it->second;
        if (pending.accessGranted) {
            auto user = m_users.find(it->first);
            const ClientInstance* client = user != m_users.end() ? findClient(user->second) : nullptr;
            if (client != nullptr && client->state == HandshakeState::Joined) {
                // A joined client is no longer pending; only its entry here goes, the connection
                // stays.
                it = m_pending.erase(it);
                continue;
            }
        }
        const std::uint32_t limit = pending.accessGranted ? m_limits.joinTimeoutMs : m_limits.accessTimeoutMs;
        // Exactly at the limit a connection still stays: with 5000 ms it is dropped from 5001 on.
        if (now - pending.sinceMs > std::int64_t(limit))
            overdue.push_back(it->first);
        ++it;
    }
    for (platform::net::ConnectionHandle connection : overdue) {
        // Asked before dropPending, which removes the user. Connections that never passed the
        // access check are dropped without a log line.
        if (m_users.count(connection) != 0)
            LOG_INFO_REMOTE("A connection that did not finish joining in time was dropped");
        dropPending(connection, DirectClose_TimedOut);
    }
}

void DirectNetworkServer::receive()
{
    platform::net::PeerEvent event;
    while (m_peer.poll(event)) {
        switch (event.kind) {
        case platform::net::PeerEvent::Kind::Connected:
            onConnected(event.connection);
            break;
        case platform::net::PeerEvent::Kind::Disconnected:
            // Logged before onClosed, which erases the user id the line names.
            if (auto it = m_users.find(event.connection); it != m_users.end())
                logLost(event, "user " + std::to_string(it->second));
            onClosed(event.connection);
            break;
        case platform::net::PeerEvent::Kind::Received:
            if (event.channel == kAccessChannel) {
                onAccessRequest(event.connection, event.data);
            } else if (auto it = m_users.find(event.connection); it != m_users.end()) {
                handlePacket(it->second, event.data.data(), std::uint32_t(event.data.size()));
            }
            break;
        }
    }
    // Runs after the poll, so an access request or join that arrived in this round still counts
    // before time-outs are judged.
    dropOverdue();
    m_peer.expireHandshakes(m_limits.accessTimeoutMs, m_limits.maxPendingPerAddress);
    // Sends the answers and closes queued during this call without waiting for the next one.
    m_peer.flush();
}
