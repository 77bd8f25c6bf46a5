#pragma once
// The play-state fixture shared by the play tests: an application on a scripted platform that
// hosts or joins through the real network client and server on 127.0.0.1.
#include <gtest/gtest.h>
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <list>
#include <thread>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/StoreTransport.h"
#include "game/Application/GameInfo.h"
#include "game/Application/GameRenderStateManager.h"
#include "game/Application/SdlAppPlatform.h"
#include "game/Session/SessionScene.h"
#include "platform/gpu/FrameCapture.h"
#include "platform/gpu/GpuContext.h"
#include "platform/window/Window.h"
#include "support/RenderingRequired.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/DebugDrawer.h"
#include "VorlixCommon/renderer/LightRenderer.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "game/Application/SessionExceptions.h"
#include "game/Application/Vorlix.h"
#include "game/Network/LiveNetwork.h"
#include "game/Session/Managers/PlayerManager.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "game/States/LoadState.h"
#include "game/States/PlayState.h"
#include "game/States/MenuState.h"
#include "game/States/MapEditorState.h"
#include "platform/store/PeerLink.h"
#include "support/FreshProcess.h"
#include "AppTestSupport.h"

namespace {


constexpr std::int32_t kTestContactPool = 64;
constexpr std::uint64_t kStoreHostUser = 0x1100001000000a1ull;
constexpr std::uint64_t kStoreLocalUser = 0x1100001000000b2ull;

// A platform whose store knows friends, so that the session goes over the peer link.
class StorePlatform : public apptest::ScriptedPlatform {
public:
    bool hasStoreFriends() const override { return true; }
    std::uint64_t getLocalUserId() const override { return kStoreLocalUser; }
};

// A connection whose next receive throws, once.
class FaultingConnection : public LiveConnection {
public:
    using LiveConnection::LiveConnection;
    void receivePackets(bool loading) override
    {
        if (fault) std::exchange(fault, nullptr)();
        LiveConnection::receivePackets(loading);
    }
    std::function<void()> fault;
};

std::string envOr(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The application with its real states and network, driven frame by frame without a window.
class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The joining process of a two-process test meets its host in the host's folder.
        const std::string shared = envOr("VORLIX_PLAY_SHARED_P2P");
        m_ownsP2pFolder = shared.empty();
        m_p2pFolder = !shared.empty() ? std::filesystem::path(shared)
                                      : std::filesystem::temp_directory_path() /
                                            ("vorlix-play-p2p-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_p2pFolder);
        ::setenv("VORLIX_P2P_FOLDER", m_p2pFolder.c_str(), 1);
        // Both sides of a session read the repository's game data (shapes travel by network id).
        m_directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        m_directories.addPathVariable("$SURVIVAL_DATA", VORLIX_DATA_DIR "/Survival");
        m_app = std::make_unique<Vorlix>(platform());
        StartupOptions options;
        ASSERT_EQ(m_app->initialize(options), 0);
        m_play = dynamic_cast<PlayState*>(m_app->m_states[GameState_PlayState].get());
        // Small contact pools: the game's own take a noticeable moment per world.
        PlayStateServices services = m_play->services();
        services.worldContactPoolSize = kTestContactPool;
        m_play->setServices(services);
        m_app->switchState(GameState_MenuState);
        m_console.clear();
    }
    void TearDown() override
    {
        g_bDevMode = false;
        m_app.reset();
        if (m_server) m_server->stop();
        m_server.reset();
        ::unsetenv("VORLIX_P2P_FOLDER");
        std::error_code ignored;
        if (m_ownsP2pFolder) std::filesystem::remove_all(m_p2pFolder, ignored);
    }
    virtual AppPlatform* platform() { return &m_platform; }

    void host(const std::string& port = "0")
    {
        GameStartupParams& params = m_app->m_startupParams;
        params.m_bListenServer = true;
        params.m_hostSteamId = 0;
        params.m_gameInfo = GameInfo{};
        params.m_gameInfo.m_eGameMode = EGameMode::Creative;
        params.m_port = port;
    }
    void join(const std::string& port, std::uint64_t hostId = 0)
    {
        GameStartupParams& params = m_app->m_startupParams;
        params.m_bListenServer = false;
        params.m_hostSteamId = hostId;
        params.m_gameInfo = GameInfo{};
        params.m_connectAddress = "127.0.0.1";
        params.m_port = port;
    }
    // A remote host for a joining play state: a direct server with the given description.
    std::string startDirectServer(const std::string& password = kDefaultConnectionPassword)
    {
        auto server = std::make_unique<DirectNetworkServer>(password);
        server->initialize();
        EXPECT_TRUE(m_description.computeChecksums());
        server->setSessionDescription(&m_description);
        EXPECT_TRUE(server->start(4, "0"));
        const std::string port = std::to_string(server->getPort());
        m_server = std::move(server);
        return port;
    }
    void requestPlay()
    {
        auto* menu = m_app->m_states[GameState_MenuState].get();
        static_cast<MenuState*>(menu)->requestState(GameState_PlayState);
    }
    // Runs frames until the play or the menu state is current again; keeps the bar positions.
    // The test's own server reads its packets each frame unless told otherwise.
    std::vector<std::uint32_t> runLoad(int maxFrames = 400, double secondsPerFrame = 0.016)
    {
        std::vector<std::uint32_t> bar;
        requestPlay();
        for (int i = 0; i < maxFrames; ++i) {
            if (m_server && m_bPumpServer) m_server->receive();
            if (m_eachFrame) m_eachFrame();
            m_clock.advanceSeconds(secondsPerFrame);
            m_app->synchronizedUpdate(static_cast<float>(secondsPerFrame));
            if (m_app->getCurrentStateIndex() == GameState_LoadState) {
                bar.push_back(m_app->loadState()->loadingScreen().m_uProgressPosition);
                // Real packets need real time to cross, however fast the test clock runs.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else if (i > 0) {
                break;
            }
        }
        apptest::updatePopUps(*m_app);
        return bar;
    }
    // Frames in the play state, each also reading the test's own server and running `also`.
    void playFrames(int count, const std::function<bool()>& until = nullptr)
    {
        for (int i = 0; i < count && !(until && until()); ++i) {
            if (m_server) m_server->receive();
            m_clock.advanceSeconds(0.016);
            m_app->synchronizedUpdate(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A remote client joins the running host through the whole handshake; the caller checks
    // that it reached the playing state.
    void joinAsRemote(DirectNetworkClient& remote, LiveListenServer& server)
    {
        remote.initialize(false);
        ASSERT_TRUE(remote.connect("127.0.0.1", std::to_string(server.port())));
        for (int i = 0; i < 2000 && remote.getConnectionState() != NetworkClient::ConnectionState_Playing; ++i) {
            remote.receive(true);
            if (remote.getConnectionState() == NetworkClient::ConnectionState_GameInfoReceived)
                ASSERT_TRUE(remote.sendChecksums());
            if (remote.getConnectionState() == NetworkClient::ConnectionState_ChecksumsAccepted)
                ASSERT_TRUE(remote.sendCharacterData({"Remote", "{}"}));
            playFrames(1);
        }
    }
    // Whole frames as the main loop runs them: the synchronized update, the world physics and
    // the simulation chore (one after the other: a 16 ms frame runs at most one game tick, so no
    // party waits at the tick barriers), then the synchronize step.
    void wholeFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.advanceSeconds(0.016);
            m_app->synchronizedUpdate(0.016f);
            std::list<Task*> tasks;
            m_play->collectTasks(tasks);
            m_play->preRender(0.016f);
            for (Task* task : tasks) task->execute(0.016f);
            if (Task* session = m_play->getTask()) session->execute(0.016f);
            m_play->synchronize(0.016f);
        }
    }
    std::vector<std::string> popUpTitles()
    {
        std::vector<std::string> titles;
        for (const auto& popUp : apptest::popUps(*m_app).shown()) titles.push_back(popUp.title);
        return titles;
    }
    LiveListenServer* hostServer() const { return dynamic_cast<LiveListenServer*>(m_play->listenServer()); }
    std::uint64_t joinedRemoteClient() const
    {
        for (const auto& [userId, client] : m_server->clients())
            if (client.state == NetworkServer::HandshakeState::Joined) return userId;
        return 0;
    }

    apptest::FakeClock m_clock;
    testsupport::RecordingConsole m_console;
    DirectoryManager m_directories;
    apptest::ScriptedPlatform m_platform;
    std::filesystem::path m_p2pFolder;
    bool m_ownsP2pFolder = true;
    std::unique_ptr<Vorlix> m_app;
    PlayState* m_play = nullptr;
    SessionDescription m_description = [] {
        SessionDescription description;
        description.gameMode = static_cast<std::uint32_t>(EGameMode::Creative);
        return description;
    }();
    std::unique_ptr<NetworkServer> m_server;
    bool m_bPumpServer = true;
    std::function<void()> m_eachFrame;
};


}  // namespace
