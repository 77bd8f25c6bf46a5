#include "platform/net/UdpPeer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::net {

namespace {

bool initializeLibrary()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = enet_initialize() == 0;
        if (ok)
            std::atexit(enet_deinitialize);
    });
    return ok;
}

ENetHost* hostOf(void* host) { return static_cast<ENetHost*>(host); }

// The handle travels in the library's per-connection user pointer.
ConnectionHandle handleOf(ENetPeer* peer)
{
    return static_cast<ConnectionHandle>(reinterpret_cast<std::uintptr_t>(peer->data));
}

// Packets the library has queued for the peer and not yet sent, counted up to limit.
std::size_t queuedInLibrary(ENetPeer* peer, std::size_t limit)
{
    std::size_t count = 0;
    for (ENetListIterator it = enet_list_begin(&peer->outgoingCommands);
         it != enet_list_end(&peer->outgoingCommands) && count < limit; it = enet_list_next(it))
        ++count;
    return count;
}

// What one library service reads at most.
constexpr std::size_t kDatagramsPerService = 256;

// Services the socket until an event comes (true), the socket is empty, or the round's share of
// datagrams (counted in round) was read.
bool service(ENetHost* host, ENetEvent& raw, std::uint32_t waitMs, std::size_t& round)
{
    for (;;) {
        const enet_uint32 before = host->totalReceivedPackets;
        const int got = enet_host_service(host, &raw, waitMs);
        if (got != 0)
            return got > 0;
        const std::size_t read = enet_uint32(host->totalReceivedPackets - before);
        round += read;
        // A service that read fewer than the library's share found the socket empty; one that
        // read its whole share without an event (a stranger's junk) may have left more.
        if (read < kDatagramsPerService || round >= UdpPeer::kMaxDatagramsPerRound)
            return false;
        waitMs = 0;
    }
}

}  // namespace

UdpPeer::UdpPeer() = default;

UdpPeer::~UdpPeer() { close(0); }

bool UdpPeer::create(const std::string& address, std::uint16_t port, bool bind, std::size_t maxConnections,
                     std::uint8_t channels)
{
    if (m_host != nullptr || !initializeLibrary())
        return false;
    ENetAddress where{};
    where.host = ENET_HOST_ANY;
    where.port = port;
    if (bind && !address.empty() && enet_address_set_host_ip(&where, address.c_str()) != 0)
        return false;
    m_host = enet_host_create(bind ? &where : nullptr, maxConnections, channels, 0, 0);
    if (m_host == nullptr)
        return false;
    // The system's default buffer holds 256 one-byte datagrams: a stranger's flood would fill it
    // between two frames and the system would drop the players' packets with its own. The system
    // may grant less than asked.
    enet_socket_set_option(hostOf(m_host)->socket, ENET_SOCKOPT_RCVBUF, int(kReceiveBufferBytes));
    // The library sizes a packet's buffer from its first piece, up to this.
    hostOf(m_host)->maximumPacketSize = kMaxPacketBytes;
    return true;
}

bool UdpPeer::listen(const std::string& address, std::uint16_t port, std::size_t maxConnections, std::uint8_t channels,
                     unsigned families)
{
    if ((families & SocketFamily_IPv4) == 0 || ((families & SocketFamily_IPv6) != 0 && !supportsIpv6()))
        return false;
    return create(address, port, true, maxConnections, channels);
}

bool UdpPeer::open(std::size_t maxConnections, std::uint8_t channels)
{
    return create("", 0, false, maxConnections, channels);
}

std::uint16_t UdpPeer::getPort() const
{
    return m_host == nullptr ? 0 : hostOf(m_host)->address.port;
}

std::uint64_t UdpPeer::getBytesSent() const
{
    return m_host == nullptr ? 0 : hostOf(m_host)->totalSentData;
}

std::uint64_t UdpPeer::getBytesReceived() const
{
    return m_host == nullptr ? 0 : hostOf(m_host)->totalReceivedData;
}

