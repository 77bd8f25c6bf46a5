#pragma once
// The state in which a game is played: hosts or joins, walks the connection through its states
// with time-outs, runs the session's start-up and then its per-frame phases.
#include <functional>
#include <memory>

#include "game/Application/AppClock.h"
#include "game/Application/AppPlatform.h"
#include "game/Network/SessionConnection.h"
#include "game/Session/GameInstance.h"
#include "game/States/GameState.h"

class FileCache;

struct PlayStateServices {
    AudioManager* audioManager = nullptr;
    ContentManager* contentManager = nullptr;
    WorkshopManager* workshopManager = nullptr;
    AppPlatform* platform = nullptr;
    // Contact pools of the session's worlds (tests use small ones).
    std::int32_t worldContactPoolSize = PhysicsBase::kContactPoolSize;
};

// Makes the network objects of a session. storeUserId is the store platform's local user, or 0
// for direct UDP; ownServer is the host's own server (null when joining); playerName is the name
// the client asks to play under.
struct NetworkFactory {
    std::function<std::shared_ptr<SessionConnection>(std::uint64_t storeUserId,
                                                     const std::shared_ptr<ListenServer>& ownServer,
                                                     const std::string& playerName)>
        makeClient;
    std::function<std::shared_ptr<ListenServer>(std::uint64_t storeUserId)> makeListenServer;
};

class PlayState : public GameState {
public:
    // Every waiting phase of a load ends after this long without progress.
    static constexpr double kConnectionTimeoutSeconds = 60.0;

    explicit PlayState(GameStartupParams* pGameStartupParams);
    ~PlayState() override;

    void setServices(const PlayStateServices& services) { m_services = services; }
    const PlayStateServices& services() const { return m_services; }
    void setNetworkFactory(NetworkFactory factory) { m_factory = std::move(factory); }

    bool onKeyPress(const KeyEvent* event) override;
    bool onKeyRelease(const KeyEvent* event) override;
    bool onMousePress(const MouseButtonEvent* event) override;
    bool onMouseRelease(const MouseButtonEvent* event) override;
    bool onMouseWheel(const MouseWheelEvent* event) override;
    bool onMouseMove(const MouseMoveEvent* event) override;

    void preRender(float dt) override;
    void synchronizedUpdate(float dt) override;
    void synchronize(float dt) override;
    Mat4f getViewMatrix() override;
    // The game camera's reversed-depth perspective: the "FOV" setting over the window's aspect.
    Mat4f getProjectionMatrix() override;
    LoadStepResult loadStep() override;
    void enter() override;
    void leave() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void collectTasks(std::list<Task*>& tasks) override;
    Task* getTask() override { return m_gameInstance.get(); }
    EGameState getGameStateType() const override { return GameState_PlayState; }
    EGameState getRequestedState() const override { return m_requestedState; }

    // Receives and handles the waiting packets; false (after an error pop-up) when that failed.
    bool receivePackets(bool loading);
    // The in-game menu's exit: a host tells its clients first, then the menu is requested.
    void exitToMenu();
    // Every way out (the in-game Exit, the window's close, Alt+F4): true to go at once; otherwise
    // a host whose save cannot be written (the world, the players' or the units' records) asks
    // (SessionSave::confirmLeave), and leave runs if the player goes anyway.
    bool mayLeave(std::function<void()> leave) override;
    bool isGuiWindowOpen() const;
    // Once per frame: stops the player's movement input on the frame a window opens.
    void dropHeldMovementWhenAWindowOpens();

    GameInstance* gameInstance() const { return m_gameInstance.get(); }
    SessionConnection* networkClient() const { return m_pNetworkClient.get(); }
    ListenServer* listenServer() const { return m_listenServer.get(); }
    std::uint32_t connectionTimeoutIndex() const { return m_connectionTimeoutIndex; }

private:
    LoadStepResult runLoadActions();
    std::uint64_t storeUserId() const;
    std::string playerName() const;
    // The client's disconnect reason for the log, never empty.
    std::string disconnectText() const;
    SessionServices sessionServices() const;

    EGameState m_requestedState = GameState_None;
    std::shared_ptr<ListenServer> m_listenServer;
    std::shared_ptr<SessionConnection> m_pNetworkClient;
    // The whole-file read cache; process-wide (g_fileCache) while the play state exists.
    std::unique_ptr<FileCache> m_fileCache;
    std::shared_ptr<GameInstance> m_gameInstance;
    SimpleTimer m_connectionTimer;
    std::uint32_t m_connectionTimeoutIndex = 0;
    // Guards the waits the connection timer does not cover (checksum verdict, content, start
    // area, the local player's record): a load whose progress stands still this long ends.
    SimpleTimer m_stallTimer;
    float m_fLastProgress = -1.0f;
    PlayStateServices m_services;
    NetworkFactory m_factory;
    std::int32_t m_iWidth = 1280;
    std::int32_t m_iHeight = 720;
    bool m_bWindowWasOpen = false;
};
