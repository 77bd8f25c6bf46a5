#include "game/Network/LiveNetwork.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"

#include "game/Gui/Creations/CreationScreens.h"

#include <cstdlib>
#include <random>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/StoreTransport.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "game/Gui/ChatGui.h"
#include "game/Gui/GuiManager.h"
#include "game/Network/SessionInfo.h"
#include "game/Network/SessionRequests.h"
#include "game/SaveGame/SessionSave.h"
#include "game/Services/PopUpManager.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/GenericDataStore.h"
#include "game/Session/Managers/GenericDataManager.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/Managers/ScriptDataManager.h"
#include "platform/store/PeerLink.h"
#include "platform/store/StorePlatform.h"

namespace {

// The game mode whose world is loaded from the save around the characters as they move.
constexpr std::int32_t kAreaLoadingGameMode = static_cast<std::int32_t>(kInventoryGameMode);

std::uint64_t randomNonZero()
{
    std::random_device device;
    std::uint64_t value = 0;
    while (value == 0) value = (std::uint64_t(device()) << 32) ^ device();
    return value;
}

// What the local user's friends see of this session: whether the user hosts or plays, and how
// to join. The platform keeps it in memory and shows it to friends only.
void publishPresence(const std::string& key, const std::string& value)
{
    if (platform::store::StorePlatform* store = platform::store::StorePlatform::get()) store->setRichPresence(key, value);
}

}  // namespace

std::shared_ptr<platform::store::PeerLink> openStoreLink(std::uint64_t localUserId)
{
    auto link = std::make_shared<platform::store::PeerLink>(localUserId);
    // Two programs under one user id: both say so in their logs and on screen, and neither leaves
    // a game it runs because of the other.
    link->onIdClash = [](const std::string& text) {
        LOG_ERROR(text);
        pushErrorPopUp(std::string(ErrorKind::ErrorMessage), text);
    };
    // A peer dropped for a flood, or for reliable messages lost while this program fell behind:
    // its leave follows through the connect-fail handlers. A flooding program comes back under
    // new ids as often as it likes, so the lines are limited.
    link->onPeerDropped = [](const std::string& text) { LOG_WARNING_REMOTE(text); };
    if (!link->open()) {
        const std::string reason = link->openError().empty() ? std::string() : ": " + link->openError();
        LOG_ERROR("The store platform's peer link for user ", localUserId, " did not open", reason);
        // The game goes back to the menu: the player is told why, as for an id clash.
        pushErrorPopUp(std::string(ErrorKind::ErrorMessage), "The game's link to other players could not open" + reason);
        return nullptr;
    }
    if (!link->isPublished())
        LOG_WARNING("Another program on this machine runs under user id ", localUserId,
                    ": this one cannot be joined, and joining that program will be refused; start it with "
                    "a user id of its own (VORLIX_USER_ID)");
    return link;
}

// --- Listen server -----------------------------------------------------------------------------

LiveListenServer::LiveListenServer(std::shared_ptr<platform::store::PeerLink> storeLink, std::string password)
    : m_storeLink(std::move(storeLink)), m_password(std::move(password))
{
}

LiveListenServer::~LiveListenServer() { shutdown(); }

void LiveListenServer::initialize()
{
    // Replication's existence makes this process the server.
    if (!m_netObjManager) m_netObjManager = std::make_unique<NetObjManager>();
    if (m_storeLink) {
        auto server = std::make_unique<StoreNetworkServer>(*m_storeLink);
        m_connectKey = std::to_string(randomNonZero());
        server->setPassphrase(m_connectKey);
        server->setHostUserId(m_storeLink->getLocalUserId());
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<DirectNetworkServer>(m_password);
        // The host is the local user as the store platform knows it (its user id setting, or the
        // same id every run for one login), so that the save finds the host's own player again:
        // its place, hotbar and inventory. Joining players are given ids by the server.
        const platform::store::LocalUser host = platform::store::resolveLocalUser(
            platform::store::StoreSettings{}, [](const char* name) -> const char* { return std::getenv(name); });
        m_server->setHostUserId(host.id != 0 ? host.id : randomNonZero());
    }
    m_server->setRequestHandler(&m_joinedPlayers);
    m_server->initialize();
}

