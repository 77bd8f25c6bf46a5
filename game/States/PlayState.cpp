/*
 * Runs a played session from load to exit, for a host with its own server and client or for a
 * joiner with a client alone. While loading, loadStep is called again and again, and
 * runLoadActions walks the same list of steps from the top until one is unfinished, so progress
 * lives in the session, the connection state and m_connectionTimeoutIndex. Once loaded,
 * synchronizedUpdate moves packets and ticks, and synchronize sends what the tick produced.
 * Leaving is asked for by setting m_requestedState; the teardown itself is in leave, which puts
 * the members back so that another load can start.
 */
#include "game/States/PlayState.h"

#include <algorithm>

#include "VorlixCommon/renderer/FrameTargets.h"
#include "game/Settings/GameSettings.h"

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Framework/FileCache.h"
#include <glm/gtc/type_ptr.hpp>

#include "game/Application/SessionExceptions.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/Application/SubsystemFactory.h"
#include "game/SaveGame/SessionSave.h"
#include "game/Services/PopUpManager.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/InGameMainMenu.h"
#include "game/Player/MyPlayer.h"

extern bool g_bDevMode;

namespace {
LoadStepResult progressOf(float progress) { return LoadStepResult::inProgress(progress); }

// The pop-up title for why the connection ended: its error-kind key. One that ended without a
// reason (closed without a word, or silent past its time-out) is a lost connection.
std::string disconnectTitle(const std::string& reason)
{
    return reason.empty() ? std::string(ErrorKind::ConnectionLost) : reason;
}
}  // namespace

// The default network factory is set here, so setNetworkFactory must be called before the first
// loadStep to have an effect on that load.
PlayState::PlayState(GameStartupParams* pGameStartupParams)
    : GameState(pGameStartupParams), m_fileCache(std::make_unique<FileCache>())
{
    m_factory = makeNetworkFactory();
}

// The camera source captures this object, so it is cleared before anything it reads goes away.
// After a normal leave the session, client and server are already null and their resets do
// nothing.
PlayState::~PlayState()
{
    CharacterGraphics::setCameraSource(nullptr);
    m_fileCache.reset();
    m_gameInstance.reset();
    m_pNetworkClient.reset();
    m_listenServer.reset();
}

// The values are matched to the SessionServices fields by position, so their order here must
// follow the order of that struct's declaration.
SessionServices PlayState::sessionServices() const
{
    return {m_services.audioManager, m_services.contentManager, m_services.workshopManager,
            m_services.worldContactPoolSize};
}

// Turns the known connection exceptions into an error kind, which is both logged and used as the
// pop-up title. The text is copied inside each handler because the exception object is gone after
// it. An exception that matches no handler passes on to the caller. Without a client there is
// nothing to receive, which counts as success.
bool PlayState::receivePackets(bool loading)
{
    if (!m_pNetworkClient) return true;
    std::string_view errorKind;
    std::string message;
    try {
        m_pNetworkClient->receivePackets(loading);
        return true;
    } catch (const InvalidShapeException& e) {
        errorKind = ErrorKind::InvalidShapeId;
        message = e.what();
    } catch (const VersionMismatchException& e) {
        errorKind = ErrorKind::VersionMismatch;
        message = e.what();
    } catch (const ConnectionTimeoutException& e) {
        errorKind = ErrorKind::ConnectionTimeout;
        message = e.what();
    } catch (const ConnectionLostException& e) {
        errorKind = ErrorKind::ConnectionLost;
        message = e.what();
    } catch (const ServerShutdownException& e) {
        errorKind = ErrorKind::ServerShutdown;
        message = e.what();
    } catch (const KickedFromServerException& e) {
        errorKind = ErrorKind::KickedFromServer;
        message = e.what();
    }
    LOG_ERROR("Receiving from the server failed: ", errorKind, message.empty() ? "" : " - ", message);
    pushErrorPopUp(std::string(errorKind), message);
    return false;
}

