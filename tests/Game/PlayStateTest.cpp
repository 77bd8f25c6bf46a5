// The play state over the real network client and server on 127.0.0.1: a host runs its server in
// this process; a joining client meets a server the test runs itself, or, in the two-process
// test, a host in this process and the client in a second run of this program.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <future>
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
#include "game/States/StandInStates.h"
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
        static_cast<StandInMenuState*>(menu)->requestState(GameState_PlayState);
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
        apptest::popUps(*m_app).update();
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

TEST_F(PlayTest, HostingReachesThePlayStateThroughItsOwnServer)
{
    host();
    std::vector<std::uint32_t> bar = runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    EXPECT_TRUE(popUpTitles().empty());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(bar.front(), 5u);
    EXPECT_EQ(bar.back(), 100u);
    EXPECT_EQ(m_play->connectionTimeoutIndex(), 0u);

    // The host's client joined its own server under the host's user id, without checksums.
    LiveListenServer* server = hostServer();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(server->port(), 0u);
    EXPECT_EQ(g_localUserId, server->hostUserId());
    const NetworkServer::ClientInstance* own = server->server()->findClient(server->hostUserId());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->state, NetworkServer::HandshakeState::Joined);
    EXPECT_EQ(m_play->networkClient()->getServerId(), dynamic_cast<DirectNetworkServer*>(server->server())->getServerUserId());

    const auto lines = m_console.texts();
    std::vector<std::string> missing;
    for (const char* wanted : {"Loading Game...", "Initializing ListenServer...", "ListenServer initialized",
                               "Initializing NetworkClient...", "NetworkClient initialized", "Starting server...",
                               "Server started", "Connecting to server...", "Receiving initialization data...",
                               "Received 0 chunks of script initialization data", "Joining game...",
                               "Join request accepted", "Load finished"}) {
        if (std::find(lines.begin(), lines.end(), wanted) == lines.end()) missing.push_back(wanted);
    }
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_FALSE(m_console.contains("Connected"));
    // The host's own player joined with a description the server takes: its character wears it.
    EXPECT_FALSE(m_console.contains("character description of")) << m_console.dump();
    bool wearsBuiltIn = false;
    const auto& characters = g_vorlixGOMBase->getCharacterMap();
    for (std::uint32_t i = 0; i < characters.count(); ++i)
        if (characters.valueAt(i)->getOwnerId() == server->hostUserId())
            wearsBuiltIn = characters.valueAt(i)->getCustomization() == CharacterCustomization::defaultText();
    EXPECT_TRUE(wearsBuiltIn);

    // A remote client joins the running host and hears of its shutdown when the host leaves.
    DirectNetworkClient remote;
    remote.initialize(false);
    ASSERT_TRUE(remote.connect("127.0.0.1", std::to_string(server->port())));
    for (int i = 0; i < 2000 && remote.getConnectionState() != NetworkClient::ConnectionState_Playing; ++i) {
        remote.receive(true);
        if (remote.getConnectionState() == NetworkClient::ConnectionState_GameInfoReceived) ASSERT_TRUE(remote.sendChecksums());
        if (remote.getConnectionState() == NetworkClient::ConnectionState_ChecksumsAccepted)
            ASSERT_TRUE(remote.sendCharacterData({"Remote", "{}"}));
        playFrames(1);
    }
    ASSERT_EQ(remote.getConnectionState(), NetworkClient::ConnectionState_Playing);
    EXPECT_EQ(remote.getSessionDescription().gameMode, static_cast<std::uint32_t>(EGameMode::Creative));

    m_play->exitToMenu();
    for (int i = 0; i < 2000 && remote.getConnectionState() != NetworkClient::ConnectionState_Disconnected; ++i) {
        remote.receive(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(remote.getDisconnectReason(), "SERVER_SHUTDOWN");
    m_app->synchronizedUpdate(0.016f);
    EXPECT_EQ(m_play->gameInstance(), nullptr);
    EXPECT_EQ(m_play->networkClient(), nullptr);
    EXPECT_EQ(m_play->listenServer(), nullptr);
    EXPECT_EQ(g_eGameMode, EGameMode::Error);
    remote.shutdown();
}

// Nothing replicates the local player to a remote client yet: its load goes through the whole
// handshake and then waits at the local-player step, as long as the stall guard allows.
TEST_F(PlayTest, JoiningGoesThroughTheHandshakeAndWaitsForTheLocalPlayer)
{
    m_description.seed = 1234;
    join(startDirectServer());
    std::vector<std::uint32_t> bar = runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_LoadState) << m_console.dump();
    const std::uint64_t joined = joinedRemoteClient();
    ASSERT_NE(joined, 0u);
    EXPECT_EQ(g_localUserId, joined);
    EXPECT_EQ(m_play->networkClient()->getConnectionState(), SessionConnection::ConnectionState_Playing);
    EXPECT_TRUE(m_console.contains("Join request accepted"));
    EXPECT_EQ(bar.back(), 98u);
    EXPECT_EQ(m_app->m_startupParams.m_gameInfo.m_iSeed, 1234);
    EXPECT_EQ(m_play->gameInstance()->gameInfo().m_iSeed, 1234);
    EXPECT_EQ(g_eGameMode, EGameMode::Creative);
    EXPECT_TRUE(m_console.contains("Connected"));
    EXPECT_EQ(apptest::popUps(*m_app).shown().size(), 0u);

    // A stalled step ends the load after the guard's minute.
    for (int i = 0; i < 100 && m_app->getCurrentStateIndex() == GameState_LoadState; ++i) {
        m_server->receive();
        m_clock.advanceSeconds(1.0);
        m_app->synchronizedUpdate(1.0f);
    }
    apptest::popUps(*m_app).update();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"CONNECTION_TIMEOUT"});
}