void LiveListenServer::JoinedPlayers::onPlayerJoined(std::uint64_t userId, const std::string& name,
                                                     const std::string& characterData)
{
    if (userId != m_owner.hostUserId()) {
        if (m_owner.m_netObjManager) m_owner.m_netObjManager->addClient(userId);
        if (g_vorlixGenericDataManager != nullptr) g_vorlixGenericDataManager->addClient(userId);
        if (g_vorlixScriptDataManager != nullptr) g_vorlixScriptDataManager->addClient(userId);
    }
    if (g_vorlixPlayerManager != nullptr) {
        g_vorlixPlayerManager->addPlayer(userId);
        g_vorlixPlayerManager->setPlayerName(userId, name);
        (void)g_vorlixPlayerManager->giveCharacter(userId, characterData);
    }
}

void LiveListenServer::JoinedPlayers::onPlayerLeft(std::uint64_t userId)
{
    if (m_owner.m_netObjManager) m_owner.m_netObjManager->removeClient(userId);
    if (g_vorlixGenericDataManager != nullptr) g_vorlixGenericDataManager->removeClient(userId);
    if (g_vorlixScriptDataManager != nullptr) g_vorlixScriptDataManager->removeClient(userId);
    if (g_vorlixPlayerManager != nullptr) g_vorlixPlayerManager->onPlayerLeft(userId);
}

void LiveListenServer::JoinedPlayers::onClientData(std::uint64_t userId, std::uint8_t id, BitStream& data)
{
    // The host's own client shares the store and never sends.
    if (id == ID_C_SCRIPT_DATA_TO_SERVER && userId != m_owner.hostUserId() && g_vorlixScriptDataManager != nullptr)
        g_vorlixScriptDataManager->receiveFromClient(userId, data);
    // Generic data from clients: projectile shots, which the projectile manager checks and relays.
    if (id == ID_C_GENERIC_DATA_TO_SERVER && userId != m_owner.hostUserId()) {
        if (auto* generic = dynamic_cast<GenericDataStore*>(g_vorlixGenericDataManager))
            generic->blobs().receiveFromClient(userId, data);
    }
}

void LiveListenServer::update()
{
    if (m_gameMode == kAreaLoadingGameMode && m_sessionSave != nullptr && g_vorlixGOMBase != nullptr) {
        m_areaRequests.update(*g_vorlixGOMBase, [this](std::uint16_t worldId, const float area[4]) {
            return m_sessionSave->database().requestLoadArea(worldId, area, logLoadedArea);
        });
    }
    if (!isStarted() || m_server->getSendInterface() == nullptr) return;
    if (m_netObjManager) m_server->sendUpdates(*m_netObjManager);
    if (m_requests) {
        m_requests->update();
        m_requests->sendClientUpdates(*m_server->getSendInterface());
    }
    if (g_vorlixMessageManager != nullptr) {
        g_vorlixMessageManager->setHostUserId(hostUserId());
        g_vorlixMessageManager->sendUserMessages(*m_server->getSendInterface());
    }
    if (g_vorlixGenericDataManager != nullptr) g_vorlixGenericDataManager->sendToClients(*m_server->getSendInterface());
    if (g_vorlixScriptDataManager != nullptr) g_vorlixScriptDataManager->sendToClients(*m_server->getSendInterface());
}

LoadStepResult LiveListenServer::loadStartArea()
{
    // A session without a save file has no stored world to bring in.
    if (m_sessionSave == nullptr) return LoadStepResult::done();
    return m_startArea.loadStartArea(*m_sessionSave, g_vorlixGOMBase, m_gameMode == kAreaLoadingGameMode,
                                     m_areaRequests);
}

void LiveListenServer::sendTickStates(std::uint32_t tick)
{
    if (isStarted() && m_netObjManager) m_server->sendTickStates(*m_netObjManager, tick);
}

bool LiveListenServer::start(const std::string& savePath, const std::string& port, const GameInfo& gameInfo)
{
    if (!m_server) return false;
    m_description = {};
    describeSession(gameInfo, m_description);
    m_gameMode = static_cast<std::int32_t>(gameInfo.m_eGameMode);
    m_areaRequests.clear();
    if (!m_description.computeChecksums()) return false;
    m_server->setSessionDescription(&m_description);
    m_requests = makeSessionRequests(m_description.gameMode);
    m_requests->setJoinHandler(&m_joinedPlayers);
    m_server->setRequestHandler(m_requests.get());
    return m_server->start(-1, port);
}

void LiveListenServer::receivePackets()
{
    if (!isStarted()) return;
    if (m_requests) {
        refreshSessionRequests(*m_requests);
        m_requests->setSendInterface(m_server->getSendInterface());
    }
    m_server->receive();
}

void LiveListenServer::notifyShutdown()
{
    if (m_bShutdownNotified || !isStarted()) return;
    m_bShutdownNotified = true;
    m_server->notifyShutdown();
    if (auto* direct = dynamic_cast<DirectNetworkServer*>(m_server.get())) direct->flush();
}

