#include "VorlixCommon/Network/StoreTransport.h"

#include <chrono>
#include <thread>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/NetworkIds.h"

using platform::store::P2PPacket;
using platform::store::P2PSendType;

namespace {

constexpr const char* kConnectionFailed = "CONNECTION_FAILED";

std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}


BitStream messageOf(std::uint8_t id)
{
    BitStream message;
    message.write(id);
    return message;
}

}  // namespace

// --- Send --------------------------------------------------------------------------------------

bool StoreNetworkSend::send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel)
{
    m_uBytesRequested += byteCount;
    if (pUserId == nullptr || !compressP2PPacket(static_cast<const std::uint8_t*>(data), byteCount, m_compressed))
        return false;
    m_uBytesSent += m_compressed.size();
    return m_link.sendP2PPacket(*pUserId, m_compressed.data(), m_compressed.size(), P2PSendType::Reliable, channel);
}

bool StoreNetworkSend::send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
                            bool bSplitPacket)
{
    VORLIX_ASSERT(channel == GameServer2ClientCh || !bSplitPacket);
    m_uBytesRequested += byteCount;
    if ((!bSplitPacket && byteCount > kP2PMaxPiece) || byteCount > kMaxMessageBytes) {
        VORLIX_ASSERT(0 && "Unreliable packet too big!");
        return false;
    }
    if (pUserId == nullptr || !compressP2PPacket(static_cast<const std::uint8_t*>(data), byteCount, m_compressed))
        return false;
    if (bSplitPacket && m_compressed.size() > kP2PMaxPiece) {
        std::size_t dataOffset = 0;
        for (const auto& piece : splitP2PPacket(m_compressed, ++m_uSplitCounter)) {
            m_link.sendP2PPacket(*pUserId, piece.data(), piece.size(), P2PSendType::Unreliable, channel);
            m_uBytesSent += piece.size();
            dataOffset += piece.size() - (dataOffset == 0 ? 11 : 7);
        }
        VORLIX_ASSERT(dataOffset == m_compressed.size());
        return true;
    }
    m_uBytesSent += m_compressed.size();
    return m_link.sendP2PPacket(*pUserId, m_compressed.data(), m_compressed.size(), P2PSendType::Unreliable, channel);
}

// --- Client ------------------------------------------------------------------------------------

StoreNetworkClient::StoreNetworkClient(platform::store::PeerLink& link, PresenceSetter presence)
    : m_link(link), m_presence(std::move(presence))
{
    m_link.readChannel(GameServer2ClientJoinCh);
    m_link.readChannel(GameServer2ClientCh);
    std::weak_ptr<bool> alive = m_alive;
    m_link.addConnectFailHandler([this, alive](std::uint64_t user) {
        if (alive.expired() || user != m_uServerUserId || m_uServerUserId == 0)
            return;
        enterDisconnected(kConnectionFailed);
    });
}

StoreNetworkClient::~StoreNetworkClient() = default;

void StoreNetworkClient::initialize(bool bListenServer)
{
    m_sendInterface = std::make_shared<StoreNetworkSend>(m_link);
    NetworkClient::initialize(bListenServer);
}

bool StoreNetworkClient::connect(std::uint64_t serverUserId, const std::string& passphrase)
{
    m_uServerUserId = serverUserId;
    m_passphrase = passphrase;
    m_bAccepted = false;
    m_iResendsLeft = kConnectResends;
    const bool sent = sendConnectRequest();
    m_eConnectionState = ConnectionState_Connecting;
    onConnectionStateChanged();
    return sent;
}

bool StoreNetworkClient::sendConnectRequest()
{
    BitStream message = messageOf(ID_C_P2P_CONNECT);
    message.writeString16(m_passphrase);
    m_iResendAtMs = steadyMs() + kConnectResendMs;
    return sendToServer(message, Client2GameServerJoinCh);
}

void StoreNetworkClient::disconnect()
{
    if (m_uServerUserId != 0) {
        sendToServer(messageOf(ID_C_JOIN_REFUSED), Client2GameServerJoinCh);
        m_link.closeP2PSessionWithUser(m_uServerUserId);
    }
    enterDisconnected("");
}

void StoreNetworkClient::updatePresence()
{
    if (!m_presence)
        return;
    const bool hasServer = m_uServerUserId != 0;
    m_presence("status", !hasServer ? "" : m_uServerUserId == getOwnUserId() ? "Hosting game" : "Playing game as client");
    m_presence("passphrase", hasServer ? m_passphrase : "");
    m_presence("connect", hasServer ? "-connect_steam_id " + std::to_string(m_uServerUserId) + " -friend_steam_id " +
                                          std::to_string(getOwnUserId())
                                    : "");
}

