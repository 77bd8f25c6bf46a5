#pragma once
// Peer-to-peer packets between the store platform's users on this machine, over loopback UDP.
// Every running user binds one socket on 127.0.0.1 and publishes its port in a file named after
// its user id in a shared folder; a packet to a user goes to the port that user published, and a
// packet is accepted only from the port its claimed sender published.
//
// Sessions: sending to a user opens a session with that user. Packets from a user without a
// session are held and announced once through the session-request handler; accepting the
// session releases them, closing it drops them. A send to a user who publishes no port fails at
// once and is announced through the connect-fail handler.
//
// Reliable sends are carried whole (split into datagrams of at most 60000 bytes and joined again);
// loopback delivery does not lose datagrams while the receiver keeps up, so there is no resend.
// A receiver that falls behind does lose them (its socket buffer fills): reliable messages carry
// a count of their own per receiver, and the keep-alives the last count sent, so a receiver
// notices a lost one and ends the session with its sender instead of reading on past the gap.
//
// What a user sent and nobody has read yet is bounded (queueLimitBytes): a user whose waiting
// messages pass it is dropped like one who went silent. All users' unread messages together are
// bounded too (totalQueueLimitBytes), so that many ids from one program cannot add up what one
// may not: past it the user holding the most is dropped. Either way the link says why, once,
// through onPeerDropped, and the connect-fail handlers hear of the user.
//
// Once its owner names the channels it reads (readChannel), a message on any other channel is
// dropped as it arrives: nobody would ever read it. Messages from a user without a session are
// held only up to kMaxHeldBytesPerUser, and only for kHeldForMs: a user nobody accepts holds next
// to nothing and is forgotten. A message of many datagrams that has not arrived whole counts
// against the same bounds as it grows (a user without a session may not start one larger than
// what it may have held), and is forgotten when its next datagram has not come within kHeldForMs
// or its session ends.
//
// A pump reads at most kMaxDatagramsPerPump datagrams; the rest wait in the socket for the next.
// The ports users published are looked up in their files once and kept: the link watches its
// folder and looks a user's port up again only when that user's port or lock file changed. The
// folder is this login's own (OwnFolder): a link refuses to open in anyone else's.
//
// One program per user id: the first link to open holds a lock named after its id for as long
// as it is open (the system releases it when a program dies), and only the holder publishes and
// removes the port file. A port file whose lock nobody holds is a dead program's: its user is
// absent, so a send to it fails at once instead of waiting on a port nobody reads.
//
// A session ends on its own when its user stops answering: every link tells each user it holds
// a session with that it is alive (a keep-alive datagram about once a second), and a user who is
// gone (its port file unlocked or removed) or from whom nothing arrived within the time-out is
// announced through the connect-fail handlers, once, and its session closed. A second program under the same id (two copies under one login) opens
// unpublished: it reaches nobody but the holder, which refuses it with a clash notice instead of
// losing its own port file, and both sides hear of it through onIdClash.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/store/OwnFolder.h"

namespace platform::store {

using UserId = std::uint64_t;

enum class P2PSendType { Reliable, Unreliable };

struct P2PPacket {
    UserId sender = 0;
    std::vector<std::uint8_t> data;
};

class PeerLink {
public:
    static constexpr int kChannels = 8;
    // The same time-out as the direct transport's connections.
    static constexpr std::uint32_t kDefaultTimeoutMs = 120000;
    // Bytes one user's unread messages may take, each counted as the room its buffer takes and
    // kQueuedPacketOverhead (countedBytes); an unfinished one as the room taken so far. A join
    // queues the whole world the host sends while the client reads only its handshake channel,
    // a few megabytes for a large world: the limit is far above that, and still bounds a flood.
    static constexpr std::size_t kDefaultQueueLimitBytes = std::size_t(256) << 20;
    // All users together: as much as one may take, since a client's one host may need it all.
    static constexpr std::size_t kDefaultTotalQueueLimitBytes = kDefaultQueueLimitBytes;
    static constexpr std::size_t kQueuedPacketOverhead = 64;
    // What a user without a session may have waiting: its first messages are a connect request
    // of a few bytes.
    static constexpr std::size_t kMaxHeldBytesPerUser = 64 * 1024;
    static constexpr std::int64_t kHeldForMs = 10000;
    // A pump's share of a frame: far above what the players of a game send in one, and more than
    // the tiny datagrams the socket's buffer holds (some 10,000), so that a frame never leaves
    // behind what the buffer would have to drop; a sender faster than the reading costs a frame
    // no more than this many reads (some 10 ms) instead of holding it in the loop.
    static constexpr int kMaxDatagramsPerPump = 16384;

