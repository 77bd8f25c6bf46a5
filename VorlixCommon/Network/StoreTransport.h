#pragma once
// The store platform's peer-to-peer transport: client and server over the platform's peer link,
// addressed by platform user ids. Every packet is compressed after its id byte; large unreliable
// server updates go as split pieces. A client first sends the session passphrase (178) and waits
// for 179 before it asks to join.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "VorlixCommon/Network/NetworkClient.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Network/P2PPacketCodec.h"
#include "platform/store/PeerLink.h"

class StoreNetworkSend : public NetworkSendInterface {
public:
    explicit StoreNetworkSend(platform::store::PeerLink& link) : m_link(link) {}
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel) override;
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
              bool bSplitPacket) override;
    bool canReach(std::uint64_t userId) const override { return m_link.isReachable(userId); }

private:
    platform::store::PeerLink& m_link;
    std::uint32_t m_uSplitCounter = 0;
    std::vector<std::uint8_t> m_compressed;
};

class StoreNetworkClient : public NetworkClient {
public:
    // Rich presence as the platform keeps it; the passphrase is one of its values.
    using PresenceSetter = std::function<void(const std::string& key, const std::string& value)>;

    StoreNetworkClient(platform::store::PeerLink& link, PresenceSetter presence = nullptr);
    ~StoreNetworkClient() override;

    void initialize(bool bListenServer) override;
    void disconnect() override;
    void receive(bool bHandshakeOnly) override;
    std::uint64_t getOwnUserId() const override { return m_link.getLocalUserId(); }
    std::uint64_t getServerUserId() const override { return m_uServerUserId; }
    void onConnectionStateChanged() override;

    bool connect(std::uint64_t serverUserId, const std::string& passphrase);

    // The link sends nothing again, and a connect request is the first message of its session:
    // when the host's socket drops it, nothing tells either side. Until the host accepts, the
    // request goes again every kConnectResendMs, at most kConnectResends times.
    static constexpr std::int64_t kConnectResendMs = 1000;
    static constexpr int kConnectResends = 20;

private:
    bool sendConnectRequest();
    bool readPacket(int channel, platform::store::P2PPacket& packet);
    void dispatch(const std::vector<std::uint8_t>& compressed);
    void updatePresence();

    platform::store::PeerLink& m_link;
    PresenceSetter m_presence;
    std::uint64_t m_uServerUserId = 0;
    std::string m_passphrase;
    P2PSplitAssembler m_assembler;
    // The host accepted the connect; until then, when the request goes again and how often it may.
    bool m_bAccepted = false;
    std::int64_t m_iResendAtMs = 0;
    int m_iResendsLeft = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class StoreNetworkServer : public NetworkServer {
public:
    enum AccessMode : std::uint32_t {
        Access_AllowedUsers = 0,
        Access_Friends = 1,
        Access_Passphrase = 2,
        Access_Anyone = 3,
    };

    explicit StoreNetworkServer(platform::store::PeerLink& link);
    ~StoreNetworkServer() override;

    void initialize() override;
    bool start(int maxConnections, const std::string& port) override;
    // After a shutdown notice, waits (at most kShutdownLingerMs) for the told players to leave.
    void stop() override;
    void receive() override;

    static constexpr std::int64_t kShutdownLingerMs = 2000;

    void setAccessMode(AccessMode mode) { m_eAccessMode = mode; }
    // Checked on every connect while set. Never logged.
    void setPassphrase(const std::string& passphrase) { m_passphrase = passphrase; }
    void allowUser(std::uint64_t user) { m_allowedUsers.insert(user); }
    // How long an accepted session may go without a connect request before it is closed.
    static constexpr std::int64_t kDefaultJoinTimeoutMs = 30000;
    void setJoinTimeoutMs(std::int64_t ms) { m_iJoinTimeoutMs = ms; }
    // As long as a player's own link waits for a silent host.
    static constexpr std::int64_t kDefaultLostUserKeptMs = 120000;
    void setLostUserKeptMs(std::int64_t ms) { m_iLostUserKeptMs = ms; }
    // Users let go who have not spoken since.
    std::size_t lostUserCount() const { return m_lostUsers.size(); }
    // Bytes of the messages decoded so far.
    std::uint64_t decodedBytes() const { return m_uDecodedBytes; }
    void blockUser(std::uint64_t user) { m_blockedUsers.insert(user); }
    // Friendship and display names as the platform knows them.
    std::function<bool(std::uint64_t user)> isFriend;
    std::function<std::string(std::uint64_t user)> personaName;

    bool isAdmitted(std::uint64_t user) const;
    bool isConnected(std::uint64_t user) const { return m_connectedUsers.count(user) != 0; }

protected:
    std::string displayNameFor(std::uint64_t userId, const std::string& requestedName) const override;

private:
    void onConnectRequest(std::uint64_t user, const std::vector<std::uint8_t>& message);
    // A user's leave: its notice, or its session ended by the link (gone or silent too long).
    void onLeave(std::uint64_t user);
    // Drops what the server holds for the user.
    void forget(std::uint64_t user);

    platform::store::PeerLink& m_link;
    std::string m_passphrase;
    std::set<std::uint64_t> m_allowedUsers;
    std::set<std::uint64_t> m_blockedUsers;
    std::set<std::uint64_t> m_connectedUsers;
    // Users let go (their leave notice, or silence): one that speaks again within
    // m_iLostUserKeptMs is told that its session is over, instead of playing on unheard, and told
    // again (at most every kLostUserToldEveryMs) while it speaks on: the word may be lost on its way.
    struct LostUser {
        std::int64_t sinceMs = 0;
        std::int64_t toldMs = 0;
        bool told = false;
    };
    static constexpr std::int64_t kLostUserToldEveryMs = 1000;
    std::map<std::uint64_t, LostUser> m_lostUsers;
    std::int64_t m_iLostUserKeptMs = kDefaultLostUserKeptMs;
    std::uint64_t m_uDecodedBytes = 0;
    // Users whose session was accepted and who have not asked to join yet, since when.
    std::map<std::uint64_t, std::int64_t> m_joiningSinceMs;
    std::int64_t m_iJoinTimeoutMs = kDefaultJoinTimeoutMs;
    AccessMode m_eAccessMode = Access_Anyone;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
