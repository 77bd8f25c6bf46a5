#include "platform/store/PeerLink.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::store {

namespace {

// Datagram header: magic, sender id, channel, flags, message sequence, fragment index and count.
// A reliable message's sequence is its count among the reliable messages to its receiver, from
// 1; a keep-alive's the count of the last one sent to its receiver.
constexpr std::uint8_t kMagic = 0x56;
constexpr std::size_t kHeaderBytes = 1 + 8 + 1 + 1 + 4 + 2 + 2;
constexpr std::size_t kFragmentBytes = 60000;
constexpr std::size_t kMaxMessageBytes = 1u << 21;
constexpr std::size_t kMaxHeldPerUser = 256;
// Flags byte: bit 0 reliable; bit 1 a clash notice (the holder of the sender id refuses the
// receiver, which runs under the same id); bit 2 a keep-alive, which carries nothing.
constexpr std::uint8_t kFlagReliable = 1;
constexpr std::uint8_t kFlagIdClash = 2;
constexpr std::uint8_t kFlagKeepAlive = 4;
constexpr std::int64_t kKeepAliveIntervalMs = 1000;

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The id's lock is an open-file-description lock: the system drops it with the last descriptor
// of its holder, also when the holder is killed, and testing it takes nothing from anyone (a
// probe that took the lock for a moment could make a starting holder think its id taken).
bool takeLock(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool lockIsHeld(const OwnFolder& folder, const std::string& name)
{
    const int fd = folder.openFile(name, O_RDONLY);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void putLE(std::uint8_t* p, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

std::uint64_t getLE(const std::uint8_t* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(p[i]) << (8 * i);
    return value;
}

// The user of "<id>.port" or "<id>.lock", and which of the two; 0 for any other name.
UserId userOfFile(const char* name, bool& isPort)
{
    const char* end = name + std::strlen(name);
    UserId user = 0;
    const auto parsed = std::from_chars(name, end, user);
    if (parsed.ec != std::errc() || user == 0)
        return 0;
    const std::string_view rest(parsed.ptr, std::size_t(end - parsed.ptr));
    isPort = rest == ".port";
    return isPort || rest == ".lock" ? user : 0;
}

}  // namespace

std::string PeerLink::defaultFolder()
{
    if (const char* folder = std::getenv("VORLIX_P2P_FOLDER"); folder != nullptr && *folder != '\0')
        return folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/vorlix-p2p";
    return (std::filesystem::temp_directory_path() / ("vorlix-p2p-" + std::to_string(::getuid()))).string();
}

PeerLink::PeerLink(UserId self, std::string folder) : m_self(self), m_folder(std::move(folder)) {}

PeerLink::~PeerLink() { close(); }

bool PeerLink::open()
{
    if (m_socket >= 0)
        return true;
    m_folderError.clear();
    if (!m_dir.open(m_folder)) {
        m_folderError = "Peer link: " + m_dir.error();
        return false;
    }
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return false;
    int buffer = 8 << 20;
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    // Each datagram read says how many the system dropped at this socket: a lost reliable
    // message is then told apart from one its sender skipped.
    int dropCount = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_RXQ_OVFL, &dropCount, sizeof(dropCount));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close();
        return false;
    }
    m_uPort = ntohs(address.sin_port);
    watchFolder();
    // A holder takes its lock file away as it lets the id go: a lock taken on a file that was
    // taken away meanwhile holds nothing, and the file under the name is opened again.
    const std::string lockName = std::to_string(m_self) + ".lock";
    for (int attempt = 0;; ++attempt) {
        m_lockFile = m_dir.openFile(lockName, O_RDWR | O_CREAT);
        if (m_lockFile < 0 || attempt == 3) {
            close();
            return false;
        }
        if (!takeLock(m_lockFile)) {
            // Another program holds the id; its port file stays as it is.
            ::close(m_lockFile);
            m_lockFile = -1;
            return true;
        }
        struct stat held {}, named {};
        if (::fstat(m_lockFile, &held) == 0 && ::fstatat(m_dir.descriptor(), lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            break;
        ::close(m_lockFile);
        m_lockFile = -1;
    }
    m_bPublished = true;
    m_portFile = std::to_string(m_self) + ".port";
    if (!m_dir.writeFile(m_portFile, std::to_string(m_uPort) + "\n")) {
        close();
        return false;
    }
    return true;
}

void PeerLink::watchFolder()
{
    if (m_dir.watch())
        listPortFiles();
}

void PeerLink::listPortFiles() const
{
    m_portFileUsers.clear();
    m_knownPorts.clear();
    for (const std::string& name : m_dir.names()) {
        bool isPort = false;
        if (const UserId user = userOfFile(name.c_str(), isPort); user != 0 && isPort)
            m_portFileUsers.insert(user);
    }
}

void PeerLink::readFolderChanges() const
{
    m_dir.readChanges([this](const char* name, OwnFolder::Change change) {
        if (change == OwnFolder::Change::Missed) {
            // Changes were missed: know again what the folder holds.
            listPortFiles();
            return;
        }
        bool isPort = false;
        const UserId user = userOfFile(name, isPort);
        if (user == 0)
            return;
        // A lock file closed for writing is a program letting its id go, or dying.
        m_knownPorts.erase(user);
        if (isPort && change == OwnFolder::Change::Made)
            m_portFileUsers.insert(user);
        else if (isPort && change == OwnFolder::Change::Gone)
            m_portFileUsers.erase(user);
    });
}

void PeerLink::close()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    // Only the holder of the id removes its port file, and before it lets the id go.
    if (!m_portFile.empty()) {
        m_dir.removeFile(m_portFile);
        m_portFile.clear();
    }
    if (m_lockFile >= 0) {
        // Still held while it goes, so that nobody takes a lock on a file about to go.
        if (m_bPublished)
            m_dir.removeFile(std::to_string(m_self) + ".lock");
        ::close(m_lockFile);
        m_lockFile = -1;
    }
    m_portFileUsers.clear();
    m_knownPorts.clear();
    m_dir.close();
    m_bPublished = false;
    m_uPort = 0;
    m_clashingPorts.clear();
    m_bClashReported = false;
    m_sessions.clear();
    m_lastHeardMs.clear();
    m_reliableSent.clear();
    m_reliableReceived.clear();
    m_queuedBytes.clear();
    m_totalQueuedBytes = 0;
    m_uSocketDrops = 0;
    m_socketDropsAtReliable.clear();
    m_iNextCheckMs = 0;
    m_announced.clear();
    m_held.clear();
    m_partials.clear();
    m_partialBytes.clear();
    for (auto& queue : m_queues)
        queue.clear();
}

bool PeerLink::lookUpPort(UserId user, std::uint16_t& port) const
{
    // The holder reaches itself without the file, which nobody else may take from it.
    if (user == m_self && m_bPublished) {
        port = m_uPort;
        return true;
    }
    if (!m_dir.isWatched())
        return readPortFiles(user, port);
    if (m_portFileUsers.count(user) == 0)
        return false;
    auto known = m_knownPorts.find(user);
    if (known == m_knownPorts.end()) {
        std::uint16_t found = 0;
        known = m_knownPorts.emplace(user, readPortFiles(user, found) ? found : 0).first;
    }
    port = known->second;
    return port != 0;
}

bool PeerLink::readPortFiles(UserId user, std::uint16_t& port) const
{
    const std::string stem = std::to_string(user);
    std::string text;
    if (!m_dir.readFile(stem + ".port", 16, text))
        return false;
    unsigned value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || value == 0 || value > 0xFFFF)
        return false;
    // A killed program leaves its port file behind, but not its lock.
    if (!lockIsHeld(m_dir, stem + ".lock"))
        return false;
    port = std::uint16_t(value);
    return true;
}

void PeerLink::openSession(UserId user)
{
    if (m_sessions.insert(user).second)
        m_lastHeardMs[user] = nowMs();
}

void PeerLink::sendNotice(std::uint16_t toPort, std::uint8_t flags, std::uint32_t sequence)
{
    std::uint8_t p[kHeaderBytes] = {};
    p[0] = kMagic;
    putLE(p + 1, m_self, 8);
    p[10] = flags;
    putLE(p + 11, sequence, 4);
    putLE(p + 17, 1, 2);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(toPort);
    (void)::sendto(m_socket, p, sizeof(p), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
}

void PeerLink::checkSessions()
{
    const std::int64_t now = nowMs();
    if (now < m_iNextCheckMs)
        return;
    m_iNextCheckMs = now + std::min<std::int64_t>(kKeepAliveIntervalMs, std::max<std::int64_t>(m_uTimeoutMs / 4, 1));
    m_iNextCheckMs = std::min(m_iNextCheckMs, now + std::max<std::int64_t>(m_iHeldForMs / 4, 1));
    expireHeld(now);
    expirePartials(now);
    std::vector<UserId> gone;
    for (UserId user : m_sessions) {
        if (user == m_self)
            continue;
        std::uint16_t port = 0;
        const auto heard = m_lastHeardMs.find(user);
        const bool silent = heard != m_lastHeardMs.end() && now - heard->second > std::int64_t(m_uTimeoutMs);
        if (silent || !lookUpPort(user, port))
            gone.push_back(user);
        else
            sendNotice(port, kFlagKeepAlive, m_reliableSent[user]);
    }
    for (UserId user : gone) {
        closeP2PSessionWithUser(user);
        m_failedConnects.push_back(user);
    }
}

bool PeerLink::sendP2PPacket(UserId to, const void* data, std::size_t byteCount, P2PSendType type, int channel)
{
    if (m_socket < 0 || channel < 0 || channel >= kChannels || byteCount > kMaxMessageBytes)
        return false;
    readFolderChanges();
    std::uint16_t port = 0;
    if (!lookUpPort(to, port)) {
        m_failedConnects.push_back(to);
        return false;
    }
    openSession(to);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t fragments = byteCount == 0 ? 1 : (byteCount + kFragmentBytes - 1) / kFragmentBytes;
    if (type == P2PSendType::Unreliable && fragments > 1)
        return false;
    const std::uint32_t sequence = type == P2PSendType::Reliable ? ++m_reliableSent[to] : ++m_uSequence;
    std::vector<std::uint8_t> datagram(kHeaderBytes + kFragmentBytes);
    for (std::size_t i = 0; i < fragments; ++i) {
        const std::size_t offset = i * kFragmentBytes;
        const std::size_t take = std::min(kFragmentBytes, byteCount - offset);
        std::uint8_t* p = datagram.data();
        p[0] = kMagic;
        putLE(p + 1, m_self, 8);
        p[9] = std::uint8_t(channel);
        p[10] = type == P2PSendType::Reliable ? kFlagReliable : 0;
        putLE(p + 11, sequence, 4);
        putLE(p + 15, i, 2);
        putLE(p + 17, fragments, 2);
        if (take > 0)
            std::memcpy(p + kHeaderBytes, bytes + offset, take);
        const ssize_t sent = ::sendto(m_socket, p, kHeaderBytes + take, 0, reinterpret_cast<sockaddr*>(&address),
                                      sizeof(address));
        if (sent != ssize_t(kHeaderBytes + take)) {
            m_knownPorts.erase(to);  // looked up again on the next send
            return false;
        }
    }
    return true;
}

void PeerLink::readChannel(int channel)
{
    if (channel >= 0 && channel < kChannels)
        m_uChannelsRead |= 1u << channel;
}

void PeerLink::enqueue(int channel, UserId sender, std::vector<std::uint8_t> data)
{
    std::size_t& queued = m_queuedBytes[sender];
    const std::size_t bytes = countedBytes(data);
    if (queued + bytes > m_queueLimitBytes) {
        dropPeer(sender, "its unread messages passed " + std::to_string(m_queueLimitBytes) + " bytes");
        return;
    }
    queued += bytes;
    m_totalQueuedBytes += bytes;
    m_queues[channel].push_back({sender, std::move(data)});
    enforceTotalLimit();
}

void PeerLink::enforceTotalLimit()
{
    while (m_totalQueuedBytes > m_totalQueueLimitBytes) {
        UserId most = 0;
        std::size_t mostBytes = 0;
        // Users nobody accepted go first: ids enough, each below what it may hold, would
        // otherwise let go a user in a session as soon as it holds more than any one of them.
        for (const bool inSession : {false, true}) {
            const auto weigh = [&](UserId user) {
                if ((m_sessions.count(user) != 0) != inSession)
                    return;
                const auto held = m_held.find(user);
                const std::size_t all =
                    queuedBytes(user) + partialBytes(user) + (held == m_held.end() ? 0 : held->second.bytes);
                if (all > mostBytes) {
                    most = user;
                    mostBytes = all;
                }
            };
            for (const auto& entry : m_queuedBytes)
                weigh(entry.first);
            for (const auto& entry : m_held)
                weigh(entry.first);
            for (const auto& entry : m_partialBytes)
                weigh(entry.first);
            if (mostBytes != 0)
                break;
        }
        if (mostBytes == 0)
            break;  // the counts disagree with the queues: never loop on it
        dropPeer(most, "the unread messages of all users passed " + std::to_string(m_totalQueueLimitBytes) +
                           " bytes, and its " + std::to_string(mostBytes) + " bytes were the most");
    }
}

void PeerLink::expireHeld(std::int64_t now)
{
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (now - it->second.sinceMs <= m_iHeldForMs) {
            ++it;
            continue;
        }
        m_totalQueuedBytes -= std::min(m_totalQueuedBytes, it->second.bytes);
        // A later message from the user asks again.
        m_announced.erase(it->first);
        it = m_held.erase(it);
    }
}

void PeerLink::expirePartials(std::int64_t now)
{
    for (auto it = m_partials.begin(); it != m_partials.end();) {
        const auto next = std::next(it);
        if (now - it->second.lastMs > m_iHeldForMs)
            forgetPartial(it);
        it = next;
    }
}

void PeerLink::forgetPartial(PartialMap::iterator it)
{
    const UserId user = it->first.first;
    if (auto counted = m_partialBytes.find(user); counted != m_partialBytes.end()) {
        counted->second -= std::min(counted->second, it->second.bytes);
        if (counted->second == 0)
            m_partialBytes.erase(counted);
    }
    m_totalQueuedBytes -= std::min(m_totalQueuedBytes, it->second.bytes);
    m_partials.erase(it);
}

bool PeerLink::growPartial(UserId sender, int channel, std::uint32_t sequence, std::uint16_t index, std::uint16_t count,
                           const std::uint8_t* payload, std::size_t payloadBytes, bool keep)
{
    auto it = m_partials.find({sender, channel});
    if (index == 0 || (it != m_partials.end() && it->second.sequence != sequence)) {
        if (it != m_partials.end())
            forgetPartial(it);
        if (index != 0)
            return false;
        it = m_partials.emplace(std::make_pair(sender, channel), Partial{}).first;
        it->second.sequence = sequence;
    }
    if (it == m_partials.end())
        return false;
    Partial& partial = it->second;
    // Datagrams come in order on loopback; anything else spoils the message.
    if (index != partial.received) {
        forgetPartial(it);
        return false;
    }
    ++partial.received;
    partial.lastMs = nowMs();
    if (!keep)
        return true;
    // Room for the whole message at once: a buffer grown by doubling would leave the freed smaller
    // ones behind in the heap. What the limits count is the room taken, not the bytes in it.
    const std::size_t before = partial.data.capacity();
    if (index == 0)
        partial.data.reserve(std::min(std::size_t(count) * kFragmentBytes,
                                      m_sessions.count(sender) != 0 ? kMaxMessageBytes + kFragmentBytes
                                                                    : kMaxHeldBytesPerUser - kQueuedPacketOverhead));
    partial.data.insert(partial.data.end(), payload, payload + payloadBytes);
    const std::size_t grown = partial.data.capacity() - before;
    partial.bytes += grown;
    m_partialBytes[sender] += grown;
    m_totalQueuedBytes += grown;
    if (m_sessions.count(sender) != 0) {
        if (queuedBytes(sender) + partialBytes(sender) > m_queueLimitBytes) {
            dropPeer(sender, "its unread and unfinished messages passed " + std::to_string(m_queueLimitBytes) + " bytes");
            return false;
        }
    } else {
        // Never held whole: a user without a session may have no more than this waiting.
        const auto held = m_held.find(sender);
        if ((held == m_held.end() ? 0 : held->second.bytes) + partialBytes(sender) > kMaxHeldBytesPerUser) {
            forgetPartial(it);
            return false;
        }
    }
    enforceTotalLimit();
    return m_partials.count({sender, channel}) != 0;
}

void PeerLink::dropPeer(UserId user, const std::string& why)
{
    closeP2PSessionWithUser(user);
    m_failedConnects.push_back(user);
    if (onPeerDropped)
        onPeerDropped("Peer link: dropped user " + std::to_string(user) + ": " + why);
}

bool PeerLink::checkReliableCount(UserId user, std::uint32_t count, bool keepAlive)
{
    auto last = m_reliableReceived.find(user);
    if (keepAlive) {
        // Nothing counted from this user yet in this session: no base to compare with.
        if (last == m_reliableReceived.end() || m_sessions.count(user) == 0 || count == last->second)
            return true;
        if (std::int32_t(count - last->second) < 0) {
            // A new program under the user's id counts from the start again.
            m_reliableReceived.erase(last);
            return true;
        }
    } else {
        // The first message in a session sets the base; a count of 1 is a new program's first.
        if (last == m_reliableReceived.end() || count == 1 || count == last->second + 1) {
            m_reliableReceived[user] = count;
            m_socketDropsAtReliable[user] = m_uSocketDrops;
            return true;
        }
    }
    const std::uint32_t lost = count - last->second - (keepAlive ? 0 : 1);
    const auto dropsThen = m_socketDropsAtReliable.find(user);
    const std::uint32_t dropped =
        m_uSocketDrops - (dropsThen == m_socketDropsAtReliable.end() ? 0 : dropsThen->second);
    if (dropped != 0)
        dropPeer(user, std::to_string(lost) + " reliable message(s) it sent never arrived: this program's socket dropped " +
                           std::to_string(dropped) + " datagram(s) while it fell behind reading");
    else
        dropPeer(user, std::to_string(lost) + " reliable message(s) are missing from its own count, and this "
                       "program's socket dropped none: the sender skipped them");
    return false;
}

void PeerLink::deliver(UserId sender, int channel, std::vector<std::uint8_t> data)
{
    if (m_sessions.count(sender) != 0) {
        enqueue(channel, sender, std::move(data));
        return;
    }
    Held& held = m_held[sender];
    if (held.messages.empty())
        held.sinceMs = nowMs();
    const std::size_t bytes = countedBytes(data);
    if (held.messages.size() < kMaxHeldPerUser && held.bytes + bytes <= kMaxHeldBytesPerUser) {
        held.bytes += bytes;
        m_totalQueuedBytes += bytes;
        held.messages.emplace_back(channel, std::move(data));
    }
    if (m_announced.insert(sender).second && onSessionRequest)
        onSessionRequest(sender);
    enforceTotalLimit();
}

void PeerLink::pump()
{
    if (m_socket < 0)
        return;
    readFolderChanges();
    std::vector<std::uint8_t> datagram(kHeaderBytes + kFragmentBytes + 1);
    alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(std::uint32_t))];
    for (int read = 0; read < m_iDatagramsPerPump; ++read) {
        sockaddr_in from{};
        iovec buffer{datagram.data(), datagram.size()};
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof(from);
        header.msg_iov = &buffer;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof(control);
        const ssize_t got = ::recvmsg(m_socket, &header, 0);
        if (got < 0)
            break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                std::memcpy(&m_uSocketDrops, CMSG_DATA(c), sizeof(m_uSocketDrops));
        }
        if (std::size_t(got) < kHeaderBytes || datagram[0] != kMagic || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            continue;
        const UserId sender = getLE(datagram.data() + 1, 8);
        const int channel = datagram[9];
        const std::uint8_t flags = datagram[10];
        if (sender == m_self && !(m_bPublished && ntohs(from.sin_port) == m_uPort)) {
            onOwnIdDatagram(flags, ntohs(from.sin_port));
            continue;
        }
        if ((flags & kFlagIdClash) != 0)
            continue;
        const auto sequence = std::uint32_t(getLE(datagram.data() + 11, 4));
        const auto index = std::uint16_t(getLE(datagram.data() + 15, 2));
        const auto count = std::uint16_t(getLE(datagram.data() + 17, 2));
        if (channel >= kChannels || count == 0 || index >= count)
            continue;
        // Only the socket the sender published may speak for it. A port the folder's notices
        // have not told of yet (published since they were read) is read once more, and costs
        // no file.
        std::uint16_t port = 0;
        const auto published = [&] { return lookUpPort(sender, port) && port == ntohs(from.sin_port); };
        if (!published()) {
            readFolderChanges();
            if (!published())
                continue;
        }
        if (auto heard = m_lastHeardMs.find(sender); heard != m_lastHeardMs.end())
            heard->second = nowMs();
        if ((flags & kFlagKeepAlive) != 0) {
            (void)checkReliableCount(sender, sequence, true);
            continue;
        }
        const bool reliable = (flags & kFlagReliable) != 0;
        // A message on a channel nobody reads is never kept; a reliable one still counts.
        const bool keep = keepsChannel(channel);
        const std::size_t payload = std::size_t(got) - kHeaderBytes;
        if (count == 1) {
            if ((!reliable || checkReliableCount(sender, sequence, false)) && keep)
                deliver(sender, channel, std::vector<std::uint8_t>(datagram.begin() + kHeaderBytes, datagram.begin() + got));
            continue;
        }
        if (std::size_t(count) * kFragmentBytes > kMaxMessageBytes + kFragmentBytes)
            continue;
        if (!growPartial(sender, channel, sequence, index, count, datagram.data() + kHeaderBytes, payload, keep))
            continue;
        const auto partial = m_partials.find({sender, channel});
        if (partial->second.received == count) {
            std::vector<std::uint8_t> whole = std::move(partial->second.data);
            forgetPartial(partial);
            if ((!reliable || checkReliableCount(sender, sequence, false)) && keep)
                deliver(sender, channel, std::move(whole));
        }
    }
    checkSessions();
    std::vector<UserId> failed;
    failed.swap(m_failedConnects);
    for (UserId user : failed)
        for (auto& handler : m_connectFailHandlers)
            handler(user);
}