    // The folder where users publish their ports; VORLIX_P2P_FOLDER wins over the default under
    // the runtime or temporary folder.
    static std::string defaultFolder();

    explicit PeerLink(UserId self, std::string folder = defaultFolder());
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    bool open();
    // Why open failed, when it was the folder.
    const std::string& openError() const { return m_folderError; }
    void close();
    bool isOpen() const { return m_socket >= 0; }
    // False while another program holds this user id: nothing can reach this link.
    bool isPublished() const { return m_bPublished; }
    UserId getLocalUserId() const { return m_self; }

    bool sendP2PPacket(UserId to, const void* data, std::size_t byteCount, P2PSendType type, int channel);
    // Whether the user publishes a port (it runs and has its link open).
    bool isReachable(UserId user) const
    {
        readFolderChanges();
        std::uint16_t port = 0;
        return lookUpPort(user, port);
    }
    // Reads what the socket holds, then answers from the channel's queue.
    bool isP2PPacketAvailable(int channel);
    bool readP2PPacket(int channel, P2PPacket& packet);
    void acceptP2PSessionWithUser(UserId user);
    void closeP2PSessionWithUser(UserId user);

    std::function<void(UserId user)> onSessionRequest;
    // Every registered handler hears of every failed connect (client and server may share a link).
    void addConnectFailHandler(std::function<void(UserId user)> handler) { m_connectFailHandlers.push_back(std::move(handler)); }

    // Another program runs under this link's user id: the text says which side saw what. The
    // holder hears once per clashing socket; the other side hears when its packets are refused,
    // and its sends to that user id then count as failed connects.
    std::function<void(const std::string& text)> onIdClash;

    // Reads every waiting datagram, keeps the sessions alive, ends those whose user is gone or
    // silent, and delivers queued connect failures.
    void pump();
    // How long a session's user may stay silent; shorter in tests.
    void setTimeoutMs(std::uint32_t timeoutMs) { m_uTimeoutMs = timeoutMs; }
    // Smaller in tests.
    void setQueueLimitBytes(std::size_t bytes) { m_queueLimitBytes = bytes; }
    void setTotalQueueLimitBytes(std::size_t bytes) { m_totalQueueLimitBytes = bytes; }
    // Also how long an unfinished message waits for its next datagram.
    void setHeldForMs(std::int64_t ms) { m_iHeldForMs = ms; }
    void setDatagramsPerPump(int datagrams) { m_iDatagramsPerPump = datagrams; }
    // The owner reads this channel. Until a first channel is named every channel is kept; after,
    // messages on the others are dropped as they arrive.
    void readChannel(int channel);
    // Bytes of every user's unread, held and unfinished messages, as the limits count them.
    std::size_t totalQueuedBytes() const { return m_totalQueuedBytes; }
    // Users anything is kept for: a session, messages, counts, a time last heard, an announcement.
    std::size_t usersKept() const;
    // Bytes of the user's unread messages, as the limit counts them.
    std::size_t queuedBytes(UserId user) const
    {
        const auto it = m_queuedBytes.find(user);
        return it == m_queuedBytes.end() ? 0 : it->second;
    }

    // A user dropped for its flood or for reliable messages it sent that never arrived: the text
    // names the user and why (whether this program's socket dropped datagrams, or the user's own
    // count skipped messages).
    std::function<void(const std::string& text)> onPeerDropped;

private:
    struct Held {
        std::vector<std::pair<int, std::vector<std::uint8_t>>> messages;
        std::size_t bytes = 0;
        std::int64_t sinceMs = 0;
    };
    struct Partial {
        std::uint32_t sequence = 0;
        std::uint16_t received = 0;
        std::vector<std::uint8_t> data;
        // What the limits count of it: the bytes its buffer took.
        std::size_t bytes = 0;
        std::int64_t lastMs = 0;
    };
    using PartialMap = std::map<std::pair<UserId, int>, Partial>;