void StoreNetworkClient::onConnectionStateChanged()
{
    if (m_eConnectionState == ConnectionState_Disconnected) {
        m_uServerUserId = 0;
        m_passphrase.clear();
        updatePresence();
    } else if (m_eConnectionState == ConnectionState_Playing) {
        updatePresence();
    }
}

bool StoreNetworkClient::readPacket(int channel, P2PPacket& packet)
{
    while (m_link.readP2PPacket(channel, packet)) {
        if (packet.sender == m_uServerUserId && m_uServerUserId != 0)
            return true;
    }
    return false;
}

void StoreNetworkClient::dispatch(const std::vector<std::uint8_t>& compressed)
{
    std::vector<std::uint8_t> message;
    if (!decompressP2PPacket(compressed.data(), std::uint32_t(compressed.size()), message))
        return;
    if (message[0] == ID_C_P2P_CONNECT_ACCEPT) {
        // A request sent again may be accepted twice: the join is asked for once.
        if (!m_bAccepted)
            sendToServer(messageOf(ID_C_JOIN_REQUEST), Client2GameServerJoinCh);
        m_bAccepted = true;
        return;
    }
    handlePacket(message.data(), std::uint32_t(message.size()));
}

void StoreNetworkClient::receive(bool bHandshakeOnly)
{
    m_link.pump();
    if (m_eConnectionState == ConnectionState_Connecting && !m_bAccepted && m_iResendsLeft > 0 &&
        steadyMs() >= m_iResendAtMs) {
        --m_iResendsLeft;
        sendConnectRequest();
    }
    P2PPacket packet;
    while (m_eConnectionState != ConnectionState_Disconnected && readPacket(GameServer2ClientJoinCh, packet))
        dispatch(packet.data);
    if (bHandshakeOnly)
        return;
    while (m_eConnectionState != ConnectionState_Disconnected && readPacket(GameServer2ClientCh, packet)) {
        if (!packet.data.empty() && packet.data[0] == ID_C_P2P_SPLIT_PACKET) {
            const auto whole = m_assembler.addPiece(packet.data.data(), std::uint32_t(packet.data.size()));
            if (!whole.empty())
                dispatch(whole);
        } else {
            dispatch(packet.data);
        }
    }
}

// --- Server ------------------------------------------------------------------------------------

StoreNetworkServer::StoreNetworkServer(platform::store::PeerLink& link) : m_link(link)
{
    m_link.readChannel(Client2GameServerJoinCh);
    m_link.readChannel(Client2GameServerCh);
    std::weak_ptr<bool> alive = m_alive;
    m_link.onSessionRequest = [this, alive](std::uint64_t user) {
        if (alive.expired() || !isAdmitted(user))
            return;
        m_link.acceptP2PSessionWithUser(user);
        if (user != m_link.getLocalUserId() && !isConnected(user))
            m_joiningSinceMs.emplace(user, steadyMs());
    };
    m_link.addConnectFailHandler([this, alive](std::uint64_t user) {
        if (!alive.expired())
            onLeave(user);
    });
}

StoreNetworkServer::~StoreNetworkServer() { m_link.onSessionRequest = nullptr; }

void StoreNetworkServer::initialize()
{
    m_sendInterface = std::make_shared<StoreNetworkSend>(m_link);
    m_allowedUsers.insert(m_link.getLocalUserId());
    m_passphrase.clear();
    NetworkServer::initialize();
}

bool StoreNetworkServer::start(int, const std::string&)
{
    if (!m_link.isOpen() && !m_link.open())
        return false;
    m_bStarted = true;
    return true;
}

bool StoreNetworkServer::isAdmitted(std::uint64_t user) const
{
    if (m_blockedUsers.count(user) != 0)
        return false;
    switch (m_eAccessMode) {
    case Access_AllowedUsers: return m_allowedUsers.count(user) != 0;
    case Access_Friends: return m_allowedUsers.count(user) != 0 || (isFriend && isFriend(user));
    default: return true;
    }
}

std::string StoreNetworkServer::displayNameFor(std::uint64_t userId, const std::string& requestedName) const
{
    if (personaName) {
        const std::string known = personaName(userId);
        if (!known.empty())
            return sanitizePlayerName(known);
    }
    return NetworkServer::displayNameFor(userId, requestedName);
}

void StoreNetworkServer::forget(std::uint64_t user)
{
    m_connectedUsers.erase(user);
    onPlayerLeft(user);
}

void StoreNetworkServer::onLeave(std::uint64_t user)
{
    const bool connected = isConnected(user);
    forget(user);
    if (!connected)
        return;
    // The session ends on this side too, and whatever still speaks under the user's id is told
    // once that it is over: a notice the player's program did not mean, or a silence it woke from,
    // does not leave it playing against a host that no longer hears it.
    m_lostUsers[user] = LostUser{steadyMs()};
    m_link.closeP2PSessionWithUser(user);
}