TEST_F(PlayTest, AWrongPasswordFailsTheConnectAtOnce)
{
    join(startDirectServer("another-password"));
    runLoad(2000);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"CONNECTION_FAILED"});
    // Well before the connection timer ran out.
    EXPECT_LT(m_clock.m_iNow - 1'000'000'000'000, 60'000'000'000);
}

TEST_F(PlayTest, ACheckSumMismatchRefusesTheJoinWithTheFolderAndIndex)
{
    join(startDirectServer());
    // The server's data differs from the client's in every folder.
    m_description.checksums.set("$GAME_DATA/Scripts", 1);
    m_description.checksums.set("$GAME_DATA/Objects/Database", 2);
    m_description.checksums.set("$GAME_DATA/Terrain/Database", 3);
    runLoad();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    ASSERT_EQ(popUpTitles().size(), 1u);
    // The first differing entry is named with its index.
    const std::string text = apptest::popUps(*m_app).shown()[0].text;
    EXPECT_EQ(text.rfind("Invalid checksum for ", 0), 0u) << text;
    EXPECT_NE(text.find(" (0)"), std::string::npos) << text;
    EXPECT_EQ(joinedRemoteClient(), 0u);
}

TEST_F(PlayTest, AHostThatNeverAnswersTimesOutAfterSixtySeconds)
{
    // The server listens but never reads: the connect is never answered.
    m_bPumpServer = false;
    join(startDirectServer());
    runLoad(100, 1.0);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"CONNECTION_TIMEOUT"});
    EXPECT_EQ(apptest::popUps(*m_app).shown()[0].text, "");
    EXPECT_TRUE(m_console.contains("Timeout exception triggered"));
    // Gone back to the menu after about a minute, not before.
    EXPECT_GE(m_clock.m_iNow - 1'000'000'000'000, 60'000'000'000);
}

TEST_F(PlayTest, AChecksumVerdictThatNeverComesAlsoTimesOut)
{
    join(startDirectServer());
    // The server stops reading once it sent the game info.
    m_eachFrame = [this] {
        if (!m_server->clients().empty()) m_bPumpServer = false;
    };
    runLoad(400, 1.0);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"CONNECTION_TIMEOUT"});
}

TEST_F(PlayTest, AKickWhileLoadingFailsTheLoadWithItsPopUp)
{
    join(startDirectServer());
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_LoadState);
    m_server->kick(joinedRemoteClient());
    dynamic_cast<DirectNetworkServer&>(*m_server).flush();
    playFrames(2000, [this] { return m_app->getCurrentStateIndex() != GameState_LoadState; });
    apptest::popUps(*m_app).update();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"KICKED_FROM_SERVER"});
    EXPECT_TRUE(m_console.contains("Disconnected"));
    EXPECT_EQ(m_play->gameInstance(), nullptr);
}

