#pragma once
// The server side of a session's connections. Runs the join handshake per client (join request,
// session description, checksums, character data, join accepted), serves requests only to joined
// clients, relays broadcasts, and notices players leaving. What a request does is the request
// handler's business; the server only reads each record completely before handing it on.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Network/NetworkSendInterface.h"

class NetObjManager;
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/Network/SessionDescription.h"

// Receives the requests of joined clients. Every record arrives complete.
class ServerRequestHandler {
public:
    virtual ~ServerRequestHandler() = default;
    virtual void onPlayerJoined(std::uint64_t userId, const std::string& name, const std::string& characterJson) {}
    virtual void onPlayerLeft(std::uint64_t userId) {}
    virtual void onChat(std::uint64_t userId, const ChatLine& line) {}
    virtual void onBuild(std::uint64_t userId, const BuildRecord& record) {}
    virtual void onRemove(std::uint64_t userId, const RemoveRecord& record) {}
    virtual void onPaint(std::uint64_t userId, const PaintRecord& record) {}
    virtual void onPaintJoint(std::uint64_t userId, const JointPaintRecord& record) {}
    virtual void onRemoveJoint(std::uint64_t userId, std::uint32_t jointId) {}
    virtual void onPlaceLift(std::uint64_t userId, const PlaceLiftRecord& record) {}
    virtual void onClearLift(std::uint64_t userId, std::uint32_t liftId) {}
    virtual void onHit(std::uint64_t userId, const HitRecord& record) {}
    virtual void onConnect(std::uint64_t userId, const ConnectRecord& record) {}
    virtual void onImportCreation(std::uint64_t userId, const ImportCreationRequest& request) {}
    virtual void onExportCreation(std::uint64_t userId, std::uint32_t liftId) {}
    // 157, 158, 159 (the id tells which).
    virtual void onWeld(std::uint64_t userId, std::uint8_t id, const WeldRequest& request) {}
    virtual void onHeldItem(std::uint64_t userId, const HeldItemRequest& request) {}
    virtual void onWorldCreated(std::uint64_t userId, std::uint32_t worldId) {}
    virtual void onTransactions(std::uint64_t userId, const std::vector<TransactionRecord>& batch) {}
    virtual void onInputState(std::uint64_t userId, const InputStateMessage& input) {}
    // The user's own character has this id.
    virtual bool ownsCharacter(std::uint64_t userId, std::int32_t characterId) const { return false; }
    // One receiver-type-0 record (a tool state event) a client sent in 175, the stream at its
    // payload and holding exactly that: whether it may go on to the other clients.
    virtual bool acceptToolStateRecord(std::uint64_t userId, const BitStream& record) { return false; }
    // 169, 171, 172: the object id, then the stream at the object's own state.
    virtual void onObjectAction(std::uint64_t userId, std::uint8_t id, std::uint32_t objectId, BitStream& state) {}
    // 142 and 144.
    virtual void onClientData(std::uint64_t userId, std::uint8_t id, BitStream& data) {}
};

class NetworkServer {
public:
    enum class HandshakeState : std::uint8_t {
        AwaitingChecksums,  // 137 answered with 138
        ChecksumsAccepted,  // 177 sent
        Joined,             // 140 sent
    };
    struct ClientInstance {
        HandshakeState state = HandshakeState::AwaitingChecksums;
        std::string name;
        std::uint32_t lastInputTick = 0;
    };

    // Receiver types of broadcast records a client may send; the rest belong to the server.
    static const std::set<std::uint8_t>& clientBroadcastReceivers();
    // Character events: a client may send them for its own character only.
    static constexpr std::uint8_t kCharacterEventReceiver = 3;

    virtual ~NetworkServer();
    virtual void initialize() {}
    virtual void stop();
    virtual bool start(int maxConnections, const std::string& port) = 0;
    virtual void receive() = 0;

    // The description every joining client receives, with the server's own checksums filled.
    void setSessionDescription(const SessionDescription* description) { m_pSessionDescription = description; }
    // The host's own client: it skips the checksums and gets no replication.
    void setHostUserId(std::uint64_t userId) { m_uHostUserId = userId; }
    std::uint64_t getHostUserId() const { return m_uHostUserId; }
    void setRequestHandler(ServerRequestHandler* handler) { m_pRequestHandler = handler; }

    void handlePacket(std::uint64_t userId, const std::uint8_t* data, std::uint32_t byteCount);
    void onPlayerLeft(std::uint64_t userId);

    // Reliable on channel 1 to every joined client (but one).
    void sendToJoined(const BitStream& message, std::uint64_t except = 0);
    void sendChatToAll(const ChatLine& line);
    // 181 to every joined client but the host.
    void notifyShutdown();
    // 182 to a joined client.
    void kick(std::uint64_t userId);

    // Once per frame with a game tick: empties the save tracker's queues, then sends each joined
    // client but the host its queued update records (165, reliable), when there are any.
    void sendUpdates(NetObjManager& replication);
    // 165 to one client now: what was queued for it since its join.
    void sendUpdatesTo(NetObjManager& replication, std::uint64_t userId);
    // After the simulation: 166 (server tick, the client's last reported tick, tick states) to
    // each joined client but the host that has reported a tick; unreliable, may be split.
    void sendTickStates(NetObjManager& replication, std::uint32_t serverTick);

    bool isStarted() const { return m_bStarted; }
    const ClientInstance* findClient(std::uint64_t userId) const;
    const std::map<std::uint64_t, ClientInstance>& clients() const { return m_clients; }
    NetworkSendInterface* getSendInterface() const { return m_sendInterface.get(); }

protected:
    // The name the server shows for a player. Markup characters a name could use to pose as
    // another player or as a server line are removed.
    virtual std::string displayNameFor(std::uint64_t userId, const std::string& requestedName) const;
    bool sendTo(std::uint64_t userId, const BitStream& message, std::uint8_t channel);
    // Players the shutdown notice went to who have not left yet.
    bool toldPlayersRemain() const;

    std::shared_ptr<NetworkSendInterface> m_sendInterface;
    bool m_bStarted = false;
    const SessionDescription* m_pSessionDescription = nullptr;
    std::uint64_t m_uHostUserId = 0;
    ServerRequestHandler* m_pRequestHandler = nullptr;
    std::map<std::uint64_t, ClientInstance> m_clients;
    // Who the shutdown notice went to.
    std::set<std::uint64_t> m_shutdownTold;

private:
    void onJoinRequest(std::uint64_t userId);
    void onChecksums(std::uint64_t userId, ClientInstance& client, BitStream& in);
    void onCharacterData(std::uint64_t userId, ClientInstance& client, BitStream& in);
    void handleRequest(std::uint64_t userId, std::uint8_t id, ClientInstance& client, BitStream& in);
    void relayBroadcast(std::uint64_t userId, BitStream& in);
    bool isOwnCharacterEvent(std::uint64_t userId, std::uint8_t type, std::uint32_t bits, const BitStream& in) const;
    void refuse(std::uint64_t userId, std::uint8_t channel);
};

// Removes colour and tag markup ('#', '<', '>', control characters), replaces what is not UTF-8 and
// cuts to kMaxPlayerNameBytes, after a whole character.
std::string sanitizePlayerName(const std::string& name);
