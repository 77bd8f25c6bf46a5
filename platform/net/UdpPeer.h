#pragma once
// A UDP endpoint with connections, several ordering channels, reliable-ordered and
// unreliable-sequenced sends, connection and disconnection events and time-outs. The one place
// the program touches the UDP connection library.
//
// The library walks every packet queued on a connection each time it services the socket, so a
// burst of sends would make every later service slower. A connection therefore hands the library
// at most kLibraryBacklog packets at a time and keeps the rest itself, in send order, topping
// the library up as it sends; order across channels and send kinds stays as sent. What waits
// is bounded (setBacklogLimitBytes): a connection whose waiting packets would pass it (the other
// side takes them far slower than they are sent) is lost, reported as Disconnected with
// Cause::Backlog.
//
// The library notices a silent connection only when it next resends, and its resends come at
// doubling intervals, so its time-out can run over by more than half. A connection with a
// time-out is therefore also watched here: nothing heard from it within the time-out loses it,
// reported as Disconnected with Cause::TimedOut.
//
// The socket asks for a receive buffer of kReceiveBufferBytes, and poll drains it: datagrams that
// make no event (junk from anyone who can reach the port) are read on until the socket is empty
// or kMaxDatagramsPerRound were read since poll last said there was nothing, so that a flood
// costs a round no more than that share and the players' packets behind it are read in the same
// round instead of being dropped by the system.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform::net {

using ConnectionHandle = std::uint32_t;

struct PeerEvent {
    enum class Kind { Connected, Disconnected, Received };
    // Why a connection ended: the library said so (the other side closed it, or the library's
    // own time-out), or this endpoint lost it.
    enum class Cause { Library, TimedOut, Backlog };
    Kind kind = Kind::Received;
    Cause cause = Cause::Library;
    ConnectionHandle connection = 0;
    std::uint8_t channel = 0;
    // Disconnected: the code the other side gave when it closed the connection (0 for none or a
    // time-out).
    std::uint32_t code = 0;
    std::vector<std::uint8_t> data;
};

// The socket descriptors an endpoint listens on.
enum SocketFamily : unsigned {
    SocketFamily_IPv4 = 1,
    SocketFamily_IPv6 = 2,
};

class UdpPeer {
public:
    // Packets the library holds for one connection before the rest wait here.
    static constexpr std::size_t kLibraryBacklog = 1024;
    // Bytes that may wait for one connection, each packet counted with kWaitingPacketOverhead.
    // A join sends the whole world at once, a few megabytes for a large one and at most some
    // tens; the limit is far above what a connection that keeps up ever holds.
    static constexpr std::size_t kDefaultBacklogLimitBytes = std::size_t(256) << 20;
    static constexpr std::size_t kWaitingPacketOverhead = 64;
    // The system doubles what is asked (up to its own limit): some 10,000 one-byte datagrams, where
    // its default holds 256.
    static constexpr std::size_t kReceiveBufferBytes = std::size_t(4) << 20;
    // Datagrams read between two polls that find nothing: more than the buffer holds, some 10 ms
    // of reads.
    static constexpr std::size_t kMaxDatagramsPerRound = 16384;
    // The largest packet either side assembles from pieces. The library's own default (32 MiB)
    // let a connection that never showed the password make its host hold tens of megabytes.
    static constexpr std::size_t kMaxPacketBytes = std::size_t(1) << 20;

    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // A listening endpoint on the address ("" for any) and port (0: the system picks one), with
    // one socket per family asked for. The connection library carries IPv4 only, so asking for
    // IPv6 fails (supportsIpv6).
    bool listen(const std::string& address, std::uint16_t port, std::size_t maxConnections, std::uint8_t channels,
                unsigned families = SocketFamily_IPv4);
    static bool supportsIpv6() { return false; }
    // An endpoint for outgoing connections only.
    bool open(std::size_t maxConnections, std::uint8_t channels);
    // Starts a connection; 0 when it cannot be started. The Connected event follows.
    ConnectionHandle connect(const std::string& host, std::uint16_t port);
    bool send(ConnectionHandle connection, std::uint8_t channel, const void* data, std::size_t byteCount, bool reliable);
    // Next event, waiting at most waitMs; false when there is none.
    bool poll(PeerEvent& event, std::uint32_t waitMs = 0);
    // Sends what is queued now.
    void flush();
    // Graceful close: the other side sees Disconnected with the code.
    void disconnect(ConnectionHandle connection, std::uint32_t code);
    // Frees the connection's slot now: one notice with the code goes out, nothing waits for an
    // answer, and no Disconnected event follows here.
    void drop(ConnectionHandle connection, std::uint32_t code);
    // The other side's IPv4 address (network byte order); 0 for an unknown connection.
    std::uint32_t remoteAddress(ConnectionHandle connection) const;
    // Incoming connections still in the library's own handshake (never reported as Connected)
    // take a slot each. Frees those older than maxAgeMs, and from each address all but the
    // newest maxPerAddress, so that a flood of connect requests cannot hold the slots.
    void expireHandshakes(std::uint32_t maxAgeMs, std::size_t maxPerAddress);
    // Closes every connection (waiting up to waitMs for the notices to leave) and the socket.
    void close(std::uint32_t waitMs = 300);