// Wraps each pass of runLoadActions with the checks that can end a load from outside: the two
// timers and a closed connection. A time-out is thrown, while other failures usually come back as
// a failed result, so the caller has to handle both.
LoadStepResult PlayState::loadStep()
{
    if ((m_connectionTimer.isRunning() && m_connectionTimer.elapsedSeconds() >= kConnectionTimeoutSeconds) ||
        (m_stallTimer.isRunning() && m_stallTimer.elapsedSeconds() >= kConnectionTimeoutSeconds)) {
        // Both timers stop before the throw; one left running past its limit would make the next
        // call throw at once.
        m_connectionTimer.stop();
        m_stallTimer.stop();
        LOG_ERROR("Timeout exception triggered");
        throw ConnectionTimeoutException("");
    }
    // Looked at before the steps run, so a closed connection ends the load now instead of waiting
    // out a timer. The pop-up is already pushed here, as it is after a failed receivePackets;
    // these are the two failures that pass true as the second argument.
    if (m_pNetworkClient && m_pNetworkClient->getConnectionState() == SessionConnection::ConnectionState_Disconnected) {
        pushErrorPopUp(disconnectTitle(m_pNetworkClient->disconnectReason()), "");
        return LoadStepResult::failed("disconnected while loading: " + disconnectText(), true);
    }

    LoadStepResult result = runLoadActions();
    // Only a changed progress value starts the stall timer again. A wait that returns 0.46 on
    // every call leaves it running from the first 0.46, and the load ends after 60 seconds. The
    // resting value -1 equals no real progress, so the first unfinished result starts the timer.
    if (result.status == LoadStepResult::InProgress && result.progress != m_fLastProgress) {
        m_stallTimer.start();
        m_fLastProgress = result.progress;
    } else if (result.status != LoadStepResult::InProgress) {
        m_stallTimer.stop();
        m_fLastProgress = -1.0f;
    }
    return result;
}

std::string PlayState::disconnectText() const
{
    const std::string& reason = m_pNetworkClient ? m_pNetworkClient->disconnectReason() : std::string();
    return reason.empty() ? "the connection was closed" : reason;
}

// Returns 0 when there is no platform or it has no store friends, which makes the factory choose
// direct UDP for both the server and the client.
std::uint64_t PlayState::storeUserId() const
{
    if (m_services.platform == nullptr || !m_services.platform->hasStoreFriends()) return 0;
    return m_services.platform->getLocalUserId();
}

std::string PlayState::playerName() const
{
    std::string name = m_services.platform != nullptr ? m_services.platform->getLocalUserName() : std::string();
    return name.empty() ? "Player" : name;
}