TEST_F(PlayTest, ReceiveErrorsBecomePopUpsUnderTheirErrorKinds)
{
    struct Case {
        std::function<void()> raise;
        const char* title;
    };
    const Case cases[] = {
        {[] { throw InvalidShapeException("x"); }, "INVALID_SHAPE_ID"},
        {[] { throw VersionMismatchException("x"); }, "VERSION_MISMATCH"},
        {[] { throw ConnectionTimeoutException("x"); }, "CONNECTION_TIMEOUT"},
        {[] { throw ConnectionLostException("x"); }, "CONNECTION_LOST"},
        {[] { throw ServerShutdownException("x"); }, "SERVER_SHUTDOWN"},
        {[] { throw KickedFromServerException("x"); }, "KICKED_FROM_SERVER"},
    };
    const std::string port = startDirectServer();
    for (const Case& c : cases) {
        join(port);
        m_play->setNetworkFactory({[&c](std::uint64_t, const std::shared_ptr<ListenServer>&, const std::string&) {
                                       auto connection = std::make_shared<FaultingConnection>(
                                           nullptr, kDefaultConnectionPassword, nullptr, "Player");
                                       connection->fault = c.raise;
                                       return connection;
                                   },
                                   nullptr});
        runLoad();
        EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
        auto shown = apptest::popUps(*m_app).shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().title, c.title);
        EXPECT_EQ(shown.back().text, "x");
    }
}

TEST_F(PlayTest, ADeveloperFlagMismatchFailsBeforeConnected)
{
    join(startDirectServer());
    g_bDevMode = true;
    runLoad();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    ASSERT_EQ(popUpTitles(), std::vector<std::string>{"ERROR_MESSAGE"});
    EXPECT_EQ(apptest::popUps(*m_app).shown()[0].text, "Server started with mismatching developer mode flags.");
    EXPECT_FALSE(m_console.contains("Connected"));
}

TEST_F(PlayTest, AServerThatCannotStartFailsTheLoadWithoutAPopUp)
{
    host("99999");
    runLoad();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_TRUE(popUpTitles().empty());
    EXPECT_EQ(m_play->listenServer(), nullptr);
}

// A hosted session seen through the game's own frame renderer on an offscreen window: the flat
// world's ground, the sky and a static body of blocks, lit by the sun with shadows. The camera is
// the test's (the local player has no character to look through); everything else is the game's.
class PlayFrameTest : public PlayTest {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    AppPlatform* platform() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        m_window = platform::Window::create({.title = "Vandrel", .clientWidth = kWidth, .clientHeight = kHeight}, &m_error);
        if (m_window) m_gpu = platform::gpu::createWindowContext(*m_window, {}, &m_error);
        if (!m_gpu) return PlayTest::platform();
        m_sdlPlatform = std::make_unique<SdlAppPlatform>(*m_window, m_gpu.get(), nullptr);
        return m_sdlPlatform.get();
    }
    void TearDown() override
    {
        PlayTest::TearDown();
        m_sdlPlatform.reset();
        m_gpu.reset();
        m_window.reset();
    }

    // (200, 120, 70) as the shape database keeps colours: red in the low byte, alpha in the high.
    static constexpr std::uint32_t kBlockColour = 0xFF4678C8u;

    // Blocks of a static body, each given by its lowest cell and its size in cells (0.25 units).
    static void buildBlocks(const std::vector<std::pair<Vec3i, Vec3i>>& blocks)
    {
        Uuid block;
        for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
            if (g_vorlixShapeManager->isBlock(uuid)) block = uuid;
        auto body = g_vorlixGOMBase->createStaticBody(btTransform::getIdentity(), 0);
        for (const auto& [cell, size] : blocks) {
            auto shape = g_vorlixGOMBase->createChildShape(cell, {0, 0, 1}, {1, 0, 0},
                                                           g_vorlixShapeManager->createBlockShape(block, kBlockColour, size));
            g_vorlixGOMBase->attachShapeToBody(shape, body, true);
        }
    }

    // One frame from the eye into the back buffer (or the manager's frame target), read back.
    std::vector<std::uint8_t> drawFrame(const glm::mat4& view)
    {
        GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
        Mat4f viewMatrix;
        std::copy(&view[0][0], &view[0][0] + 16, viewMatrix.m.begin());
        frames.clear({0.25f, 0.25f, 0.75f});
        frames.renderFrame(0.0f, viewMatrix, m_play->getProjectionMatrix(), m_play->viewParams());
        std::vector<std::uint8_t> pixels;
        m_sdlPlatform->renderer()->getDevice()->getBackBuffer()->readBack(0, 0, pixels);
        return pixels;
    }

    // Longer than a game tick: every frame runs at least one, where block changes reach the grids.
    static constexpr float kFrameSeconds = 0.03f;

    // Whole frames of the game loop: the session's update, its frame preparation and its draw.
    // Blocks reported in one frame reach the grids in the next frame's tick.
    void runFrames(int count = 2)
    {
        for (int i = 0; i < count; ++i)
            runFrame();
    }
    void runFrame()
    {
        m_clock.advanceSeconds(kFrameSeconds);
        m_app->m_taskManager->setDeltaTime(kFrameSeconds);
        m_app->synchronizedUpdate(kFrameSeconds);
        m_app->gatherTasks();
        m_app->m_taskManager->schedule();
        m_play->preRender(kFrameSeconds);
        if (Task* task = m_play->getTask()) m_app->m_taskManager->scheduleTask(task);
        m_app->render(kFrameSeconds);
        m_app->m_taskManager->wait();
        m_play->synchronize(kFrameSeconds);
    }

    static void savePng(const std::vector<std::uint8_t>& rgba, int width, int height, const char* name)
    {
        platform::gpu::Image image;
        image.width = width;
        image.height = height;
        image.rgba = rgba;
        const std::string path = (std::filesystem::current_path() / name).string();
        std::string error;
        EXPECT_TRUE(platform::gpu::savePng(image, path, &error)) << error;
        std::cout << "frame written to " << path << std::endl;
    }

    std::string m_error;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::gpu::GpuContext> m_gpu;
    std::unique_ptr<SdlAppPlatform> m_sdlPlatform;
};

