#pragma once
// The session connection and the listen server over the network client and server: direct UDP,
// or the store platform's peer link (one link per user, shared by a host's server and its own
// client). The server's frame update sends each remote client its queued replication records
// (165) and the tick step its tick states (166); a remote client applies both to its own
// registry. Once the host has joined, the server loads the start area from the session's save,
// and in the area-loading game mode the areas around the characters as they move. The host's
// client shares the session with the server, so the server enters each joined player into the
// session's player manager itself; a remote client has no player until replication brings it.
#include <cstdint>
#include <memory>
#include <string>

#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetObjReceiver.h"
#include "VorlixCommon/Network/NetworkClient.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "game/Network/AreaRequests.h"
#include "game/Network/SessionConnection.h"
#include "game/Network/SessionRequests.h"
#include "game/Network/StartAreaLoader.h"

namespace platform::store {
class PeerLink;
}

class LiveListenServer : public ListenServer {
public:
    // storeLink null: direct UDP with the given connection password.
    LiveListenServer(std::shared_ptr<platform::store::PeerLink> storeLink, std::string password);
    ~LiveListenServer() override;

    void initialize() override;
    bool start(const std::string& savePath, const std::string& port, const GameInfo& gameInfo) override;
    bool isStarted() const override { return m_server && m_server->isStarted(); }
    void receivePackets() override;
    void update() override;
    void sendTickUpdates(std::uint32_t tick) override {}
    void sendTickStates(std::uint32_t tick) override;
    void saveNow() override {}
    LoadStepResult loadStartArea() override;
    void setSessionSave(SessionSave* save) override { m_sessionSave = save; }
    std::string getConnectKey() const override { return m_connectKey; }
    void notifyShutdown() override;
    void shutdown() override;

    NetworkServer* server() const { return m_server.get(); }
    const std::shared_ptr<platform::store::PeerLink>& storeLink() const { return m_storeLink; }
    // Direct UDP: the port the server listens on (the system's pick for "0"); 0 otherwise.
    std::uint16_t port() const;
    // Direct UDP: what the host's own client shows to get the host's user id.
    std::uint64_t hostToken() const;
    // The user id the host's own client plays under.
    std::uint64_t hostUserId() const { return m_server ? m_server->getHostUserId() : 0; }

private:
    // Enters joining users into replication, the generic and script data and the players, and takes them out
    // again when they leave. The host's own client shares the server's objects and data.
    class JoinedPlayers : public ServerRequestHandler {
    public:
        explicit JoinedPlayers(LiveListenServer& owner) : m_owner(owner) {}
        void onPlayerJoined(std::uint64_t userId, const std::string& name, const std::string& characterJson) override;
        void onPlayerLeft(std::uint64_t userId) override;
        // Script data (142) goes to the session's script data store, with its sender.
        void onClientData(std::uint64_t userId, std::uint8_t id, BitStream& data) override;

    private:
        LiveListenServer& m_owner;
    };

    JoinedPlayers m_joinedPlayers{*this};
    // Answers every request of a joined client; joins and leaves go on to m_joinedPlayers.
    std::unique_ptr<ClientCommunication> m_requests;
    std::unique_ptr<NetObjManager> m_netObjManager;
    std::shared_ptr<platform::store::PeerLink> m_storeLink;
    std::string m_password;
    std::string m_connectKey;
    std::unique_ptr<NetworkServer> m_server;
    SessionDescription m_description;
    std::int32_t m_gameMode = 0;
    SessionSave* m_sessionSave = nullptr;
    // The joined players were told the game ends; they are told once.
    bool m_bShutdownNotified = false;
    AreaRequests m_areaRequests;
    StartAreaLoader m_startArea;
};

class LiveConnection : public SessionConnection {
public:
    // storeLink null: direct UDP. ownServer: the host's own server, whose port and token the
    // host's client connects with; null when joining.
    LiveConnection(std::shared_ptr<platform::store::PeerLink> storeLink, std::string password,
                   std::shared_ptr<LiveListenServer> ownServer, std::string playerName);
    ~LiveConnection() override;

    void initialize(bool isHost) override;
    void shutdown() override;
    void disconnect() override;
    void receivePackets(bool loading) override;
    std::uint64_t getLocalUserId() const override;
    std::uint64_t getServerId() const override { return m_client->getServerUserId(); }
    bool connectToHost(std::uint64_t hostId, const std::string& passphrase) override;
    bool connectToAddress(const std::string& address, const std::string& port) override;
    bool usesStorePlatform() const override { return m_storeLink != nullptr; }
    void sendPending() override;
    void sendInputState(std::uint32_t tick) override;
    bool sendChecksums() override;
    void sendJoinRequest() override;
    void setConnectionState(ConnectionState state) override;
    void setRequestQueues(Client2ServerEvents* queues) override { m_client->hooks().requestQueues = queues; }
    void processTickStates(std::uint32_t clientTick) override;
    bool sendListPlayers() override { return m_client->sendListPlayers(); }
    NetObjReceiver* receiver() const { return m_receiver.get(); }

    NetworkClient& client() const { return *m_client; }

private:
    // Copies the client's state, description and reason into what the play state reads.
    void mirror();

    std::shared_ptr<platform::store::PeerLink> m_storeLink;
    std::shared_ptr<LiveListenServer> m_ownServer;
    std::string m_playerName;
    std::unique_ptr<NetworkClient> m_client;
    // Null on the host, whose client shares the server's objects.
    std::unique_ptr<NetObjReceiver> m_receiver;
};

// Opens the peer link of the store platform's local user; null when it cannot be opened.
std::shared_ptr<platform::store::PeerLink> openStoreLink(std::uint64_t localUserId);