// One pass over the whole start-up. Every call begins at the top, so a session step that has
// finished must report Done again when it is repeated, or the walk never gets past it. Early
// returns give the caller a chance to draw and let packets arrive between passes. New steps must
// therefore be repeatable or guarded by a state.
LoadStepResult PlayState::runLoadActions()
{
    GameStartupParams& params = *m_pGameStartupParams;
    const bool host = params.m_bListenServer;

    // The server is made before the client because makeClient is handed m_listenServer. It is only
    // initialized here; it starts further down, once the session's managers exist.
    if (host && !m_listenServer) {
        logInfo("Initializing ListenServer...");
        m_listenServer = m_factory.makeListenServer(storeUserId());
        if (!m_listenServer) {
            return LoadStepResult::failed("could not create the listen server: the store platform's peer link did not open");
        }
        m_listenServer->initialize();
        g_eGameMode = params.m_gameInfo.m_eGameMode;
        logHighlighted("ListenServer initialized");
        return progressOf(0.05f);
    }
    if (!m_pNetworkClient) {
        logInfo("Initializing NetworkClient...");
        // A joiner must come in with game mode Error: that value marks the game info as not yet
        // received, and the walk later waits on it.
        VORLIX_ASSERT(m_pGameStartupParams->m_bListenServer || m_pGameStartupParams->m_gameInfo.m_eGameMode == EGameMode::Error);
        m_pNetworkClient = m_factory.makeClient(storeUserId(), m_listenServer, playerName());
        if (!m_pNetworkClient) {
            return LoadStepResult::failed("could not create the network client: the store platform's peer link did not open");
        }
        m_pNetworkClient->initialize(host);
        logHighlighted("NetworkClient initialized");
        return progressOf(0.1f);
    }

    // The host's own client connects to this server, so the server has to be served during loading
    // too, or the handshake between them would not advance.
    if (m_listenServer) m_listenServer->receivePackets();
    // receivePackets logs and shows what ended the connection.
    if (!receivePackets(true)) return LoadStepResult::failed("the connection to the server failed", true);

    // For a joiner the game info still holds mode Error at this point; setGameInfo replaces it
    // when the server's info has arrived.
    if (!m_gameInstance) {
        m_gameInstance = std::make_shared<GameInstance>(host, params.m_bNewGame, params.m_gameInfo, sessionServices());
    }
    GameInstance& session = *m_gameInstance;
    SessionConnection& client = *m_pNetworkClient;
    LoadStepResult step;
    // Runs one session step; an unfinished step ends this call with its scaled progress.
    auto pending = [&](float, float) { return step.status != LoadStepResult::Done; };
    // Maps a step's own 0 to 1 progress into its share of the whole load: initEffects at 0.5 gives
    // 0.5 * 0.04 + 0.2 = 0.22. A failed step is returned unchanged so that its message survives.
    // Both lambdas read the shared step by reference, so they must follow directly after the call
    // that fills it.
    auto scaled = [&](float scale, float offset) {
        if (step.status == LoadStepResult::Failed) return step;
        return progressOf(step.progress * scale + offset);
    };

    session.initLuaManager(step);
    if (pending(0.1f, 0.0f)) return scaled(0.1f, 0.0f);
    session.initCoreManagers(step);
    if (pending(0.1f, 0.1f)) return scaled(0.1f, 0.1f);
    session.initEffects(step);
    if (pending(0.04f, 0.2f)) return scaled(0.04f, 0.2f);

    // The host checks its content before the server opens, so missing content fails the load
    // before anyone can connect. Once isStarted is true this block is skipped on later passes.
    if (host && !m_listenServer->isStarted()) {
        logInfo("Starting server...");
        session.checkRequiredContent(step);
        if (pending(0.01f, 0.24f)) return scaled(0.01f, 0.24f);
        if (!m_listenServer->start(params.m_gameInfo.m_savePath, params.m_port, params.m_gameInfo)) {
            return LoadStepResult::failed("the server failed to start (port " + params.m_port + ")");
        }
        logHighlighted("Server started");
        return progressOf(0.25f);
    }
    // The host sets up its player manager before its client connects; a joiner does so only after
    // the client world exists, further down.
    if (host) {
        session.initPlayerManager(step);
        if (pending(0.05f, 0.25f)) return scaled(0.05f, 0.25f);
    }

    // Idle means no connection has been tried yet, so this block makes the single attempt of a
    // load.
    if (client.getConnectionState() == SessionConnection::ConnectionState_Idle) {
        logInfo("Connecting to server...");
        // The id is stored before connecting; a joiner stores it again once the server's game info
        // is in, since it may change while connecting.
        g_localUserId = client.getLocalUserId();
        Character::s_localUserId = g_localUserId;
        bool connected = false;
        if (client.usesStorePlatform()) {
            // A given host id wins, then the own server. With neither, connected stays false and
            // the load fails below.
            if (params.m_hostSteamId != 0) {
                connected = client.connectToHost(params.m_hostSteamId, params.m_passphrase);
            } else if (m_listenServer) {
                // Hosting: connect to our own user with our own server's key.
                connected = client.connectToHost(client.getLocalUserId(), m_listenServer->getConnectKey());
            }
        } else {
            // An empty address means localhost, which is also how a host without store platform
            // reaches its own server.
            connected = client.connectToAddress(params.m_connectAddress.empty() ? "localhost" : params.m_connectAddress, params.m_port);
        }
        if (!connected) {
            if (client.usesStorePlatform())
                return LoadStepResult::failed("could not connect to user " +
                                              std::to_string(m_listenServer ? client.getLocalUserId() : params.m_hostSteamId));
            return LoadStepResult::failed("could not connect to " +
                                          (params.m_connectAddress.empty() ? std::string("localhost") : params.m_connectAddress) +
                                          " port " + params.m_port);
        }
        // Only a joiner is timed while connecting. The index goes 0, 1, 2, 3 and back to 0 and
        // tells which wait the timer belongs to; a 0 is required here, and leave restores it after
        // a load that was broken off.
        if (!host) {
            VORLIX_ASSERT(m_connectionTimeoutIndex == 0);
            m_connectionTimer.start();
        }
        m_connectionTimeoutIndex = 1;
        return progressOf(0.3f);
    }
    if (client.getConnectionState() == SessionConnection::ConnectionState_Connecting) return progressOf(0.32f);

    // Writing the received info into the start-up parameters changes the mode from Error, so this
    // block completes once and later passes skip it. A difference in developer mode is thrown out
    // of loadStep, not returned as a failure.
    if (!host && params.m_gameInfo.m_eGameMode == EGameMode::Error) {
        const GameInfo& received = client.receivedGameInfo();
        if (received.m_eGameMode == EGameMode::Error) return progressOf(0.35f);
        params.m_gameInfo = received;
        session.setGameInfo(received);
        g_eGameMode = received.m_eGameMode;
        if (received.m_bDevMode != g_bDevMode) throw ModDeveloperFlagMismatch("Server started with mismatching developer mode flags.");
        VORLIX_ASSERT(m_connectionTimeoutIndex == 1);
        m_connectionTimer.stop();
        // A joining client learns its user id from the server while connecting.
        g_localUserId = client.getLocalUserId();
        Character::s_localUserId = g_localUserId;
        logHighlighted("Connected");
        return progressOf(0.39f);
    }

    session.setServerId(step, client.getServerId());
    if (pending(0.01f, 0.39f)) return scaled(0.01f, 0.39f);
    session.checkRequiredContent(step);
    if (pending(0.05f, 0.4f)) return scaled(0.05f, 0.4f);

    // A joiner has to prove that its data matches the server's before going on. The connection
    // timer is stopped by now, so the wait for the verdict is bounded by the stall timer alone.
    if (!host && client.getConnectionState() == SessionConnection::ConnectionState_GameInfoReceived) {
        if (!client.sendChecksums()) {
            return LoadStepResult::failed("could not compute or send the data checksums");
        }
        return progressOf(0.46f);
    }
    if (client.getConnectionState() == SessionConnection::ConnectionState_VerifyingChecksums) return progressOf(0.46f);
    // The host's client skips the checksum exchange and is moved straight to ReadyToJoin.
    if (host && client.getConnectionState() == SessionConnection::ConnectionState_GameInfoReceived) {
        client.setConnectionState(SessionConnection::ConnectionState_ReadyToJoin);
    }

    session.loadShapeSets(step);
    if (pending(0.03f, 0.47f)) return scaled(0.03f, 0.47f);
    session.initProjectiles(step);
    if (pending(0.05f, 0.5f)) return scaled(0.05f, 0.5f);
    session.initGui(step);
    if (pending(0.1f, 0.55f)) return scaled(0.1f, 0.55f);

    // Index 1 is seen once per load, so repeated passes do not restart the timer. This is the
    // first wait where the host is timed as well.
    if (m_connectionTimeoutIndex == 1) {
        logInfo("Receiving initialization data...");
        m_connectionTimer.start();
        m_connectionTimeoutIndex = 2;
    }
    session.waitForInitData(step);
    if (pending(0.05f, 0.65f)) return scaled(0.05f, 0.65f);
    // The running timer marks the first pass after the data came in; later passes find it stopped
    // and do not log again.
    if (m_connectionTimeoutIndex == 2 && m_connectionTimer.isRunning()) {
        m_connectionTimer.stop();
        session.logReceivedInitData();
    }

    session.initClientWorld(step);
    if (pending(0.1f, 0.7f)) return scaled(0.1f, 0.7f);
    // The queues belong to the session, so leave takes them away from the client before the
    // session is destroyed.
    client.setRequestQueues(session.client2ServerEvents());

    if (host) {
        m_listenServer->setSessionSave(session.sessionSave());
        m_listenServer->saveNow();
    }
    if (!host) {
        session.initPlayerManager(step);
        if (pending(0.05f, 0.8f)) return scaled(0.05f, 0.8f);
    }

    // The request goes out only after the client world is built, and the timer now covers the wait
    // for the server's answer.
    if (client.getConnectionState() == SessionConnection::ConnectionState_ReadyToJoin) {
        logInfo("Joining game...");
        client.sendJoinRequest();
        VORLIX_ASSERT(m_connectionTimeoutIndex == 2);
        m_connectionTimer.start();
        m_connectionTimeoutIndex = 3;
        return progressOf(0.87f);
    }
    // The connection states are compared by their order, so the enumerators must stay in the order
    // of the handshake.
    VORLIX_ASSERT(m_pNetworkClient->getConnectionState() >= SessionConnection::ConnectionState_Joining);
    if (client.getConnectionState() == SessionConnection::ConnectionState_Joining) return progressOf(0.9f);
    VORLIX_ASSERT(m_pNetworkClient->getConnectionState() == SessionConnection::ConnectionState_Playing);
    // Back at 0, the index matches none of the timer blocks above, so the remaining passes run
    // through them untouched.
    if (m_connectionTimeoutIndex == 3) {
        logHighlighted("Join request accepted");
        m_connectionTimer.stop();
        m_connectionTimeoutIndex = 0;
    }

    // The start area is loaded by the server, so only the host waits for it; a joiner's progress
    // goes from 0.9 straight to the local player's 0.98.
    if (host) {
        step = m_listenServer->loadStartArea();
        if (pending(0.08f, 0.9f)) return scaled(0.08f, 0.9f);
    }
    session.initLocalPlayer(step);
    if (pending(0.01f, 0.98f)) return scaled(0.01f, 0.98f);

    m_fileCache->releaseMarked();
    return LoadStepResult::done();
}