void StoreNetworkServer::stop()
{
    // The players told of the shutdown read it from this link, and the link goes with the
    // program: it stays open until each has left (the leave notice a client answers the shutdown
    // with, or its session ended) or kShutdownLingerMs passed. Nothing is served meanwhile.
    if (m_bStarted && toldPlayersRemain()) {
        m_pRequestHandler = nullptr;
        const std::int64_t until = steadyMs() + kShutdownLingerMs;
        while (toldPlayersRemain() && steadyMs() < until) {
            receive();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    NetworkServer::stop();
}

void StoreNetworkServer::onConnectRequest(std::uint64_t user, const std::vector<std::uint8_t>& message)
{
    if (!isAdmitted(user))
        return;
    BitStream in(message.data(), message.size());
    std::uint8_t id = 0;
    std::string passphrase;
    (void)in.read(id);
    const bool hasPassphrase = in.getNumberOfUnreadBits() >= 8 && in.readString16(passphrase, kMaxPassphraseBytes);
    // Every connect proves the passphrase while the session has one, whatever the access mode.
    const bool refused = !hasPassphrase || (!m_passphrase.empty() && !sameSecret(passphrase, m_passphrase));
    if (refused) {
        sendTo(user, messageOf(ID_C_JOIN_REFUSED), GameServer2ClientJoinCh);
        m_link.closeP2PSessionWithUser(user);
        return;
    }
    forget(user);
    m_lostUsers.erase(user);
    m_connectedUsers.insert(user);
    sendTo(user, messageOf(ID_C_P2P_CONNECT_ACCEPT), GameServer2ClientJoinCh);
}

// A frame's share of the messages waiting: a flood of tiny ones leaves the rest for the next
// frames (its sender's queue bound still holds) instead of stopping this one. A frame decodes at
// most kMaxDecodedBytesPerReceive too: messages that decode large wait for the next frames alike.
constexpr int kMaxMessagesPerReceive = platform::store::PeerLink::kMaxDatagramsPerPump;
constexpr std::size_t kMaxDecodedBytesPerReceive = std::size_t(16) << 20;
// A connect request: its id, the passphrase's length and the passphrase.
constexpr std::uint32_t kMaxConnectRequestBytes = 1 + 2 + kMaxPassphraseBytes;

void StoreNetworkServer::receive()
{
    m_link.pump();
    const std::int64_t now = steadyMs();
    P2PPacket packet;
    std::vector<std::uint8_t> message;
    int budget = kMaxMessagesPerReceive;
    std::size_t decoded = 0;
    for (int channel : {int(Client2GameServerJoinCh), int(Client2GameServerCh)}) {
        for (; budget > 0 && decoded < kMaxDecodedBytesPerReceive && m_link.readP2PPacket(channel, packet); --budget) {
            if (packet.data.empty())
                continue;
            const std::uint64_t user = packet.sender;
            // The message id goes uncompressed: nothing is decoded for a sender not in play but
            // its connect request, and that only up to the size a connect request has.
            const bool connectRequest = channel == Client2GameServerJoinCh && packet.data[0] == ID_C_P2P_CONNECT;
            if (!connectRequest && !isConnected(user)) {
                auto lost = m_lostUsers.find(user);
                if (lost != m_lostUsers.end() && (!lost->second.told || now - lost->second.toldMs >= kLostUserToldEveryMs)) {
                    lost->second.told = true;
                    lost->second.toldMs = now;
                    sendTo(user, messageOf(ID_C_JOIN_REFUSED), GameServer2ClientJoinCh);
                }
                continue;
            }
            if (!decompressP2PPacket(packet.data.data(), std::uint32_t(packet.data.size()), message,
                                     connectRequest ? kMaxConnectRequestBytes : kMaxMessageBytes))
                continue;
            decoded += message.size();
            m_uDecodedBytes += message.size();
            if (connectRequest) {
                onConnectRequest(user, message);
            } else if (channel == Client2GameServerJoinCh && message[0] == ID_C_JOIN_REFUSED) {
                // A connected user's leave notice ends its session here and now.
                onLeave(user);
            } else {
                handlePacket(user, message.data(), std::uint32_t(message.size()));
            }
        }
    }
    // Users let go are told only while their own program may still be waiting.
    for (auto it = m_lostUsers.begin(); it != m_lostUsers.end();)
        it = now - it->second.sinceMs > m_iLostUserKeptMs ? m_lostUsers.erase(it) : std::next(it);
    // A session accepted for a user who never asks to join is let go, with whatever it holds.
    for (auto it = m_joiningSinceMs.begin(); it != m_joiningSinceMs.end();) {
        if (isConnected(it->first)) {
            it = m_joiningSinceMs.erase(it);
        } else if (now - it->second > m_iJoinTimeoutMs) {
            m_link.closeP2PSessionWithUser(it->first);
            it = m_joiningSinceMs.erase(it);
        } else {
            ++it;
        }
    }
}