ConnectionHandle UdpPeer::connect(const std::string& host, std::uint16_t port)
{
    if (m_host == nullptr)
        return 0;
    ENetAddress where{};
    if (enet_address_set_host(&where, host.c_str()) != 0)
        return 0;
    where.port = port;
    ENetPeer* peer = enet_host_connect(hostOf(m_host), &where, hostOf(m_host)->channelLimit, 0);
    if (peer == nullptr)
        return 0;
    const ConnectionHandle handle = m_nextHandle++;
    peer->data = reinterpret_cast<void*>(std::uintptr_t(handle));
    m_peers[handle] = peer;
    return handle;
}

bool UdpPeer::send(ConnectionHandle connection, std::uint8_t channel, const void* data, std::size_t byteCount,
                   bool reliable)
{
    auto it = m_peers.find(connection);
    if (it == m_peers.end())
        return false;
    auto* peer = static_cast<ENetPeer*>(it->second);
    // What the library would refuse is refused here too, also when the packet would wait.
    if (peer->state != ENET_PEER_STATE_CONNECTED || channel >= peer->channelCount ||
        byteCount > hostOf(m_host)->maximumPacketSize)
        return false;
    ENetPacket* packet = enet_packet_create(data, byteCount, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr)
        return false;
    // The count of packets handed since the library's queue was last counted only grows; it is
    // counted again (a walk of at most the backlog) only when it reaches the backlog.
    std::size_t& handed = m_handed[connection];
    auto waiting = m_waiting.find(connection);
    if (waiting == m_waiting.end() && handed >= kLibraryBacklog) handed = queuedInLibrary(peer, kLibraryBacklog);
    if (waiting != m_waiting.end() || handed >= kLibraryBacklog) {
        std::size_t& bytes = m_waitingBytes[connection];
        if (bytes + byteCount + kWaitingPacketOverhead > m_backlogLimitBytes) {
            enet_packet_destroy(packet);
            lose(connection, PeerEvent::Cause::Backlog);
            return false;
        }
        bytes += byteCount + kWaitingPacketOverhead;
        // Behind what already waits, so that nothing overtakes an earlier packet.
        m_waiting[connection].push_back({channel, packet});
        return true;
    }
    if (enet_peer_send(peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    ++handed;
    return true;
}

void UdpPeer::feed(ConnectionHandle connection, bool all)
{
    auto waiting = m_waiting.find(connection);
    if (waiting == m_waiting.end())
        return;
    auto peer = m_peers.find(connection);
    if (peer == m_peers.end()) {
        dropWaiting(connection);
        return;
    }
    auto* enetPeer = static_cast<ENetPeer*>(peer->second);
    std::size_t queued = all ? 0 : queuedInLibrary(enetPeer, kLibraryBacklog);
    std::deque<Waiting>& packets = waiting->second;
    std::size_t& bytes = m_waitingBytes[connection];
    while (!packets.empty() && (all || queued < kLibraryBacklog)) {
        const Waiting next = packets.front();
        packets.pop_front();
        auto* packet = static_cast<ENetPacket*>(next.packet);
        bytes -= std::min(bytes, packet->dataLength + kWaitingPacketOverhead);
        if (enet_peer_send(enetPeer, next.channel, packet) != 0)
            enet_packet_destroy(packet);  // the connection is going: the library takes nothing more
        ++queued;
    }
    m_handed[connection] = queued;
    if (packets.empty()) {
        m_waiting.erase(waiting);
        m_waitingBytes.erase(connection);
    }
}

void UdpPeer::dropWaiting(ConnectionHandle connection)
{
    auto waiting = m_waiting.find(connection);
    if (waiting == m_waiting.end())
        return;
    for (const Waiting& w : waiting->second)
        enet_packet_destroy(static_cast<ENetPacket*>(w.packet));
    m_waiting.erase(waiting);
    m_waitingBytes.erase(connection);
}

std::size_t UdpPeer::waitingBytes(ConnectionHandle connection) const
{
    auto bytes = m_waitingBytes.find(connection);
    return bytes == m_waitingBytes.end() ? 0 : bytes->second;
}

void* UdpPeer::forget(ConnectionHandle connection)
{
    auto it = m_peers.find(connection);
    if (it == m_peers.end())
        return nullptr;
    auto* peer = static_cast<ENetPeer*>(it->second);
    m_peers.erase(it);
    dropWaiting(connection);
    m_handed.erase(connection);
    m_watched.erase(connection);
    peer->data = nullptr;
    return peer;
}

void UdpPeer::lose(ConnectionHandle connection, PeerEvent::Cause cause)
{
    auto* peer = static_cast<ENetPeer*>(forget(connection));
    if (peer == nullptr)
        return;
    // One notice goes out in case the other side still listens; nothing waits for it.
    enet_peer_disconnect_now(peer, 0);
    PeerEvent event;
    event.kind = PeerEvent::Kind::Disconnected;
    event.cause = cause;
    event.connection = connection;
    m_lost.push_back(std::move(event));
}

void UdpPeer::loseSilent()
{
    const enet_uint32 now = enet_time_get();
    std::vector<ConnectionHandle> silent;
    for (const auto& [connection, watch] : m_watched) {
        auto it = m_peers.find(connection);
        if (it == m_peers.end())
            continue;
        const auto* peer = static_cast<const ENetPeer*>(it->second);
        // Connections still in their handshake are the library's to time out.
        if (peer->state != ENET_PEER_STATE_CONNECTED && peer->state != ENET_PEER_STATE_DISCONNECT_LATER)
            continue;
        // Every answer counts, acknowledgements of the library's own pings too; a live peer
        // answers one at least every ping interval.
        // The library's clock wraps: times are compared by their signed difference.
        const enet_uint32 heard =
            std::int32_t(peer->lastReceiveTime - watch.sinceMs) < 0 ? watch.sinceMs : peer->lastReceiveTime;
        if (std::int64_t(std::int32_t(now - heard)) > std::int64_t(watch.timeoutMs))
            silent.push_back(connection);
    }
    for (ConnectionHandle connection : silent)
        lose(connection, PeerEvent::Cause::TimedOut);
}

std::size_t UdpPeer::waitingPackets(ConnectionHandle connection) const
{
    auto waiting = m_waiting.find(connection);
    return waiting == m_waiting.end() ? 0 : waiting->second.size();
}

bool UdpPeer::poll(PeerEvent& event, std::uint32_t waitMs)
{
    if (m_host == nullptr)
        return false;
    for (auto it = m_waiting.begin(); it != m_waiting.end();)
        feed((it++)->first);
    loseSilent();
    if (!m_lost.empty()) {
        event = std::move(m_lost.front());
        m_lost.pop_front();
        return true;
    }
    ENetEvent raw{};
    if (!service(hostOf(m_host), raw, waitMs, m_roundDatagrams)) {
        m_roundDatagrams = 0;
        return false;
    }
    // The data buffer is kept for the next event instead of being freed and allocated again.
    event.kind = PeerEvent::Kind::Received;
    event.cause = PeerEvent::Cause::Library;
    event.connection = 0;
    event.channel = 0;
    event.code = 0;
    event.data.clear();
    switch (raw.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        if (raw.peer->data == nullptr) {
            const ConnectionHandle handle = m_nextHandle++;
            raw.peer->data = reinterpret_cast<void*>(std::uintptr_t(handle));
            m_peers[handle] = raw.peer;
        }
        event.kind = PeerEvent::Kind::Connected;
        event.connection = handleOf(raw.peer);
        return true;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        event.kind = PeerEvent::Kind::Disconnected;
        event.connection = handleOf(raw.peer);
        event.code = raw.data;
        dropWaiting(event.connection);
        m_handed.erase(event.connection);
        m_watched.erase(event.connection);
        m_peers.erase(event.connection);
        raw.peer->data = nullptr;
        return true;
    case ENET_EVENT_TYPE_RECEIVE:
        event.kind = PeerEvent::Kind::Received;
        event.connection = handleOf(raw.peer);
        event.channel = raw.channelID;
        event.data.assign(raw.packet->data, raw.packet->data + raw.packet->dataLength);
        enet_packet_destroy(raw.packet);
        return true;
    default:
        return false;
    }
}

void UdpPeer::flush()
{
    if (m_host == nullptr)
        return;
    for (auto it = m_waiting.begin(); it != m_waiting.end();)
        feed((it++)->first);
    enet_host_flush(hostOf(m_host));
}

void UdpPeer::disconnect(ConnectionHandle connection, std::uint32_t code)
{
    auto it = m_peers.find(connection);
    if (it == m_peers.end())
        return;
    // A graceful close sends what was sent before it.
    feed(connection, true);
    enet_peer_disconnect_later(static_cast<ENetPeer*>(it->second), code);
}

void UdpPeer::drop(ConnectionHandle connection, std::uint32_t code)
{
    if (auto* peer = static_cast<ENetPeer*>(forget(connection)))
        enet_peer_disconnect_now(peer, code);
}

bool UdpPeer::isConnected(ConnectionHandle connection) const
{
    auto it = m_peers.find(connection);
    return it != m_peers.end() && static_cast<ENetPeer*>(it->second)->state == ENET_PEER_STATE_CONNECTED;
}

std::uint32_t UdpPeer::remoteAddress(ConnectionHandle connection) const
{
    auto it = m_peers.find(connection);
    return it == m_peers.end() ? 0 : static_cast<ENetPeer*>(it->second)->address.host;
}

void UdpPeer::expireHandshakes(std::uint32_t maxAgeMs, std::size_t maxPerAddress)
{
    if (m_host == nullptr)
        return;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    ENetHost* host = hostOf(m_host);
    std::map<void*, Handshake> seen;
    std::map<enet_uint32, std::vector<ENetPeer*>> byAddress;
    for (ENetPeer* peer = host->peers; peer < host->peers + host->peerCount; ++peer) {
        // Incoming handshakes only: the peer answered a connect request and waits for its
        // acknowledgement. Reported connections carry a handle and are the owner's business.
        if (peer->data != nullptr ||
            (peer->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer->state != ENET_PEER_STATE_CONNECTION_PENDING))
            continue;
        Handshake entry{peer->connectID, now};
        if (auto it = m_handshakes.find(peer); it != m_handshakes.end() && it->second.connectId == peer->connectID)
            entry = it->second;
        if (now - entry.firstSeenMs > std::int64_t(maxAgeMs)) {
            enet_peer_reset(peer);
            continue;
        }
        seen[peer] = entry;
        byAddress[peer->address.host].push_back(peer);
    }
    for (auto& [address, peers] : byAddress) {
        if (peers.size() <= maxPerAddress)
            continue;
        std::stable_sort(peers.begin(), peers.end(), [&](ENetPeer* a, ENetPeer* b) {
            return seen[a].firstSeenMs > seen[b].firstSeenMs;
        });
        for (std::size_t i = maxPerAddress; i < peers.size(); ++i) {
            seen.erase(peers[i]);
            enet_peer_reset(peers[i]);
        }
    }
    m_handshakes = std::move(seen);
}

void UdpPeer::setTimeout(ConnectionHandle connection, std::uint32_t timeoutMs)
{
    auto it = m_peers.find(connection);
    if (it == m_peers.end())
        return;
    enet_peer_timeout(static_cast<ENetPeer*>(it->second), 0, timeoutMs, timeoutMs);
    m_watched[connection] = {timeoutMs, enet_time_get()};
}

void UdpPeer::close(std::uint32_t waitMs)
{
    if (m_host == nullptr)
        return;
    while (!m_waiting.empty())
        dropWaiting(m_waiting.begin()->first);
    for (auto& [handle, peer] : m_peers)
        enet_peer_disconnect_later(static_cast<ENetPeer*>(peer), 0);
    if (waitMs > 0 && !m_peers.empty()) {
        ENetEvent raw{};
        // Lets the disconnect notices leave; whatever else arrives meanwhile is dropped.
        while (enet_host_service(hostOf(m_host), &raw, waitMs) > 0) {
            if (raw.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(raw.packet);
        }
    } else {
        enet_host_flush(hostOf(m_host));
    }
    m_peers.clear();
    m_handed.clear();
    m_watched.clear();
    m_lost.clear();
    m_handshakes.clear();
    enet_host_destroy(hostOf(m_host));
    m_host = nullptr;
}

}  // namespace platform::net