// The source answers false while there is no player or the window has no size, so a name tag never
// gets a camera built from missing values.
void PlayState::enter()
{
    if (m_gameInstance) m_gameInstance->showWelcomeMessage();
    // Name tags are placed through the camera the world is drawn with.
    CharacterGraphics::setCameraSource([this](CharacterNameTag::Camera& camera) {
        if (!m_gameInstance || m_gameInstance->myPlayer() == nullptr || m_iWidth <= 0 || m_iHeight <= 0) return false;
        camera.view = glm::make_mat4(getViewMatrix().m.data());
        camera.projection = glm::make_mat4(getProjectionMatrix().m.data());
        camera.viewWidth = float(m_iWidth);
        camera.viewHeight = float(m_iHeight);
        return true;
    });
}

// The order matters: players are told first, game objects go while the network objects still
// exist, the client disconnects before its server shuts down, and the server saves before the
// session that owns the save is destroyed. Each part is guarded, so leaving after a load that
// failed halfway works too.
void PlayState::leave()
{
    CharacterGraphics::setCameraSource(nullptr);
    m_connectionTimer.stop();
    m_stallTimer.stop();
    m_fLastProgress = -1.0f;
    m_requestedState = GameState_None;
    m_connectionTimeoutIndex = 0;
    // Leaving by any way (the program closed with its window, too), the host tells its players
    // the game ends while their connections still stand.
    if (m_listenServer) m_listenServer->notifyShutdown();
    if (m_gameInstance) m_gameInstance->cleanupGameObjects();
    if (m_pNetworkClient) {
        logInfo("Cleaning up NetworkClient");
        m_pNetworkClient->setRequestQueues(nullptr);
        m_pNetworkClient->disconnect();
        m_pNetworkClient->shutdown();
        m_pNetworkClient.reset();
    }
    if (m_listenServer) {
        logInfo("Cleaning up ListenServer");
        m_listenServer->saveNow();
        m_listenServer->shutdown();
        m_listenServer.reset();
    }
    if (m_gameInstance) {
        m_gameInstance->cleanup();
        m_gameInstance.reset();
    }
    // Error again means that no game is running. The file cache is emptied but kept, as only the
    // constructor makes one.
    g_eGameMode = EGameMode::Error;
    m_fileCache->clear();
}

