// The play state over the real network client and server on 127.0.0.1: a host runs its server in
// this process; a joining client meets a server the test runs itself, or, in the two-process
// test, a host in this process and the client in a second run of this program.
#include "PlayTestSupport.h"

#include <sqlite3.h>

#include "game/Player/MyPlayer.h"
#include "game/SaveGame/SessionSave.h"

namespace {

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
    joinAsRemote(remote, *server);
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

// The host's program closed with its window (no exit through the menu): the state is left as the
// application leaves its last one, and a joined player still hears that the game ended.
TEST_F(PlayTest, APlayerHearsTheHostEndTheGameWhenTheHostsProgramCloses)
{
    host();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    LiveListenServer* server = hostServer();
    ASSERT_NE(server, nullptr);
    DirectNetworkClient remote;
    joinAsRemote(remote, *server);
    ASSERT_EQ(remote.getConnectionState(), NetworkClient::ConnectionState_Playing);

    m_app->switchState(GameState_None);
    for (int i = 0; i < 2000 && remote.getConnectionState() != NetworkClient::ConnectionState_Disconnected; ++i) {
        remote.receive(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(remote.getDisconnectReason(), "SERVER_SHUTDOWN");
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

TEST_F(PlayTest, AServerThatCannotStartFailsTheLoadWithItsReason)
{
    host("99999");
    runLoad();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState);
    ASSERT_EQ(popUpTitles(), std::vector<std::string>{"ERROR_MESSAGE"});
    EXPECT_EQ(apptest::popUps(*m_app).shown()[0].text, "the server failed to start (port 99999)");
    EXPECT_TRUE(m_console.contains("Load failed: the server failed to start (port 99999)"));
    EXPECT_EQ(m_play->listenServer(), nullptr);
}
TEST_F(PlayTest, EveryWayOutOfAHostedGameSaysWhyInTheLog)
{
    struct Case {
        const char* name;
        std::function<void(PlayState&)> leave;
        const char* line;
    };
    const Case cases[] = {
        {"the player exits", [](PlayState& play) { play.exitToMenu(); }, "Leaving the game: the player chose to exit"},
        {"the host's own connection ends",
         [](PlayState& play) {
             play.networkClient()->setConnectionState(SessionConnection::ConnectionState_Disconnected);
         },
         "Leaving the game: disconnected from the server (the connection was closed)"},
    };
    for (const Case& c : cases) {
        host();
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << c.name << m_console.dump();
        m_console.clear();
        c.leave(*m_play);
        playFrames(20, [this] { return m_app->getCurrentStateIndex() == GameState_MenuState; });
        EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_MenuState) << c.name;
        EXPECT_EQ(m_console.count(c.line), 1) << c.name << "\n" << m_console.dump();
    }
}

// The players' and units' records go into the save that leaving waits for, not into one after
// the decision: with every world change already in the file and the file held by another
// program, the window's close asks (the players' records cannot be written), No stays, and once
// the file is free the close saves and goes at once.
TEST_F(PlayTest, AQuitWhoseSaveOfThePlayersRecordsFailsAsksFirst)
{
    testsupport::TempFolder temp;
    host();
    m_app->m_startupParams.m_gameInfo.m_savePath = temp / "World.db";
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    playFrames(20, [this] { return m_play->gameInstance()->myPlayer() != nullptr && m_play->gameInstance()->myPlayer()->getCharacter() != nullptr; });
    GameInstance& game = *m_play->gameInstance();
    ASSERT_NE(game.sessionSave(), nullptr);
    ASSERT_TRUE(game.sessionSave()->saveAndWait(game.tickCount())) << "the world's changes so far are in the file";
    ASSERT_TRUE(game.sessionSave()->saveAndWait(game.tickCount())) << "nothing else waits";

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((temp / "World.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    m_app->m_bRunning = true;  // as in the main loop
    EXPECT_TRUE(m_app->onCloseRequested()) << "the close is held back for the question\n" << m_console.dump();
    apptest::updatePopUps(*m_app);
    const std::vector<PopUpMessage> asked = apptest::popUps(*m_app).shown();
    ASSERT_EQ(asked.size(), 1u) << m_console.dump();
    EXPECT_NE(asked[0].text.find("could not be saved: database is locked"), std::string::npos) << asked[0].text;
    ASSERT_TRUE(asked[0].onNo);
    asked[0].onNo();
    playFrames(3);
    EXPECT_TRUE(m_app->m_bRunning);
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(other);
    EXPECT_FALSE(m_app->onCloseRequested()) << "saved: the close ends the program at once";
}

// The store platform's peer link: joining with the published passphrase, and hosting.
class StorePlayTest : public PlayTest {
protected:
    AppPlatform* platform() override { return &m_storePlatform; }
    StorePlatform m_storePlatform;
};

// A second copy of the game under the same login shares the host's user id: its join is refused
// with a line in the host's log and a pop-up, and the host stays in its game when it ends.
TEST_F(StorePlayTest, ASecondProgramUnderTheHostsUserIdIsRefusedAndTheHostStaysInItsGame)
{
    PlayStateServices services = m_play->services();
    services.platform = &m_storePlatform;
    m_play->setServices(services);
    host();
    runLoad();
    ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
    {
        platform::store::PeerLink twinLink(kStoreLocalUser, m_p2pFolder.string());
        ASSERT_TRUE(twinLink.open());
        EXPECT_FALSE(twinLink.isPublished());
        StoreNetworkClient twin(twinLink);
        twin.initialize(false);
        twin.connect(kStoreLocalUser, m_play->listenServer()->getConnectKey());
        for (int i = 0; i < 2000 && twin.getConnectionState() != NetworkClient::ConnectionState_Disconnected; ++i) {
            twin.receive(true);
            playFrames(1);
        }
        EXPECT_EQ(twin.getDisconnectReason(), "CONNECTION_FAILED");
    }
    playFrames(50);
    apptest::popUps(*m_app).update();
    EXPECT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState);
    EXPECT_EQ(m_play->networkClient()->getConnectionState(), SessionConnection::ConnectionState_Playing);
    EXPECT_EQ(m_console.count("user ids clash"), 1) << m_console.dump();
    EXPECT_EQ(popUpTitles(), std::vector<std::string>{"ERROR_MESSAGE"});
    EXPECT_FALSE(m_console.contains("Leaving the game"));
}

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
    // Sets up the join of the host the parent names in the environment, as the child's store
    // user; false without one (the test runs in the parent and skips).
    bool joinTheParentsHost()
    {
        const std::string hostUser = envOr("VORLIX_PLAY_HOST_USER");
        if (hostUser.empty()) return false;
        PlayStateServices services = m_play->services();
        services.platform = &m_childPlatform;
        m_play->setServices(services);
        join("", std::stoull(hostUser));
        m_app->m_startupParams.m_passphrase = envOr("VORLIX_PLAY_PASSPHRASE");
        return true;
    }
    ChildStorePlatform m_childPlatform;
};

TEST_F(StoreChildPlayTest, JoinsTheHostInTheOtherProcess)
{
    if (!joinTheParentsHost()) GTEST_SKIP() << "runs only as the joining process of the two-process test";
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

// The joined half of the let-go test: plays until the host lets it go, then reports whether it
// played, where it went and the pop-ups it showed ("[title|text]").
void playUntilLetGo(Vorlix& app, apptest::FakeClock& clock, const std::function<void()>& requestPlay)
{
    auto frame = [&](int pauseMs) {
        clock.advanceSeconds(0.016);
        app.synchronizedUpdate(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    };
    requestPlay();
    for (int i = 0; i < 20000 && (i == 0 || app.getCurrentStateIndex() == GameState_LoadState); ++i) frame(1);
    const bool played = app.getCurrentStateIndex() == GameState_PlayState;
    // Playing, frames come as often as a game's do: what the host does between two of them is
    // done whole when the next one reads. Leaving goes through the load state.
    for (int i = 0; i < 2000 && played &&
                    (app.getCurrentStateIndex() == GameState_PlayState || app.getCurrentStateIndex() == GameState_LoadState);
         ++i)
        frame(16);
    apptest::updatePopUps(app);
    std::string popUps;
    for (const auto& popUp : apptest::popUps(app).shown()) popUps += " [" + popUp.title + "|" + popUp.text + "]";
    std::printf("CHILD-LET-GO played %d state %d popups%s\n", int(played), int(app.getCurrentStateIndex()), popUps.c_str());
    std::fflush(stdout);
}

TEST_F(PlayTest, ChildPlaysUntilTheHostLetsItGo)
{
    const std::string port = envOr("VORLIX_PLAY_HOST_PORT");
    if (port.empty()) GTEST_SKIP() << "runs only as the joining process of the let-go test";
    join(port);
    playUntilLetGo(*m_app, m_clock, [this] { requestPlay(); });
}

TEST_F(StoreChildPlayTest, PlaysUntilTheHostLetsItGo)
{
    if (!joinTheParentsHost()) GTEST_SKIP() << "runs only as the joining process of the let-go test";
    playUntilLetGo(*m_app, m_clock, [this] { requestPlay(); });
}

// A player in a second process plays in the host's game until the host lets it go, by every way
// the host can, over both transports: it sees the pop-up for the reason and is back in the menu.
TEST_F(StorePlayTest, APlayerTheHostLetsGoSeesWhyAndReturnsToTheMenu)
{
    struct Case {
        const char* name;
        bool store;
        std::function<void(std::uint64_t player)> letGo;
        const char* popUp;
    };
    const Case cases[] = {
        {"direct: the host quits to the menu", false, [this](std::uint64_t) { m_play->exitToMenu(); },
         "[SERVER_SHUTDOWN|]"},
        // The notice and the program's end in one go: its link goes right after.
        {"store: the host's program closes", true, [this](std::uint64_t) { m_app->switchState(GameState_None); },
         "[SERVER_SHUTDOWN|]"},
        {"direct: kicked", false, [this](std::uint64_t player) { hostServer()->server()->kick(player); },
         "[KICKED_FROM_SERVER|]"},
        {"store: kicked", true, [this](std::uint64_t player) { hostServer()->server()->kick(player); },
         "[KICKED_FROM_SERVER|]"},
        // Without a word: the host's program killed (its link gone), or its connection closed.
        {"store: the host's program is killed", true,
         [this](std::uint64_t) { hostServer()->storeLink()->close(); }, "[CONNECTION_FAILED|]"},
        {"direct: the host's connection closes", false,
         [this](std::uint64_t) { hostServer()->server()->stop(); }, "[CONNECTION_LOST|]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayStateServices services = m_play->services();
        services.platform = c.store ? static_cast<AppPlatform*>(&m_storePlatform) : &m_platform;
        m_play->setServices(services);
        host();
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
        LiveListenServer& server = *hostServer();
        testsupport::FreshProcessOptions options;
        if (c.store) {
            options.filter = "StoreChildPlayTest.PlaysUntilTheHostLetsItGo";
            options.environment = {{"VORLIX_PLAY_HOST_USER", std::to_string(kStoreLocalUser)},
                                   {"VORLIX_PLAY_PASSPHRASE", server.getConnectKey()},
                                   {"VORLIX_PLAY_SHARED_P2P", m_p2pFolder.string()}};
        } else {
            options.filter = "PlayTest.ChildPlaysUntilTheHostLetsItGo";
            options.environment = {{"VORLIX_PLAY_HOST_PORT", std::to_string(server.port())}};
        }
        options.timeLimit = std::chrono::seconds(60);
        auto child = std::async(std::launch::async, [options] { return testsupport::runInFreshProcess(options); });
        // The player plays once its input reaches the host: only the play state sends it.
        auto playingPlayer = [&]() -> std::uint64_t {
            for (const auto& [userId, client] : server.server()->clients())
                if (userId != server.hostUserId() && client.lastInputTick != 0) return userId;
            return 0;
        };
        std::uint64_t player = 0;
        while (child.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready && (player = playingPlayer()) == 0)
            playFrames(1);
        ASSERT_NE(player, 0u) << child.get().output;
        c.letGo(player);
        while (child.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) playFrames(1);
        const testsupport::FreshProcessRun run = child.get();
        EXPECT_TRUE(run.passedExactly(1)) << run.output;
        EXPECT_NE(run.output.find("CHILD-LET-GO played 1 state " + std::to_string(int(GameState_MenuState)) + " popups " +
                                  c.popUp + "\n"),
                  std::string::npos)
            << run.output;
        m_app->switchState(GameState_MenuState);
        apptest::updatePopUps(*m_app);
    }
}

}  // namespace