TEST_F(PlayFrameTest, TheHostSeesGroundSkyAndLitAndShadowedBlocks)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
    ASSERT_NE(frames.frame(), nullptr) << m_console.dump();
    host();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    // A 1 x 1 x 1 block at the origin, a 1 x 1 x 2 one behind it and a flat slab to the left.
    buildBlocks({{{-2, -2, 0}, {4, 4, 4}}, {{-14, 6, 0}, {4, 4, 8}}, {{8, 10, 0}, {8, 4, 2}}});
    // The game's own frame, with its settings (lights on), through the play state's camera.
    m_app->m_gameSettings->setInt("DynamicLights", 1);
    runFrames();
    ASSERT_NE(frames.sessionScene(), nullptr);
    EXPECT_TRUE(frames.sessionScene()->showsGround());
    // The blocks are drawn by the client world's creation registry, in the world's own drawing.
    ASSERT_NE(g_vorlixCreationManager, nullptr);
    ASSERT_NE(g_vorlixCreationManager->findWorld(g_vorlixCreationManager->getVisibleWorld()), nullptr);
    EXPECT_EQ(frames.framesDrawn(), 2u);

    const glm::vec3 eye(7.0f, -7.0f, 4.5f);
    const glm::mat4 view = glm::lookAt(eye, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    const std::vector<std::uint8_t> pixels = drawFrame(view);
    const int width = static_cast<int>(frames.frame()->width());
    const int height = static_cast<int>(frames.frame()->height());
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);

    platform::gpu::Image image;
    image.width = width;
    image.height = height;
    image.rgba = pixels;
    const std::string path = (std::filesystem::current_path() / "game_session_frame.png").string();
    std::string error;
    EXPECT_TRUE(platform::gpu::savePng(image, path, &error)) << error;
    std::cout << "session frame written to " << path << std::endl;

    const Mat4f projection = m_play->getProjectionMatrix();
    const glm::mat4 viewProjection = glm::make_mat4(projection.m.data()) * view;
    auto pixelAt = [&](const std::vector<std::uint8_t>& rgba, const glm::vec3& world) {
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * width);
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * height);
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    auto pixelOf = [&](const glm::vec3& world) { return pixelAt(pixels, world); };
    auto show = [](const std::array<int, 3>& c) {
        return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
    };
    auto brightness = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; };

    // Sky above the horizon: blue, neither the state's clear colour nor the frame's.
    const std::size_t top = (static_cast<std::size_t>(3) * width + width / 2) * 4;
    const std::array<int, 3> sky{pixels[top], pixels[top + 1], pixels[top + 2]};
    EXPECT_GT(sky[2], sky[0] + 40) << show(sky);
    EXPECT_GT(std::abs(sky[0] - 64) + std::abs(sky[1] - 64) + std::abs(sky[2] - 191), 30) << show(sky);

    // The sun shines towards +y and down: just beyond the first block the ground lies in its
    // shadow; towards the camera it is lit. Both keep the ground's green.
    const auto shadowed = pixelOf({0.1f, 1.0f, 0.0f});
    const auto lit = pixelOf({3.0f, -3.0f, 0.0f});
    EXPECT_GT(lit[1], lit[0]) << show(lit);
    EXPECT_GT(shadowed[1], shadowed[0]) << show(shadowed);
    EXPECT_LT(brightness(shadowed) * 10, brightness(lit) * 7) << show(shadowed) << " vs " << show(lit);

    // The first block's top face takes the sun (the block colour, red first); its face away from
    // the sun, seen from the camera's side, is darker.
    const auto blockTop = pixelOf({0.0f, 0.0f, 1.0f});
    EXPECT_GT(blockTop[0], blockTop[2] + 40) << show(blockTop);
    EXPECT_GT(blockTop[0], 120) << show(blockTop);

    // The same frame drawn into a caller's target holds the same post-processed image.
    std::unique_ptr<rend::FrameTarget> target = rend::GLFrameDevice::createFrameTarget(width, height);
    ASSERT_NE(target, nullptr);
    frames.setFrameTarget(target.get());
    drawFrame(view);
    frames.setFrameTarget(nullptr);
    std::vector<std::uint8_t> targetPixels;
    ASSERT_TRUE(target->texture->readBack(0, 0, targetPixels));
    EXPECT_EQ(targetPixels, pixels);

    // A red point light just above the lit ground reddens it; the light lasts one frame.
    ASSERT_NE(frames.lights(), nullptr);
    ASSERT_TRUE(frames.lights()->isEnabled()) << m_console.dump();
    frames.lights()->addPointLight({3.0f, -3.0f, 0.5f}, 2.0f, {4.0f, 0.0f, 0.0f});
    const std::vector<std::uint8_t> withLight = drawFrame(view);
    const auto reddened = pixelAt(withLight, {3.0f, -3.0f, 0.0f});
    EXPECT_GT(reddened[0], lit[0] + 60) << show(reddened) << " vs " << show(lit);
    EXPECT_EQ(frames.lights()->lightCount(), 0u);
    const auto unlitAgain = pixelAt(drawFrame(view), {3.0f, -3.0f, 0.0f});
    EXPECT_EQ(unlitAgain, lit);

    // Debug lines of this frame are drawn over it in their colour, and only in this frame.
    auto magentaPixels = [](const std::vector<std::uint8_t>& rgba) {
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > 240 && rgba[i + 1] < 15 && rgba[i + 2] > 240 ? 1 : 0;
        return count;
    };
    ASSERT_NE(frames.debugDrawer(), nullptr);
    EXPECT_EQ(magentaPixels(pixels), 0);
    for (int i = 0; i < 5; ++i)
        frames.debugDrawer()->drawLine({-4.0f, 4.0f, 1.0f + 0.5f * i}, {4.0f, 4.0f, 1.0f + 0.5f * i}, {1.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_GT(magentaPixels(drawFrame(view)), 5 * 100);
    EXPECT_EQ(magentaPixels(drawFrame(view)), 0);
}

// A creation drawn through the client world's creation registry: blocks of three colours meshed
// into the grid batches, a pipe part and a bearing joint from their shapes' renderables, each in
// its colour at its place; a falling body is drawn where the physics has moved it.
TEST_F(PlayFrameTest, ACreationIsDrawnInItsColoursAndFollowsItsBodies)
{
    if (!m_sdlPlatform) VORLIX_SKIP_OUTSIDE_CI("no OpenGL window: " << m_error);
    GameRenderStateManager& frames = apptest::frameRenderer(*m_app);
    ASSERT_NE(frames.frame(), nullptr) << m_console.dump();
    host();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    m_app->m_gameSettings->setInt("DynamicLights", 0);

    Uuid block;
    for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
        if (g_vorlixShapeManager->isBlock(uuid)) block = uuid;
    const Uuid pipe = uuidFromString("561bd39c-6197-4c85-be2d-51ac785ca6d9");
    const Uuid bearing = uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb");
    struct Coloured {
        Vec3i cell;
        std::uint32_t colour;
    };
    // Unit blocks on the ground (4 cells a side), centred at x = -2, 0 and 2 on y = 0.
    const Coloured blocks[] = {{{-10, -2, 0}, 0xFF2020E0u}, {{-2, -2, 0}, 0xFFE04020u}, {{6, -2, 0}, 0xFF20E0E0u}};
    auto body = g_vorlixGOMBase->createStaticBody(btTransform::getIdentity(), 0);
    std::shared_ptr<ChildShape> middle;
    for (const Coloured& b : blocks) {
        auto shape = g_vorlixGOMBase->createChildShape(b.cell, {0, 0, 1}, {1, 0, 0},
                                                       g_vorlixShapeManager->createBlockShape(block, b.colour, {4, 4, 4}));
        g_vorlixGOMBase->attachShapeToBody(shape, body, true);
        if (b.cell.x == -2) middle = shape;
    }
    // A pipe standing on the ground in front of the blocks, between the red and the blue one.
    auto pipeShape = g_vorlixGOMBase->createChildShape({-5, -9, 0}, {0, 0, 1}, {1, 0, 0},
                                                       g_vorlixShapeManager->createPartShape(pipe, 0xFF20F0F0u));
    g_vorlixGOMBase->attachShapeToBody(pipeShape, body, true);
    // A bearing on top of the middle block.
    auto joint = g_vorlixGOMBase->createRotationalJoint(bearing, 0xFFF0F020u);
    ASSERT_NE(joint, nullptr);
    joint->setAttachmentA({0, 0, 4}, {0, 0, 1}, {1, 0, 0}, middle);
    middle->addJoint({0, 0, 4}, joint);

    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f, -9.0f, 4.0f), glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, 1.0f));
    runFrames();
    const std::vector<std::uint8_t> pixels = drawFrame(view);
    const int width = static_cast<int>(frames.frame()->width());
    const int height = static_cast<int>(frames.frame()->height());
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 4);
    savePng(pixels, width, height, "creation_frame.png");

    const Mat4f projection = m_play->getProjectionMatrix();
    const glm::mat4 viewProjection = glm::make_mat4(projection.m.data()) * view;
    auto pixelAt = [&](const std::vector<std::uint8_t>& rgba, const glm::vec3& world) {
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * width);
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * height);
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    auto show = [](const std::array<int, 3>& c) {
        return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
    };
    // The channel a colour is strongest in, by a clear margin; -1 for none. Yellow, magenta and
    // cyan are told apart by their weakest channel instead (3 + channel).
    auto hue = [](const std::array<int, 3>& c) {
        for (int k = 0; k < 3; ++k)
            if (c[k] > c[(k + 1) % 3] + 40 && c[k] > c[(k + 2) % 3] + 40) return k;
        for (int k = 0; k < 3; ++k)
            if (c[(k + 1) % 3] > c[k] + 40 && c[(k + 2) % 3] > c[k] + 40) return 3 + k;
        return -1;
    };
    struct Expected {
        const char* what;
        glm::vec3 place;
        int hue;
    };
    const Expected expected[] = {
        {"red block", {-2.0f, 0.0f, 0.5f}, 0},
        {"blue block", {0.0f, 0.0f, 0.5f}, 2},
        {"yellow block", {2.0f, 0.0f, 0.5f}, 5},
        {"yellow pipe", {-1.0f, -2.0f, 0.5f}, 5},
        {"cyan bearing", {0.125f, 0.125f, 1.125f}, 3},
    };
    for (const Expected& e : expected) {
        const auto colour = pixelAt(pixels, e.place);
        EXPECT_EQ(hue(colour), e.hue) << e.what << " " << show(colour);
    }

    // A block dropped on its own body falls under the world's physics and is drawn where it is.
    btTransform start = btTransform::getIdentity();
    start.setOrigin(btVector3(4.0f, 0.0f, 3.0f));
    auto falling = g_vorlixGOMBase->createDynamicBody(start, 0);
    g_vorlixGOMBase->attachShapeToBody(
        g_vorlixGOMBase->createChildShape({-2, -2, -2}, {0, 0, 1}, {1, 0, 0},
                                          g_vorlixShapeManager->createBlockShape(block, 0xFFE04020u, {4, 4, 4})),
        falling, true);
    auto centre = [&] {
        const btVector3 origin = falling->getInterpolatedTransform().getOrigin();
        return glm::vec3(origin.x(), origin.y(), origin.z());
    };
    runFrames();
    const glm::vec3 before = centre();
    const std::vector<std::uint8_t> high = drawFrame(view);
    EXPECT_EQ(hue(pixelAt(high, before)), 2) << show(pixelAt(high, before));
    runFrames(40);
    const glm::vec3 after = centre();
    ASSERT_LT(after.z, before.z - 1.5f) << "the block did not fall";
    const std::vector<std::uint8_t> low = drawFrame(view);
    savePng(low, width, height, "creation_frame_fallen.png");
    EXPECT_EQ(hue(pixelAt(low, after)), 2) << show(pixelAt(low, after));
    EXPECT_NE(hue(pixelAt(low, before)), 2) << show(pixelAt(low, before));
}

