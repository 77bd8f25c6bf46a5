#pragma once
// The local player's side of a session's connection; the host runs one too, connected to the
// server in its own process. Owns the connection state, the session description the server sent
// and the tick-lag estimate; turns incoming messages into calls on the client's managers (the
// hooks) and raises the session-ending exceptions. Transports add connect, receive and sends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/Network/SessionDescription.h"
#include "VorlixCommon/Network/TickLag.h"

class Client2ServerEvents;

class NetworkClient {
public:
    enum ConnectionState : std::uint32_t {
        ConnectionState_None = 0,
        ConnectionState_Connecting = 1,
        ConnectionState_GameInfoReceived = 2,
        ConnectionState_SendingChecksums = 3,
        ConnectionState_ChecksumsAccepted = 4,
        ConnectionState_Joining = 5,
        ConnectionState_Playing = 6,
        ConnectionState_Disconnected = 7,
    };

    // Where incoming messages go; an unset hook drops its message.
    struct Hooks {
        std::function<void(const ChatLine& line)> chatLine;       // 135, names other than below
        std::function<void(const std::string& text)> warning;    // 135 "<WARNING>": a pop-up
        std::function<void(const std::string& text)> alert;      // 135 "<ALERT>", 136: message line
        std::function<void(BitStream& stream)> replicationUpdates;  // 165 (not on the host)
        std::function<void(BitStream& stream)> tickStates;          // 166 (not on the host)
        std::function<void(BitStream& stream)> broadcast;           // 174
        std::function<void(BitStream& stream)> scriptData;          // 143
        std::function<void(BitStream& stream)> genericData;         // 145
        std::function<void(float value)> audioValue;                // 173
        std::function<void(const ImportResultRecord& result)> importResult;  // 155
        std::function<void(const std::string& creationJson)> creationData;   // 156
        // 161: the world the server asks for; a client that is not the host creates it.
        std::function<void(std::uint32_t worldId)> createWorld;
        // The client answers 161 with 162 through its request queues.
        Client2ServerEvents* requestQueues = nullptr;
    };

    virtual ~NetworkClient();

    virtual void initialize(bool bListenServer);
    virtual void shutdown() {}
    virtual void disconnect() = 0;
    // Reads every waiting packet and hands each to handlePacket.
    virtual void receive(bool bHandshakeOnly) = 0;
    virtual std::uint64_t getOwnUserId() const = 0;
    // 0 while unknown.
    virtual std::uint64_t getServerUserId() const = 0;
    virtual void onConnectionStateChanged() {}

    // One incoming message. Throws InvalidChecksumException, ConnectionLostException or
    // VersionMismatchException where the join cannot go on.
    void handlePacket(const std::uint8_t* data, std::uint32_t byteCount);

    // Drains the request queues in their send order, one reliable message per record on channel 0.
    void sendPending(Client2ServerEvents& queues);
    void sendInputState(const InputStateMessage& input);
    // One reliable message of the game's own to the server (channel 0); false when unconnected.
    bool sendGameMessage(const BitStream& message);
    // Computes the checksums over the received description and sends them (state 3); false, with
    // nothing sent, when a folder could not be read.
    bool sendChecksums(const SessionDescription::ContentFolders& contentFolders = nullptr);
    // State 5, then 139 with the name and the character text.
    bool sendCharacterData(const CharacterData& data);
    bool sendListPlayers();

    ConnectionState getConnectionState() const { return m_eConnectionState; }
    void setConnectionState(ConnectionState state) { m_eConnectionState = state; }
    const SessionDescription& getSessionDescription() const { return m_sessionDescription; }
    const std::string& getDisconnectReason() const { return m_disconnectReason; }
    TickLag* getTickLag() const { return m_tickLag.get(); }
    const std::shared_ptr<TickLag>& getTickLagShared() const { return m_tickLag; }
    NetworkSendInterface* getSendInterface() const { return m_sendInterface.get(); }
    Hooks& hooks() { return m_hooks; }
    bool isListenServerClient() const { return m_bListenServer; }

protected:
    bool sendToServer(const BitStream& message, std::uint8_t channel);
    // State 7 with the reason (kept when empty), then the state-change notice.
    void enterDisconnected(const std::string& reason);
    // Let go by the server (its shutdown, a kick): keeps the reason and ends the connection from
    // this side as well, so that the server hears the client is gone.
    void endSession(const std::string& reason);

    std::shared_ptr<NetworkSendInterface> m_sendInterface;
    ConnectionState m_eConnectionState = ConnectionState_None;
    SessionDescription m_sessionDescription;
    std::shared_ptr<TickLag> m_tickLag;
    std::string m_disconnectReason;
    Hooks m_hooks;
    bool m_bListenServer = false;
};
