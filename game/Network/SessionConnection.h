#pragma once
// The client side of a session's connection as the play state drives it, and the in-process
// server a host runs. LiveNetwork.h puts the network client and server behind them.
#include <cstdint>
#include <string>

#include "game/Application/GameInfo.h"
#include "game/States/GameState.h"

class Client2ServerEvents;

class SessionConnection {
public:
    enum ConnectionState : std::uint32_t {
        ConnectionState_Idle = 0,
        ConnectionState_Connecting = 1,
        ConnectionState_GameInfoReceived = 2,
        ConnectionState_VerifyingChecksums = 3,
        ConnectionState_ReadyToJoin = 4,
        ConnectionState_Joining = 5,
        ConnectionState_Playing = 6,
        ConnectionState_Disconnected = 7,
    };

    virtual ~SessionConnection() = default;
    virtual void initialize(bool isHost) = 0;
    virtual void shutdown() = 0;
    virtual void disconnect() = 0;
    // Receives and handles every waiting packet; throws the program's exceptions on errors.
    virtual void receivePackets(bool loading) = 0;
    virtual std::uint64_t getLocalUserId() const = 0;
    // 0 while not yet known.
    virtual std::uint64_t getServerId() const = 0;
    // Store-platform transport: (host id, passphrase); false when the call is refused.
    virtual bool connectToHost(std::uint64_t hostId, const std::string& passphrase) = 0;
    // Direct transport: (address, port); false when the call is refused.
    virtual bool connectToAddress(const std::string& address, const std::string& port) = 0;
    virtual bool usesStorePlatform() const = 0;
    virtual void sendPending() = 0;
    virtual void sendInputState(std::uint32_t tick) = 0;
    // Sends the file checksums and enters state 3; false on failure.
    virtual bool sendChecksums() = 0;
    // Sends the join request with the player's character and enters state 5.
    virtual void sendJoinRequest() = 0;
    virtual void setConnectionState(ConnectionState state) = 0;
    // A joined client's replication: applies the tick states received since the last call;
    // clientTick is the game tick at the start of this frame's ticks.
    virtual void processTickStates(std::uint32_t clientTick) = 0;
    // Asks the server for the list of players (164); false when not connected.
    virtual bool sendListPlayers() { return false; }
    // The session's request queues, drained by sendPending; null detaches them.
    virtual void setRequestQueues(Client2ServerEvents* queues) = 0;

    ConnectionState getConnectionState() const { return m_eConnectionState; }
    // The server's game info; mode EGameMode::Error until it arrived.
    const GameInfo& receivedGameInfo() const { return m_receivedGameInfo; }
    // Why the connection ended, as an error-kind key.
    const std::string& disconnectReason() const { return m_disconnectReason; }

protected:
    ConnectionState m_eConnectionState = ConnectionState_Idle;
    GameInfo m_receivedGameInfo;
    std::string m_disconnectReason;
};

class SessionSave;

class ListenServer {
public:
    virtual ~ListenServer() = default;
    // Creates the network server, object replication and the save database.
    virtual void initialize() = 0;
    // Opens the save and starts the network server; false on failure.
    virtual bool start(const std::string& savePath, const std::string& port, const GameInfo& gameInfo) = 0;
    virtual bool isStarted() const = 0;
    virtual void receivePackets() = 0;
    virtual void update() = 0;
    virtual void sendTickUpdates(std::uint32_t tick) = 0;
    virtual void sendTickStates(std::uint32_t tick) = 0;
    virtual void saveNow() = 0;
    virtual LoadStepResult loadStartArea() = 0;
    // The hosted session's open save, which the server loads areas of the world from; null when
    // the session has no save file.
    virtual void setSessionSave(SessionSave* save) {}
    // The passphrase a store-platform client uses to join this host.
    virtual std::string getConnectKey() const = 0;
    // Tells every client but the host that the server shuts down.
    virtual void notifyShutdown() = 0;
    virtual void shutdown() = 0;
};