// The store platform's peer link: joining with the published passphrase, and hosting.
class StorePlayTest : public PlayTest {
protected:
    AppPlatform* platform() override { return &m_storePlatform; }
    StorePlatform m_storePlatform;
};

void joinTheHostInTheOtherProcess(Vorlix& app, PlayState& play, apptest::FakeClock& clock,
                                  const std::function<void()>& requestPlay);
void expectChildReachesPlay(const testsupport::FreshProcessOptions& options, Vorlix& app, apptest::FakeClock& clock,
                            LiveListenServer& server);

constexpr std::uint64_t kStoreChildUser = 0x1100001000000c3ull;

// The store user of the joining process in the two-process test over the peer link.
class ChildStorePlatform : public apptest::ScriptedPlatform {
public:
    bool hasStoreFriends() const override { return true; }
    std::uint64_t getLocalUserId() const override { return kStoreChildUser; }
    std::string getLocalUserName() const override { return "Store Child"; }
};

class StoreChildPlayTest : public PlayTest {
protected:
    AppPlatform* platform() override { return &m_childPlatform; }
    ChildStorePlatform m_childPlatform;
};

TEST_F(StoreChildPlayTest, JoinsTheHostInTheOtherProcess)
{
    const std::string hostUser = envOr("VORLIX_PLAY_HOST_USER");
    if (hostUser.empty()) GTEST_SKIP() << "runs only as the joining process of the two-process test";
    PlayStateServices services = m_play->services();
    services.platform = &m_childPlatform;
    m_play->setServices(services);
    join("", std::stoull(hostUser));
    m_app->m_startupParams.m_passphrase = envOr("VORLIX_PLAY_PASSPHRASE");
    joinTheHostInTheOtherProcess(*m_app, *m_play, m_clock, [this] { requestPlay(); });
    if (m_app->getCurrentStateIndex() != GameState_PlayState) std::printf("%s\n", m_console.dump().c_str());
}

