#include <gtest/gtest.h>

#include <filesystem>

#include "game/Application/GameInfo.h"
#include "game/Application/Vorlix.h"
#include "game/Network/StandInTransport.h"
#include "game/States/LoadState.h"
#include "game/Application/SessionExceptions.h"
#include "game/States/PlayState.h"
#include "game/States/StandInStates.h"
#include "AppTestSupport.h"

namespace {

constexpr std::int32_t kTestContactPool = 64;

// The application with its real states, driven frame by frame without a window.
class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<Vorlix>(&m_platform);
        StartupOptions options;
        ASSERT_EQ(m_app->initialize(options), 0);
        m_play = dynamic_cast<PlayState*>(m_app->m_states[GameState_PlayState].get());
        // Small contact pools: the game's own take a noticeable moment per world.
        PlayStateServices services = m_play->services();
        services.worldContactPoolSize = kTestContactPool;
        m_play->setServices(services);
        m_play->setNetworkFactory({[this](bool storePlatform) {
                                       m_transport = std::make_shared<StandInTransport>(storePlatform, 0x77);
                                       m_transport->m_script = m_script;
                                       return m_transport;
                                   },
                                   [this] {
                                       m_server = std::make_shared<StandInListenServer>();
                                       m_server->m_bFailStart = m_bFailServerStart;
                                       return m_server;
                                   }});
        m_app->switchState(GameState_MenuState);
        m_console.clear();
    }
    void TearDown() override
    {
        g_bDevMode = false;
        m_app.reset();
    }

    void host()
    {
        GameStartupParams& params = m_app->m_startupParams;
        params.m_bListenServer = true;
        params.m_hostSteamId = 0;
        params.m_gameInfo.m_eGameMode = EGameMode::Creative;
        params.m_port = "25590";
    }
    void join(std::uint64_t hostId = 0)
    {
        GameStartupParams& params = m_app->m_startupParams;
        params.m_bListenServer = false;
        params.m_hostSteamId = hostId;
        params.m_gameInfo = GameInfo{};
        params.m_port = "25590";
    }
    void requestPlay()
    {
        auto* menu = m_app->m_states[GameState_MenuState].get();
        static_cast<StandInMenuState*>(menu)->requestState(GameState_PlayState);
    }
    // Runs frames until the play or the menu state is current again; keeps the bar positions.
    std::vector<std::uint32_t> runLoad(int maxFrames = 200, double secondsPerFrame = 0.016)
    {
        std::vector<std::uint32_t> bar;
        requestPlay();
        for (int i = 0; i < maxFrames; ++i) {
            m_clock.advanceSeconds(secondsPerFrame);
            m_app->synchronizedUpdate(static_cast<float>(secondsPerFrame));
            if (m_app->getCurrentStateIndex() == GameState_LoadState) {
                bar.push_back(m_app->loadState()->loadingScreen().m_uProgressPosition);
            } else if (i > 0) {
                break;
            }
        }
        apptest::popUps(*m_app).update();
        return bar;
    }
    std::vector<std::string> popUpTitles()
    {
        std::vector<std::string> titles;
        for (const auto& popUp : apptest::popUps(*m_app).shown()) titles.push_back(popUp.title);
        return titles;
    }

    apptest::FakeClock m_clock;
    testsupport::RecordingConsole m_console;
    apptest::ScriptedPlatform m_platform;
    std::unique_ptr<Vorlix> m_app;
    PlayState* m_play = nullptr;
    StandInTransport::Script m_script;
    bool m_bFailServerStart = false;
    std::shared_ptr<StandInTransport> m_transport;
    std::shared_ptr<StandInListenServer> m_server;
};

TEST_F(PlayTest, HostingReachesThePlayStateThroughEveryPhase)
{
    host();
    std::vector<std::uint32_t> bar = runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    EXPECT_TRUE(popUpTitles().empty());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(bar.front(), 5u);
    EXPECT_EQ(bar.back(), 100u);
    // The host connects to its own server untimed; its listen server saved before the join.
    EXPECT_EQ(m_transport->m_connectedAddress, "localhost");
    EXPECT_GE(m_server->m_uSaves, 1u);
    EXPECT_EQ(m_play->connectionTimeoutIndex(), 0u);
    EXPECT_EQ(g_localUserId, 0x77u);

    const auto lines = m_console.texts();
    std::vector<std::string> milestones;
    for (const char* wanted : {"Loading Game...", "Initializing ListenServer...", "ListenServer initialized",
                               "Initializing NetworkClient...", "NetworkClient initialized", "Starting server...",
                               "Server started", "Connecting to server...", "Receiving initialization data...",
                               "Received 0 chunks of script initialization data", "Joining game...",
                               "Join request accepted", "Load finished"}) {
        if (std::find(lines.begin(), lines.end(), wanted) != lines.end()) milestones.push_back(wanted);
    }
    EXPECT_EQ(milestones.size(), 13u);
    EXPECT_FALSE(m_console.contains("Connected"));

    // Playing: frames tick the session; leaving tears it all down.
    m_app->synchronizedUpdate(0.05f);
    EXPECT_EQ(m_play->gameInstance()->tickCount(), 2u);
    EXPECT_EQ(m_server->m_uTickSends, 1u);
    m_play->exitToMenu();
    EXPECT_EQ(m_server->m_uShutdownNotices, 1u);
    m_app->synchronizedUpdate(0.016f);
    EXPECT_EQ(m_play->gameInstance(), nullptr);
    EXPECT_EQ(m_play->networkClient(), nullptr);
    EXPECT_TRUE(m_transport->m_bShutDown);
    EXPECT_EQ(g_eGameMode, EGameMode::Error);
}

