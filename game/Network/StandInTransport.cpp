/*
 * Simulates a server's answers in memory, driven by a script. The client's calls set a waiting
 * state, and a later receivePackets answers it, moving at most one step per call: connecting to
 * game info received, verifying checksums to ready to join, joining to playing. The sends between
 * those steps are the caller's part. The listen server keeps a started flag and owns the object
 * replication manager.
 */
#include "game/Network/StandInTransport.h"

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "game/Session/Managers/PlayerManager.h"

StandInTransport::StandInTransport(bool storePlatform, std::uint64_t localUserId)
    : m_bStorePlatform(storePlatform), m_uLocalUserId(localUserId)
{
}

void StandInTransport::disconnect()
{
    m_bDisconnected = true;
    m_eConnectionState = ConnectionState_Disconnected;
}

bool StandInTransport::connectToHost(std::uint64_t hostId, const std::string& passphrase)
{
    // A refused call leaves the state and the recorded target untouched.
    if (m_script.refuseConnect) return false;
    m_connectedHostId = hostId;
    m_connectedPassphrase = passphrase;
    m_eConnectionState = ConnectionState_Connecting;
    return true;
}

bool StandInTransport::connectToAddress(const std::string& address, const std::string& port)
{
    if (m_script.refuseConnect) return false;
    m_connectedAddress = address;
    m_connectedPort = port;
    m_eConnectionState = ConnectionState_Connecting;
    return true;
}

bool StandInTransport::sendChecksums()
{
    m_eConnectionState = ConnectionState_VerifyingChecksums;
    return true;
}

void StandInTransport::sendJoinRequest() { m_eConnectionState = ConnectionState_Joining; }

void StandInTransport::receiveDisconnect(bool kicked)
{
    // The reason is stored only here; a plain disconnect() leaves it unchanged.
    m_disconnectReason = std::string(kicked ? ErrorKind::KickedFromServer : ErrorKind::ServerShutdown);
    m_eConnectionState = ConnectionState_Disconnected;
    disconnect();
}

void StandInTransport::receivePackets(bool loading)
{
    if (m_script.receiveFault) {
        // The fault is taken out of the script before it runs, so that even if it throws, the next
        // receive proceeds normally.
        auto fault = std::move(m_script.receiveFault);
        m_script.receiveFault = nullptr;
        fault();
    }
    if (m_eConnectionState == ConnectionState_Disconnected) return;
    // Checked before the normal answer, so a kick replaces it: with 3 the client is kicked instead
    // of getting its checksum verdict. With 6 the kick comes one receive after the join was
    // accepted.
    if (m_script.kickInState != 0 && m_eConnectionState == m_script.kickInState) {
        receiveDisconnect(true);
        return;
    }
    switch (m_eConnectionState) {
    case ConnectionState_Connecting:
        // Without an answer the client stays in this state, and each later receive checks the
        // script again.
        if (!m_script.answers) break;
        m_uServerId = m_script.serverId;
        m_receivedGameInfo = m_script.serverGameInfo;
        m_eConnectionState = ConnectionState_GameInfoReceived;
        break;
    case ConnectionState_VerifyingChecksums:
        if (m_script.acceptChecksums) m_eConnectionState = ConnectionState_ReadyToJoin;
        break;
    case ConnectionState_Joining:
        if (!m_script.acceptsJoin) break;
        m_eConnectionState = ConnectionState_Playing;
        // The session's player list receives the local player's record.
        if (g_vorlixPlayerManager != nullptr) g_vorlixPlayerManager->addPlayer(m_uLocalUserId);
        break;
    default:
        break;
    }
}

bool StandInListenServer::start(const std::string& savePath, const std::string& port, const GameInfo& gameInfo)
{
    if (m_bFailStart) return false;
    m_bStarted = true;
    return true;
}

void StandInListenServer::initialize()
{
    m_bInitialized = true;
    // A repeated call keeps the existing manager; after shutdown() a new one is made.
    if (!m_netObjManager) m_netObjManager = std::make_unique<NetObjManager>();
}

void StandInListenServer::shutdown()
{
    m_bStarted = false;
    m_netObjManager.reset();
}