TEST_F(StorePlayTest, AClientInASecondProcessReachesThePlayStateOverThePeerLink)
{
    PlayStateServices services = m_play->services();
    services.platform = &m_storePlatform;
    m_play->setServices(services);
    host();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    testsupport::FreshProcessOptions options;
    options.filter = "StoreChildPlayTest.JoinsTheHostInTheOtherProcess";
    options.environment = {{"VORLIX_PLAY_HOST_USER", std::to_string(kStoreLocalUser)},
                           {"VORLIX_PLAY_PASSPHRASE", m_play->listenServer()->getConnectKey()},
                           {"VORLIX_PLAY_SHARED_P2P", m_p2pFolder.string()}};
    expectChildReachesPlay(options, *m_app, m_clock, *hostServer());
    // The server named the player after the joining store user.
    ASSERT_NE(getPlayerPtrByUserId(kStoreChildUser), nullptr);
    EXPECT_EQ(getPlayerPtrByUserId(kStoreChildUser)->getName(), "Store Child");
}

TEST_F(StorePlayTest, JoinUsesHostAndPassphraseAndAHostConnectsToItself)
{
    const std::string passphrase = "Kq7-passphrase-x91";
    platform::store::PeerLink hostLink(kStoreHostUser, m_p2pFolder.string());
    ASSERT_TRUE(hostLink.open());
    {
        auto server = std::make_unique<StoreNetworkServer>(hostLink);
        server->initialize();
        server->setAccessMode(StoreNetworkServer::Access_Passphrase);
        server->setPassphrase(passphrase);
        ASSERT_TRUE(m_description.computeChecksums());
        server->setSessionDescription(&m_description);
        ASSERT_TRUE(server->start(-1, "0"));
        m_server = std::move(server);
    }
    PlayStateServices services = m_play->services();
    services.platform = &m_storePlatform;
    m_play->setServices(services);
    join("", kStoreHostUser);
    m_app->m_startupParams.m_passphrase = passphrase;
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_LoadState) << m_console.dump();
    EXPECT_TRUE(m_play->networkClient()->usesStorePlatform());
    EXPECT_EQ(m_play->networkClient()->getConnectionState(), SessionConnection::ConnectionState_Playing);
    EXPECT_NE(m_server->findClient(kStoreLocalUser), nullptr);
    EXPECT_EQ(g_localUserId, kStoreLocalUser);
    m_app->switchState(GameState_MenuState);
    m_play->leave();
    m_server->stop();
    m_server.reset();

    host();
    m_app->switchState(GameState_MenuState);
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    const std::string connectKey = m_play->listenServer()->getConnectKey();
    EXPECT_FALSE(connectKey.empty());
    EXPECT_EQ(hostServer()->hostUserId(), kStoreLocalUser);

    // Neither secret reached a log line.
    ASSERT_FALSE(m_console.lines().empty());
    EXPECT_EQ(m_console.count(passphrase), 0) << m_console.dump();
    EXPECT_EQ(m_console.count(connectKey), 0) << m_console.dump();
}