void PlayState::resize(std::int32_t width, std::int32_t height)
{
    m_iWidth = width;
    m_iHeight = height;
    if (m_gameInstance && m_gameInstance->guiManager() != nullptr) m_gameInstance->guiManager()->onResize(width, height);
}

void PlayState::preRender(float dt)
{
    if (m_gameInstance) m_gameInstance->preRender(dt);
}

// The network part of a frame runs only if advanceTicks produced at least one tick; the session
// itself is updated every frame. A lost connection only requests the menu, and the rest of the
// frame still runs.
void PlayState::synchronizedUpdate(float dt)
{
    if (!m_gameInstance || !m_pNetworkClient) return;
    const bool host = static_cast<bool>(m_listenServer);
    // The test of m_requestedState keeps the log line and the pop-up to one per lost connection,
    // as the state stays Disconnected until leave runs.
    if (m_pNetworkClient->getConnectionState() == SessionConnection::ConnectionState_Disconnected &&
        m_requestedState != GameState_MenuState) {
        // The host ending its game is the ordinary end of a joined one; any other loss of the
        // connection is an error.
        if (m_pNetworkClient->disconnectReason() == ErrorKind::ServerShutdown)
            logInfo("Leaving the game: the host ended the game");
        else
            LOG_ERROR("Leaving the game: disconnected from the server (", disconnectText(), ")");
        // Whoever let this player go and however, the player sees why.
        pushErrorPopUp(disconnectTitle(m_pNetworkClient->disconnectReason()), "");
        if (host) m_listenServer->notifyShutdown();
        m_requestedState = GameState_MenuState;
    }

    dropHeldMovementWhenAWindowOpens();

    const std::uint32_t ticks = m_gameInstance->advanceTicks(dt);
    const std::uint32_t tick = m_gameInstance->tickCount();
    // A host serves its clients before the session's tick, and its own client receives last, after
    // the tick's updates were sent.
    if (host) {
        if (ticks > 0) m_listenServer->receivePackets();
        m_gameInstance->synchronizedUpdate(dt);
        // After the session's tick: the objects offered in it go out this frame.
        if (ticks > 0) m_listenServer->update();
        if (ticks > 0) {
            m_pNetworkClient->sendInputState(tick);
            m_listenServer->sendTickUpdates(tick);
            if (!receivePackets(false)) {
                LOG_ERROR("Leaving the game: receiving failed");
                m_listenServer->notifyShutdown();
                m_requestedState = GameState_MenuState;
            }
        }
    } else {
        // A joiner receives before its session runs, so the tick works on the newest server data.
        // The states are processed from the tick before this frame's: with 2 new ticks and a count
        // of 102, from 100. The input goes out last, stamped with the current tick.
        if (ticks > 0 && !receivePackets(false)) {
            LOG_ERROR("Leaving the game: receiving failed");
            m_requestedState = GameState_MenuState;
        }
        if (ticks > 0) m_pNetworkClient->processTickStates(tick - ticks);
        m_gameInstance->synchronizedUpdate(dt);
        if (ticks > 0) m_pNetworkClient->sendInputState(tick);
    }
}