TEST_F(PlayTest, JoiningReachesThePlayStateWithTheServersGameInfo)
{
    join();
    m_app->m_startupParams.m_connectAddress = "";
    m_script.serverGameInfo.m_iSeed = 1234;
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    EXPECT_EQ(m_transport->m_connectedAddress, "localhost");
    EXPECT_EQ(m_transport->m_connectedPort, "25590");
    EXPECT_EQ(m_app->m_startupParams.m_gameInfo.m_iSeed, 1234);
    EXPECT_EQ(m_play->gameInstance()->gameInfo().m_iSeed, 1234);
    EXPECT_EQ(g_eGameMode, EGameMode::Creative);
    EXPECT_TRUE(m_console.contains("Connected"));
    EXPECT_EQ(apptest::popUps(*m_app).shown().size(), 0u);
}

TEST_F(PlayTest, StorePlatformJoinUsesHostAndPassphraseAndAHostConnectsToItself)
{
    const std::string passphrase = "Kq7-passphrase-x91";
    join(555);
    m_app->m_startupParams.m_passphrase = passphrase;
    m_play->setServices({m_app->m_audioManager.get(), m_app->m_contentManager.get(), m_app->m_workshopManager.get(), nullptr,
                         kTestContactPool});
    m_play->setNetworkFactory({[this](bool) {
                                   m_transport = std::make_shared<StandInTransport>(true, 0x77);
                                   return m_transport;
                               },
                               [this] { return m_server = std::make_shared<StandInListenServer>(); }});
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    EXPECT_EQ(m_transport->m_connectedHostId, 555u);
    EXPECT_EQ(m_transport->m_connectedPassphrase, passphrase);
    m_play->leave();

    host();
    m_app->switchState(GameState_MenuState);
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    EXPECT_EQ(m_transport->m_connectedHostId, 0x77u);
    // A host joins its own server with that server's key.
    const std::string connectKey = m_server->getConnectKey();
    EXPECT_EQ(m_transport->m_connectedPassphrase, connectKey);

    // Neither secret reached a log line.
    ASSERT_FALSE(m_console.lines().empty());
    EXPECT_EQ(m_console.count(passphrase), 0) << m_console.dump();
    EXPECT_EQ(m_console.count(connectKey), 0) << m_console.dump();
}

TEST_F(PlayTest, AHostThatNeverAnswersTimesOutAfterSixtySeconds)
{
    join();
    m_script.answers = false;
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
    join();
    m_script.acceptChecksums = false;
    runLoad(200, 1.0);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"CONNECTION_TIMEOUT"});
}

TEST_F(PlayTest, AKickWhileLoadingFailsTheLoadWithItsPopUp)
{
    join();
    m_script.kickInState = NetworkClient::ConnectionState_Joining;
    runLoad();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"KICKED_FROM_SERVER"});
    EXPECT_TRUE(m_console.contains("Disconnected"));
    EXPECT_EQ(m_play->gameInstance(), nullptr);
}

TEST_F(PlayTest, AKickWhilePlayingOnlyRequestsTheMenu)
{
    join();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    m_transport->receiveDisconnect(true);
    m_app->synchronizedUpdate(0.016f);
    EXPECT_EQ(m_play->getRequestedState(), GameState_MenuState);
    apptest::popUps(*m_app).update();
    EXPECT_TRUE(popUpTitles().empty());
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
    for (const Case& c : cases) {
        join();
        m_script = {};
        m_script.receiveFault = c.raise;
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
    join();
    g_bDevMode = true;
    runLoad();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    ASSERT_EQ(popUpTitles(), std::vector<std::string>{"ERROR_MESSAGE"});
    EXPECT_EQ(apptest::popUps(*m_app).shown()[0].text, "Server started with mismatching developer mode flags.");
    EXPECT_FALSE(m_console.contains("Connected"));
}

TEST_F(PlayTest, AServerThatCannotStartFailsTheLoadWithoutAPopUp)
{
    host();
    m_bFailServerStart = true;
    runLoad();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    EXPECT_TRUE(popUpTitles().empty());
    EXPECT_EQ(m_play->listenServer(), nullptr);
}

}  // namespace