// The joining half of the two-process tests: runs only with the host's address in its
// environment (a port for direct UDP, a user id and passphrase for the peer link). Loads until
// the play state or the menu is reached and reports where it ended.
void joinTheHostInTheOtherProcess(Vorlix& app, PlayState& play, apptest::FakeClock& clock,
                                  const std::function<void()>& requestPlay)
{
    requestPlay();
    int stateSeen = 0;
    for (int i = 0; i < 20000 && (i == 0 || app.getCurrentStateIndex() == GameState_LoadState); ++i) {
        clock.advanceSeconds(0.016);
        app.synchronizedUpdate(0.016f);
        if (play.networkClient() != nullptr)
            stateSeen = std::max<int>(stateSeen, play.networkClient()->getConnectionState());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool hasPlayer = play.gameInstance() != nullptr && play.gameInstance()->playerManager() != nullptr &&
                           play.gameInstance()->playerManager()->hasPlayer(g_localUserId);
    std::string popUps;
    for (const auto& popUp : apptest::popUps(app).shown()) popUps += " [" + popUp.title + "]";
    std::printf("CHILD-REACHED state %d connection %d player %d\n", int(app.getCurrentStateIndex()), stateSeen,
                int(hasPlayer));
    std::printf("CHILD-POPUPS%s\n", popUps.c_str());
    // The host built a body before this client joined: replication brings it.
    std::string bodies = "none";
    for (int i = 0; i < 3000 && app.getCurrentStateIndex() == GameState_PlayState; ++i) {
        clock.advanceSeconds(0.016);
        app.synchronizedUpdate(0.016f);
        const auto& map = g_vorlixGOMBase->getBodyMap();
        if (map.count() > 0 && map.valueAt(0)->getShapeCount() > 0) {
            const auto& body = *map.valueAt(0);
            const Vec3i cell = body.getShape(0)->getPosition();
            bodies = std::to_string(map.count()) + " shapes " + std::to_string(body.getShapeCount()) + " cell " +
                     std::to_string(cell.x) + "," + std::to_string(cell.y) + "," + std::to_string(cell.z);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("CHILD-BODIES %s\n", bodies.c_str());
    std::fflush(stdout);
}

TEST_F(PlayTest, ChildJoinsTheHostInTheOtherProcess)
{
    const std::string port = envOr("VORLIX_PLAY_HOST_PORT");
    if (port.empty()) GTEST_SKIP() << "runs only as the joining process of the two-process test";
    join(port);
    joinTheHostInTheOtherProcess(*m_app, *m_play, m_clock, [this] { requestPlay(); });
    if (m_app->getCurrentStateIndex() != GameState_PlayState) std::printf("%s\n", m_console.dump().c_str());
}

// The host side: the child must reach the play state with its player, which only the host's
// server can give it.
void expectChildReachesPlay(const testsupport::FreshProcessOptions& options, Vorlix& app, apptest::FakeClock& clock,
                            LiveListenServer& server)
{
    const std::uint64_t hostUser = server.hostUserId();
    // A static body of two blocks, built on the host before the client joins.
    const Uuid block = [] {
        for (const Uuid& uuid : g_vorlixShapeManager->getShapeUuids())
            if (g_vorlixShapeManager->isBlock(uuid)) return uuid;
        return Uuid();
    }();
    auto body = g_vorlixGOMBase->createStaticBody(btTransform::getIdentity(), 0);
    for (const Vec3i& cell : {Vec3i(3, 4, 5), Vec3i(9, 4, 5)}) {
        auto shape = g_vorlixGOMBase->createChildShape(cell, {0, 0, 1}, {1, 0, 0},
                                                       g_vorlixShapeManager->createBlockShape(block, 0, {1, 1, 1}));
        g_vorlixGOMBase->attachShapeToBody(shape, body, true);
    }
    auto child = std::async(std::launch::async, [options] { return testsupport::runInFreshProcess(options); });
    bool remoteJoined = false;
    while (child.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        clock.advanceSeconds(0.016);
        app.synchronizedUpdate(0.016f);
        for (const auto& [userId, client] : server.server()->clients())
            remoteJoined = remoteJoined || (userId != hostUser && client.state == NetworkServer::HandshakeState::Joined);
    }
    const testsupport::FreshProcessRun run = child.get();
    EXPECT_TRUE(run.passedExactly(1)) << run.output;
    EXPECT_NE(run.output.find("CHILD-REACHED state " + std::to_string(int(GameState_PlayState)) + " connection 6 player 1"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(remoteJoined);
    EXPECT_NE(run.output.find("CHILD-BODIES 1 shapes 2 cell "), std::string::npos) << run.output;
}

TEST_F(PlayTest, AClientInASecondProcessReachesThePlayStateOverDirectUdp)
{
    host();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    testsupport::FreshProcessOptions options;
    options.filter = "PlayTest.ChildJoinsTheHostInTheOtherProcess";
    options.environment = {{"VORLIX_PLAY_HOST_PORT", std::to_string(hostServer()->port())}};
    expectChildReachesPlay(options, *m_app, m_clock, *hostServer());
}

}  // namespace