    // The port from the user's files (and kept), when its program runs.
    bool lookUpPort(UserId user, std::uint16_t& port) const;
    bool readPortFiles(UserId user, std::uint16_t& port) const;
    // Starts watching the folder and lists the users who publish a port.
    void watchFolder();
    // Forgets the kept ports of users whose port or lock file changed since the last call.
    void readFolderChanges() const;
    // Forgets every kept port and lists the users who publish one.
    void listPortFiles() const;
    // Adds a datagram to the user's unfinished message; false when the message is spoiled or over
    // its bounds (and forgotten), or the user dropped.
    bool growPartial(UserId sender, int channel, std::uint32_t sequence, std::uint16_t index, std::uint16_t count, const std::uint8_t* payload,
                     std::size_t payloadBytes, bool keep);
    void forgetPartial(PartialMap::iterator it);
    static std::size_t countedBytes(const std::vector<std::uint8_t>& data)
    {
        return data.capacity() + kQueuedPacketOverhead;
    }
    // Forgets unfinished messages whose next datagram has not come within kHeldForMs.
    void expirePartials(std::int64_t now);
    std::size_t partialBytes(UserId user) const
    {
        const auto it = m_partialBytes.find(user);
        return it == m_partialBytes.end() ? 0 : it->second;
    }
    void openSession(UserId user);
    // Sends the keep-alives that are due and ends the sessions whose user is gone or silent.
    void checkSessions();
    void deliver(UserId sender, int channel, std::vector<std::uint8_t> data);
    void enqueue(int channel, UserId sender, std::vector<std::uint8_t> data);
    // Drops the user holding the most while all users together hold more than their limit.
    void enforceTotalLimit();
    // Forgets what users nobody accepted sent longer than kHeldForMs ago.
    void expireHeld(std::int64_t now);
    bool keepsChannel(int channel) const { return m_uChannelsRead == 0 || (m_uChannelsRead >> channel & 1u) != 0; }
    // Ends the session with the user as a failed connect and says why.
    void dropPeer(UserId user, const std::string& why);
    // A reliable message or a keep-alive from the user: false (and the user dropped) when the
    // count shows reliable messages that never arrived.
    bool checkReliableCount(UserId user, std::uint32_t count, bool keepAlive);
    // A datagram under this link's own id that did not come from its own socket.
    void onOwnIdDatagram(std::uint8_t flags, std::uint16_t fromPort);
    // A datagram of the header alone: a clash notice or a keep-alive.
    void sendNotice(std::uint16_t toPort, std::uint8_t flags, std::uint32_t sequence = 0);

    UserId m_self;
    std::string m_folder;
    OwnFolder m_dir;
    std::string m_folderError;
    // The users with a port file in the folder, kept by its change notices (without them every
    // look-up reads the files), and the ports looked up since their files last changed (0: absent).
    mutable std::set<UserId> m_portFileUsers;
    mutable std::map<UserId, std::uint16_t> m_knownPorts;
    std::string m_portFile;
    int m_socket = -1;
    int m_lockFile = -1;
    bool m_bPublished = false;
    std::uint16_t m_uPort = 0;
    std::set<std::uint16_t> m_clashingPorts;
    bool m_bClashReported = false;
    std::uint32_t m_uSequence = 0;
    // Reliable messages sent to each user, and the count of the last one completed from each.
    std::map<UserId, std::uint32_t> m_reliableSent;
    std::map<UserId, std::uint32_t> m_reliableReceived;
    std::size_t m_queueLimitBytes = kDefaultQueueLimitBytes;
    std::size_t m_totalQueueLimitBytes = kDefaultTotalQueueLimitBytes;
    std::map<UserId, std::size_t> m_queuedBytes;
    std::size_t m_totalQueuedBytes = 0;
    std::uint32_t m_uChannelsRead = 0;
    std::int64_t m_iHeldForMs = kHeldForMs;
    int m_iDatagramsPerPump = kMaxDatagramsPerPump;
    // Datagrams the system dropped at this link's socket (its buffer was full), as last read, and
    // as it stood when each user's last reliable message arrived.
    std::uint32_t m_uSocketDrops = 0;
    std::map<UserId, std::uint32_t> m_socketDropsAtReliable;
    std::set<UserId> m_sessions;
    // Steady-clock milliseconds of the last datagram from each session's user.
    std::map<UserId, std::int64_t> m_lastHeardMs;
    std::uint32_t m_uTimeoutMs = kDefaultTimeoutMs;
    std::int64_t m_iNextCheckMs = 0;
    std::set<UserId> m_announced;
    std::map<UserId, Held> m_held;
    PartialMap m_partials;
    std::map<UserId, std::size_t> m_partialBytes;
    std::deque<P2PPacket> m_queues[kChannels];
    std::vector<UserId> m_failedConnects;
    std::vector<std::function<void(UserId)>> m_connectFailHandlers;
};

}  // namespace platform::store