void LiveListenServer::shutdown()
{
    if (m_server) m_server->stop();
    m_sessionSave = nullptr;
    m_netObjManager.reset();
}

std::uint16_t LiveListenServer::port() const
{
    auto* direct = dynamic_cast<DirectNetworkServer*>(m_server.get());
    return direct != nullptr && direct->isStarted() ? direct->getPort() : 0;
}

std::uint64_t LiveListenServer::hostToken() const
{
    auto* direct = dynamic_cast<DirectNetworkServer*>(m_server.get());
    return direct != nullptr ? direct->getHostToken() : 0;
}

// --- Connection --------------------------------------------------------------------------------

LiveConnection::LiveConnection(std::shared_ptr<platform::store::PeerLink> storeLink, std::string password,
                               std::shared_ptr<LiveListenServer> ownServer, std::string playerName)
    : m_storeLink(std::move(storeLink)), m_ownServer(std::move(ownServer)), m_playerName(std::move(playerName))
{
    if (m_storeLink)
        m_client = std::make_unique<StoreNetworkClient>(*m_storeLink, publishPresence);
    else
        m_client = std::make_unique<DirectNetworkClient>(std::move(password));
    m_client->hooks().genericData = [](BitStream& stream) {
        if (g_vorlixGenericDataManager != nullptr) g_vorlixGenericDataManager->receiveFromServer(stream);
    };
    m_client->hooks().chatLine = [](const ChatLine& line) {
        LOG_INFO_REMOTE("Chat line from '", line.name, "': ", line.text);
        if (g_vorlixGuiManager != nullptr) g_vorlixGuiManager->addChatMessage(line.tag, line.name, line.text);
    };
    m_client->hooks().warning = [](const std::string& text) {
        if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage("#{ERRMSG_TITLE_WARNING}", text, [] {});
    };
    // Records of the other participants; this side's own were delivered here when it sent them.
    m_client->hooks().broadcast = [](BitStream& stream) {
        if (g_vorlixMessageManager != nullptr) g_vorlixMessageManager->dispatch(stream);
    };
    m_client->hooks().creationData = [](const std::string& text) {
        if (g_vorlixCreationScreens != nullptr) g_vorlixCreationScreens->onExportReceived(text);
    };
}

LiveConnection::~LiveConnection() = default;

void LiveConnection::initialize(bool isHost)
{
    m_client->initialize(isHost);
    if (!isHost) {
        m_receiver = std::make_unique<NetObjReceiver>(m_client->getTickLagShared());
        m_client->hooks().replicationUpdates = [this](BitStream& stream) { m_receiver->receiveUpdates(stream); };
        m_client->hooks().tickStates = [this](BitStream& stream) { m_receiver->queueTickStates(stream); };
        // The host's client reads the server's own store; a joined client keeps what arrives.
        m_client->hooks().scriptData = [](BitStream& stream) {
            if (g_vorlixScriptDataManager != nullptr) g_vorlixScriptDataManager->receiveFromServer(stream);
        };
    }
    mirror();
}

void LiveConnection::shutdown() { m_client->shutdown(); }

void LiveConnection::disconnect()
{
    m_client->disconnect();
    mirror();
}

void LiveConnection::receivePackets(bool loading)
{
    // The host's server answers its own client in this process: let it read first.
    if (m_ownServer) m_ownServer->receivePackets();
    try {
        m_client->receive(loading);
    } catch (...) {
        mirror();
        throw;
    }
    mirror();
}

std::uint64_t LiveConnection::getLocalUserId() const
{
    if (m_ownServer && !m_storeLink) return m_ownServer->hostUserId();
    return m_client->getOwnUserId();
}

bool LiveConnection::connectToHost(std::uint64_t hostId, const std::string& passphrase)
{
    auto* store = dynamic_cast<StoreNetworkClient*>(m_client.get());
    const bool started = store != nullptr && store->connect(hostId, passphrase);
    mirror();
    return started;
}

bool LiveConnection::connectToAddress(const std::string& address, const std::string& port)
{
    auto* direct = dynamic_cast<DirectNetworkClient*>(m_client.get());
    if (direct == nullptr) return false;
    bool started = false;
    if (m_ownServer) {
        // The host's own client: its server's actual port (the system may have picked it) and
        // the token that gives it the host's user id.
        started = direct->connect("127.0.0.1", std::to_string(m_ownServer->port()), m_ownServer->hostToken());
    } else {
        started = direct->connect(address, port);
    }
    mirror();
    return started;
}