void PeerLink::onOwnIdDatagram(std::uint8_t flags, std::uint16_t fromPort)
{
    if (m_bPublished) {
        // Another program on this machine speaks under our id. Refuse it and say so once per
        // socket; it is never taken for us, and our own port file stays.
        sendNotice(fromPort, kFlagIdClash);
        if (m_clashingPorts.insert(fromPort).second && onIdClash)
            onIdClash("Refused a program that runs under this program's own user id " + std::to_string(m_self) +
                      " (from port " + std::to_string(fromPort) +
                      "): user ids clash; start the second program with a user id of its own (VORLIX_USER_ID)");
        return;
    }
    // Only the holder's published socket may refuse us.
    std::uint16_t holderPort = 0;
    if ((flags & kFlagIdClash) == 0 || !lookUpPort(m_self, holderPort) || holderPort != fromPort)
        return;
    m_failedConnects.push_back(m_self);
    if (!m_bClashReported && onIdClash) {
        m_bClashReported = true;
        onIdClash("Another program on this machine runs under this program's user id " + std::to_string(m_self) +
                  " and refused it: user ids clash; start this program with a user id of its own (VORLIX_USER_ID)");
    }
}

std::size_t PeerLink::usersKept() const
{
    std::set<UserId> users(m_sessions.begin(), m_sessions.end());
    users.insert(m_announced.begin(), m_announced.end());
    for (const auto* kept : {&m_reliableSent, &m_reliableReceived, &m_socketDropsAtReliable})
        for (const auto& entry : *kept)
            users.insert(entry.first);
    for (const auto& entry : m_lastHeardMs)
        users.insert(entry.first);
    for (const auto& entry : m_queuedBytes)
        users.insert(entry.first);
    for (const auto& entry : m_partialBytes)
        users.insert(entry.first);
    for (const auto& entry : m_held)
        users.insert(entry.first);
    return users.size();
}

