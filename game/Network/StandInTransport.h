#pragma once
// The connection until the networking subsystem exists: a server simulated in memory that
// answers a client the way a real one does (game info, checksum verdict, join result), or
// not at all, or with a kick. The listen server stand-in is the host's side of it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VorlixCommon/Network/NetObjManager.h"
#include "game/Network/NetworkClient.h"

class StandInTransport : public NetworkClient {
public:
    // How the simulated server behaves.
    struct Script {
        bool answers = true;            // false: connect is never answered
        bool acceptChecksums = true;
        bool acceptsJoin = true;
        bool refuseConnect = false;     // the connect call itself is refused
        GameInfo serverGameInfo = [] {
            GameInfo info;
            info.m_eGameMode = EGameMode::Creative;
            return info;
        }();
        std::uint64_t serverId = 0x1100001000000a1ull;
        // Kick (message 182) as soon as the client reaches this state; 0 = never.
        std::uint32_t kickInState = 0;
        // Thrown by the next receive, once.
        std::function<void()> receiveFault;
    };

    explicit StandInTransport(bool storePlatform, std::uint64_t localUserId = 0x1100001000000b2ull);

    void initialize(bool isHost) override { m_bIsHost = isHost; }
    void shutdown() override { m_bShutDown = true; }
    void disconnect() override;
    void receivePackets(bool loading) override;
    std::uint64_t getLocalUserId() const override { return m_uLocalUserId; }
    std::uint64_t getServerId() const override { return m_uServerId; }
    bool connectToHost(std::uint64_t hostId, const std::string& passphrase) override;
    bool connectToAddress(const std::string& address, const std::string& port) override;
    bool usesStorePlatform() const override { return m_bStorePlatform; }
    void sendPending() override { ++m_uPendingSends; }
    void sendInputState(std::uint32_t tick) override { ++m_uInputSends; }
    bool sendChecksums() override;
    void sendJoinRequest() override;
    void setConnectionState(ConnectionState state) override { m_eConnectionState = state; }

    // Message 182 (kicked) or 181 (server shut down) arriving now.
    void receiveDisconnect(bool kicked);

    Script m_script;
    std::uint64_t m_connectedHostId = 0;
    // What connectToHost was given, so that a test can see the passphrase reach the transport.
    std::string m_connectedPassphrase;
    std::string m_connectedAddress;
    std::string m_connectedPort;
    std::uint32_t m_uPendingSends = 0;
    std::uint32_t m_uInputSends = 0;
    bool m_bShutDown = false;
    bool m_bDisconnected = false;

private:
    bool m_bStorePlatform;
    bool m_bIsHost = false;
    std::uint64_t m_uLocalUserId;
    std::uint64_t m_uServerId = 0;
};

class StandInListenServer : public ListenServer {
public:
    // Object replication exists from here on: the host's process is the server.
    void initialize() override;
    bool start(const std::string& savePath, const std::string& port, const GameInfo& gameInfo) override;
    bool isStarted() const override { return m_bStarted; }
    void receivePackets() override {}
    void update() override {}
    void sendTickUpdates(std::uint32_t tick) override { ++m_uTickSends; }
    void sendTickStates(std::uint32_t tick) override {}
    void saveNow() override { ++m_uSaves; }
    LoadStepResult loadStartArea() override { return LoadStepResult::done(); }
    std::string getConnectKey() const override { return "local-connect-key"; }
    void notifyShutdown() override { ++m_uShutdownNotices; }
    void shutdown() override;

    bool m_bFailStart = false;
    bool m_bInitialized = false;
    std::uint32_t m_uTickSends = 0;
    std::uint32_t m_uSaves = 0;
    std::uint32_t m_uShutdownNotices = 0;

private:
    bool m_bStarted = false;
    std::unique_ptr<NetObjManager> m_netObjManager;
};