    bool isOpen() const { return m_host != nullptr; }
    // The connection is established and not closing.
    bool isConnected(ConnectionHandle connection) const;
    // UDP payload bytes this endpoint sent and received, protocol headers included.
    std::uint64_t getBytesSent() const;
    std::uint64_t getBytesReceived() const;
    std::uint16_t getPort() const;
    // Lost-connection detection: the connection is dropped after timeoutMs without an answer.
    void setTimeout(ConnectionHandle connection, std::uint32_t timeoutMs);
    // Smaller in tests.
    void setBacklogLimitBytes(std::size_t bytes) { m_backlogLimitBytes = bytes; }
    // Bytes of the connection's waiting packets, as the limit counts them.
    std::size_t waitingBytes(ConnectionHandle connection) const;
    // Packets of the connection not yet handed to the library.
    std::size_t waitingPackets(ConnectionHandle connection) const;

private:
    bool create(const std::string& address, std::uint16_t port, bool bind, std::size_t maxConnections,
                std::uint8_t channels);

    struct Waiting {
        std::uint8_t channel = 0;
        void* packet = nullptr;
    };
    // Hands the connection's waiting packets to the library while it holds fewer than the
    // backlog; all of them when everything must go (before a graceful close).
    void feed(ConnectionHandle connection, bool all = false);
    void dropWaiting(ConnectionHandle connection);
    // Forgets everything kept for the connection and gives back its library peer (nullptr when
    // the connection is not known); the caller says goodbye to it.
    void* forget(ConnectionHandle connection);
    // Ends the connection here and reports it as Disconnected with the cause.
    void lose(ConnectionHandle connection, PeerEvent::Cause cause);
    // Loses the watched connections that have been silent for their time-out.
    void loseSilent();

    void* m_host = nullptr;
    ConnectionHandle m_nextHandle = 1;
    std::map<ConnectionHandle, void*> m_peers;
    // Packets handed to the library per connection since its queue was last counted.
    std::map<ConnectionHandle, std::size_t> m_handed;
    // Only connections with packets waiting have an entry.
    std::map<ConnectionHandle, std::deque<Waiting>> m_waiting;
    std::map<ConnectionHandle, std::size_t> m_waitingBytes;
    std::size_t m_backlogLimitBytes = kDefaultBacklogLimitBytes;
    struct Watch {
        std::uint32_t timeoutMs = 0;
        // Library time when the time-out was set: nothing heard before it counts.
        std::uint32_t sinceMs = 0;
    };
    std::map<ConnectionHandle, Watch> m_watched;
    // Disconnections found here, reported by poll before the library's events.
    std::deque<PeerEvent> m_lost;
    struct Handshake {
        std::uint32_t connectId = 0;
        std::int64_t firstSeenMs = 0;
    };
    // Library peers seen in their handshake, by peer.
    std::map<void*, Handshake> m_handshakes;
    // Datagrams read since poll last found nothing.
    std::size_t m_roundDatagrams = 0;
};

}  // namespace platform::net