bool PeerLink::isP2PPacketAvailable(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return false;
    return !m_queues[channel].empty();
}

bool PeerLink::readP2PPacket(int channel, P2PPacket& packet)
{
    if (!isP2PPacketAvailable(channel))
        return false;
    packet = std::move(m_queues[channel].front());
    m_queues[channel].pop_front();
    if (auto queued = m_queuedBytes.find(packet.sender); queued != m_queuedBytes.end()) {
        const std::size_t bytes = std::min(queued->second, countedBytes(packet.data));
        queued->second -= bytes;
        m_totalQueuedBytes -= std::min(m_totalQueuedBytes, bytes);
        if (queued->second == 0)
            m_queuedBytes.erase(queued);
    }
    return true;
}

void PeerLink::acceptP2PSessionWithUser(UserId user)
{
    openSession(user);
    auto it = m_held.find(user);
    if (it == m_held.end())
        return;
    Held held = std::move(it->second);
    m_held.erase(it);
    m_totalQueuedBytes -= std::min(m_totalQueuedBytes, held.bytes);
    for (auto& [channel, data] : held.messages) {
        enqueue(channel, user, std::move(data));
        if (m_sessions.count(user) == 0)
            break;  // dropped for the flood
    }
}

void PeerLink::closeP2PSessionWithUser(UserId user)
{
    m_sessions.erase(user);
    m_lastHeardMs.erase(user);
    m_announced.erase(user);
    if (auto held = m_held.find(user); held != m_held.end()) {
        m_totalQueuedBytes -= std::min(m_totalQueuedBytes, held->second.bytes);
        m_held.erase(held);
    }
    m_reliableReceived.erase(user);
    m_socketDropsAtReliable.erase(user);
    // The next session counts from the start again, which the other side takes as a new program's.
    m_reliableSent.erase(user);
    for (auto it = m_partials.lower_bound({user, INT_MIN}); it != m_partials.end() && it->first.first == user;) {
        const auto next = std::next(it);
        forgetPartial(it);
        it = next;
    }
    if (auto queued = m_queuedBytes.find(user); queued != m_queuedBytes.end()) {
        m_totalQueuedBytes -= std::min(m_totalQueuedBytes, queued->second);
        m_queuedBytes.erase(queued);
    }
    for (auto& queue : m_queues)
        std::erase_if(queue, [user](const P2PPacket& p) { return p.sender == user; });
}

}  // namespace platform::store