// Nothing is sent in a frame without a tick, but the session is synchronized every time.
void PlayState::synchronize(float dt)
{
    if (!m_gameInstance) return;
    if (m_gameInstance->ticksThisFrame() > 0) {
        if (m_pNetworkClient) m_pNetworkClient->sendPending();
        if (m_listenServer) m_listenServer->sendTickStates(m_gameInstance->tickCount());
    }
    m_gameInstance->synchronize(dt);
}

void PlayState::collectTasks(std::list<Task*>& tasks)
{
    if (m_gameInstance) m_gameInstance->collectWorldTasks(tasks);
}

Mat4f PlayState::getViewMatrix()
{
    if (m_gameInstance && m_gameInstance->myPlayer() != nullptr) return m_gameInstance->myPlayer()->getViewMatrix();
    return {};
}

// A window side of 0 would divide by zero, so the aspect falls back to 1; 1280 by 720 gives about
// 1.78. fov stays 0 when there are no settings. The 16 floats are copied in glm's column order,
// the same order in which enter reads them back with make_mat4.
Mat4f PlayState::getProjectionMatrix()
{
    std::int32_t fov = 0;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("FOV", fov);
    const float aspect = m_iWidth > 0 && m_iHeight > 0 ? static_cast<float>(m_iWidth) / static_cast<float>(m_iHeight) : 1.0f;
    const glm::mat4 projection = rend::reversedPerspective(rend::gameFieldOfView(fov, m_viewParams.fieldOfView), aspect,
                                                           m_viewParams.nearPlane, m_viewParams.farPlane);
    Mat4f out;
    std::copy(&projection[0][0], &projection[0][0] + 16, out.m.begin());
    return out;
}

// The lambda runs at once or later, from the save question's answer. The session pointer is kept
// only to be compared, never followed, since that session may be gone by then. mayLeave receives a
// copy, so leave can still be called here.
void PlayState::exitToMenu()
{
    const auto leave = [this, session = m_gameInstance.get()] {
        // The answer may come after this session has ended some other way.
        if (m_gameInstance.get() != session || m_requestedState != GameState_None) return;
        logInfo("Leaving the game: the player chose to exit");
        if (m_listenServer) m_listenServer->notifyShutdown();
        m_requestedState = GameState_MenuState;
    };
    if (mayLeave(leave)) leave();
}