void LiveConnection::processTickStates(std::uint32_t clientTick)
{
    if (m_receiver) m_receiver->processTickStates(clientTick);
}

void LiveConnection::sendPending()
{
    // What the local player typed into the chat, in the order it was sent.
    if (g_vorlixGuiManager != nullptr && m_client->getConnectionState() == NetworkClient::ConnectionState_Playing) {
        ChatLine line;
        while (g_vorlixGuiManager->chat().popOutgoingMessage(line.tag, line.name, line.text)) {
            BitStream message;
            message.write(std::uint8_t(ID_C_CHAT));
            writeChatLine(message, line);
            m_client->sendGameMessage(message);
        }
    }
    if (m_client->hooks().requestQueues != nullptr) m_client->sendPending(*m_client->hooks().requestQueues);
    // One 172 per dirty tool; a tool gone meanwhile sends nothing at all.
    while (g_vorlixToolManagerBase != nullptr && g_vorlixToolManagerBase->hasDirtyTools()) {
        BitStream message;
        message.write(std::uint8_t(ID_C_TOOL_STATE));
        if (g_vorlixToolManagerBase->writeNextDirtyTool(message)) m_client->sendGameMessage(message);
    }
    // A joined client's script messages to the host; the host's own go straight into its store.
    if (!m_ownServer && g_vorlixScriptDataManager != nullptr && m_client->getSendInterface() != nullptr &&
        m_client->getConnectionState() == NetworkClient::ConnectionState_Playing)
        g_vorlixScriptDataManager->sendPending(*m_client->getSendInterface(), m_client->getServerUserId());
    if (!m_ownServer && m_client->getSendInterface() != nullptr &&
        m_client->getConnectionState() == NetworkClient::ConnectionState_Playing) {
        if (auto* generic = dynamic_cast<GenericDataStore*>(g_vorlixGenericDataManager))
            generic->blobs().sendPending(*m_client->getSendInterface(), m_client->getServerUserId());
    }
    if (g_vorlixMessageManager != nullptr && m_client->getSendInterface() != nullptr &&
        m_client->getConnectionState() == NetworkClient::ConnectionState_Playing)
        g_vorlixMessageManager->sendBroadcasts(*m_client->getSendInterface());
    GameObjectManager* registry = g_vorlixGameObjectManager;
    if (registry == nullptr) return;
    for (; registry->hasControllerAction(); registry->popControllerAction()) {
        BitStream message;
        message.write(std::uint8_t(ID_C_CONTROLLER_ACTION));
        if (registry->writeControllerAction(message)) m_client->sendGameMessage(message);
    }
    for (; registry->hasLiftAction(); registry->popLiftAction()) {
        BitStream message;
        message.write(std::uint8_t(ID_C_LIFT_ACTION));
        if (registry->writeLiftAction(message)) m_client->sendGameMessage(message);
    }
}

void LiveConnection::sendInputState(std::uint32_t tick)
{
    InputStateMessage input;
    input.tick = tick;
    // Before the local player exists the record keeps its neutral bytes.
    if (g_vorlixMyPlayer != nullptr) {
        const PackedMovementState packed = packMovementState(g_vorlixMyPlayer->getMovementState());
        input.movementFlags = packed.bytes[0];
        input.angle1 = packed.bytes[1];
        input.angle2 = packed.bytes[2];
        input.angle3 = packed.bytes[3];
    }
    m_client->sendInputState(input);
}

bool LiveConnection::sendChecksums()
{
    const bool sent = m_client->sendChecksums();
    mirror();
    return sent;
}

void LiveConnection::sendJoinRequest()
{
    // The look chosen in the main menu, kept in the user's character file; a missing or damaged
    // file joins with the built-in look.
    std::string look = CharacterCustomization::defaultText();
    (void)loadCharacterJson(look);
    m_client->sendCharacterData(CharacterData{m_playerName, look});
    mirror();
}

void LiveConnection::setConnectionState(ConnectionState state)
{
    m_client->setConnectionState(static_cast<NetworkClient::ConnectionState>(state));
    mirror();
}

void LiveConnection::mirror()
{
    // Both sides number the connection states alike.
    m_eConnectionState = static_cast<ConnectionState>(m_client->getConnectionState());
    if (m_eConnectionState >= ConnectionState_GameInfoReceived && m_eConnectionState != ConnectionState_Disconnected &&
        m_receivedGameInfo.m_eGameMode == EGameMode::Error)
        m_receivedGameInfo = gameInfoOf(m_client->getSessionDescription());
    m_disconnectReason = m_client->getDisconnectReason();
}