// Returns true when there is no save to lose. On false, confirmLeave holds the callback, and the
// caller must not leave by itself.
bool PlayState::mayLeave(std::function<void()> leave)
{
    SessionSave* save = m_gameInstance ? m_gameInstance->sessionSave() : nullptr;
    if (save == nullptr) return true;
    // The players' and units' records go into this save too: a failure to write them asks.
    m_gameInstance->storeLeavingRecords();
    return save->confirmLeave(m_gameInstance->tickCount(), std::move(leave));
}

bool PlayState::isGuiWindowOpen() const
{
    return m_gameInstance && m_gameInstance->guiManager() != nullptr && m_gameInstance->guiManager()->isWindowOpen();
}

// Acts only on the change from closed to open, so it must run every frame to keep m_bWindowWasOpen
// current. It also counts the player's own GUI, which isGuiWindowOpen does not.
void PlayState::dropHeldMovementWhenAWindowOpens()
{
    MyPlayer* player = m_gameInstance ? m_gameInstance->myPlayer() : nullptr;
    const bool open = isGuiWindowOpen() || (player != nullptr && player->isGuiOpen());
    // The window takes the keys from here on: a movement key let go of while it is open would
    // keep the character walking.
    if (open && !m_bWindowWasOpen && player != nullptr) player->clearMovementFlags();
    m_bWindowWasOpen = open;
}

// The GUI sees every key and button first; what it leaves steers the local player.
bool PlayState::onKeyPress(const KeyEvent* event)
{
    GuiManager* gui = m_gameInstance ? m_gameInstance->guiManager() : nullptr;
    if (gui != nullptr && gui->onKeyEvent(event)) return true;
    MyPlayer* player = m_gameInstance ? m_gameInstance->myPlayer() : nullptr;
    return player != nullptr && player->onKeyPress(event);
}

// Presses and releases go to the same GUI handler; a release the GUI takes does not reach the
// player.
bool PlayState::onKeyRelease(const KeyEvent* event)
{
    GuiManager* gui = m_gameInstance ? m_gameInstance->guiManager() : nullptr;
    if (gui != nullptr && gui->onKeyEvent(event)) return true;
    MyPlayer* player = m_gameInstance ? m_gameInstance->myPlayer() : nullptr;
    return player != nullptr && player->onKeyRelease(event);
}

bool PlayState::onMousePress(const MouseButtonEvent* event)
{
    GuiManager* gui = m_gameInstance ? m_gameInstance->guiManager() : nullptr;
    if (gui != nullptr && gui->onMouseButtonEvent(event)) return true;
    MyPlayer* player = m_gameInstance ? m_gameInstance->myPlayer() : nullptr;
    return player != nullptr && player->onMousePress(event);
}

bool PlayState::onMouseRelease(const MouseButtonEvent* event)
{
    GuiManager* gui = m_gameInstance ? m_gameInstance->guiManager() : nullptr;
    if (gui != nullptr && gui->onMouseButtonEvent(event)) return true;
    MyPlayer* player = m_gameInstance ? m_gameInstance->myPlayer() : nullptr;
    return player != nullptr && player->onMouseRelease(event);
}

// The pause menu is asked before the window test, because that test ends the call. With a window
// open the result is false, meaning not used here, and the player does not see the turn.
bool PlayState::onMouseWheel(const MouseWheelEvent* event)
{
    // A wheel turn the pause menu's controls page waits for binds there.
    if (event != nullptr && g_vorlixGuiManager != nullptr && g_vorlixGuiManager->getInGameMainMenu() &&
        g_vorlixGuiManager->getInGameMainMenu()->onMouseWheelEvent(*event))
        return true;
    if (isGuiWindowOpen()) return false;
    MyPlayer* player = m_gameInstance ? m_gameInstance->myPlayer() : nullptr;
    return player != nullptr && player->onMouseWheel(event);
}

bool PlayState::onMouseMove(const MouseMoveEvent* event)
{
    // An open window has the cursor; the view stays put.
    if (isGuiWindowOpen()) return false;
    MyPlayer* player = m_gameInstance ? m_gameInstance->myPlayer() : nullptr;
    return player != nullptr && player->onMouseMove(event);
}
