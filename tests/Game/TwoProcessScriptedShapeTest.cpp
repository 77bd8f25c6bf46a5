// A scripted part of the authored shape database, placed on a host, comes alive on a joined
// client in another process because its records arrived: replication creates the part's
// interactable there, the interactable files its script instance with the client's own script
// manager, and client_onCreate runs. Nothing in the client process names the part or its script.
//
// The part keeps its database entry; its script file is this test's own (the folder that
// "$GAME_DATA" names here), so that its callbacks print what they saw.
//
// Waits are bounded loops (a few milliseconds apart), never expectations on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "ReplicaWorld.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "SessionTestSupport.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "game/Network/LiveNetwork.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

constexpr int kClientRounds = 24000;  // 5 ms apart: a bound, never an expectation
constexpr int kHostRounds = 6000;
constexpr const char* kSecret = "scripted-shape-test";
constexpr const char* kPartClass = "Counter";

constexpr const char* kPartScript = R"lua(
Counter = class()
Counter.maxParentCount = 0
Counter.maxChildCount = 255
Counter.connectionOutput = 2
function Counter.server_onCreate(self)
  print("ev", "server_onCreate", self.interactable.id)
end
function Counter.client_onCreate(self)
  print("ev", "client_onCreate", vd.isHost and "host" or "client", self.interactable.id)
end
)lua";

// One side: the script folder, the game's world and registry, and the side's script manager.
struct ScriptedSide {
    explicit ScriptedSide(bool server) : world(false), store(server)
    {
        files.write("Objects/Scripts/counter.lua", kPartScript);
        manager = files.make(server, false, &store);
        manager->setCurrentWorld(0);
        g_vorlixLuaManager = manager.get();
    }
    ~ScriptedSide()
    {
        if (world.registry) world.registry->cleanUp();
        world.registry.reset();
        if (g_vorlixLuaManager == manager.get()) g_vorlixLuaManager = nullptr;
    }

    // One frame of one tick: the registry and world, then the scripts.
    void frame(std::uint32_t tick)
    {
        world.runTick(tick);
        manager->update(0.0f);
        manager->fixedUpdate();
    }

    std::vector<std::string> events() const { return managertest::printed(files.console, "ev "); }

    managertest::ManagerWorld files;
    replicatest::ReplicaWorld world;
    MemoryScriptBlobStore store;
    std::unique_ptr<LuaManager> manager;
};

using testsupport::joined;
using testsupport::lines;

// ---- The client process ---------------------------------------------------------------------------

TEST(ScriptedShapeClientChild, Run)
{
    const std::string out = testsupport::environmentValue("VORLIX_SCRIPTED_SHAPE_FILE");
    if (out.empty()) GTEST_SKIP() << "runs only as the client process of the scripted shape test";
    ScriptedSide side(false);
    LiveConnection connection(nullptr, kSecret, nullptr, "joiner");
    connection.initialize(false);

    std::string written;
    std::uint32_t clientTick = 100000;
    const auto ending = testsupport::runJoinedChild(
        connection, testsupport::environmentValue("VORLIX_SCRIPTED_SHAPE_PORT"), kClientRounds,
        std::chrono::milliseconds(5), [&] {
            connection.processTickStates(clientTick);
            side.frame(++clientTick);
            connection.sendPending();
            const std::string now = joined(side.events());
            if (now != written) testsupport::writeFileWhole(out, written = now);
        });
    EXPECT_TRUE(ending.played) << ending.ending;
    EXPECT_EQ(side.files.console.count("not found!"), 0) << side.files.console.dump();
    EXPECT_EQ(side.files.console.count("Failed to setup controller"), 0) << side.files.console.dump();
}

// ---- The host -------------------------------------------------------------------------------------

class TwoProcessScriptedShape : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_shared<LiveListenServer>(nullptr, kSecret);
        m_server->initialize();
        ASSERT_TRUE(m_server->start("", "0", sessiontest::hostedGame()));
        ShapeManager& shapes = *m_host.world.shapes;
        for (const Uuid& uuid : shapes.getShapeUuids()) {
            const ShapeEntry* entry = shapes.findShapeEntry(uuid);
            if (entry && entry->m_typeData.isObject() && entry->m_typeData["classname"] == kPartClass) m_part = uuid;
        }
        ASSERT_FALSE(m_part.isNil());
    }
    void TearDown() override
    {
        if (m_client.pid > 0) {
            m_server->notifyShutdown();
            EXPECT_TRUE(testsupport::joinedChildLeftCleanly(testsupport::finishFreshProcess(m_client)));
        }
        // The registry goes while this process is still the server.
        m_host.world.registry->cleanUp();
        m_host.world.registry.reset();
        m_server->shutdown();
    }

    void startClient()
    {
        testsupport::FreshProcessOptions options;
        options.filter = "ScriptedShapeClientChild.Run";
        options.environment = {{"VORLIX_SCRIPTED_SHAPE_FILE", m_clientFile},
                               {"VORLIX_SCRIPTED_SHAPE_PORT", std::to_string(m_server->port())}};
        options.timeLimit = std::chrono::seconds(240);
        m_client = testsupport::startFreshProcess(options);
        ASSERT_GT(m_client.pid, 0);
    }

    // The part on a grounded block, placed as the server's build handling places it.
    std::int32_t placePart(const Vec3i& cell)
    {
        GameObjectManager& registry = *m_host.world.registry;
        const ShapeManager& shapes = *m_host.world.shapes;
        auto body = registry.createStaticBody(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0)), 0);
        auto child = registry.createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shapes.createPartShape(m_part));
        registry.attachShapeToBody(child, body, true);
        auto controller = shapes.createController(m_part);
        EXPECT_TRUE(controller);
        if (!controller) return -1;
        child->setController(controller);
        EXPECT_TRUE(registry.addController(controller));
        return controller->getId();
    }

    void frame()
    {
        m_server->receivePackets();
        m_host.frame(++m_tick);
        m_server->update();
        m_server->sendTickStates(m_tick);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    bool clientJoined() const
    {
        for (const auto& [id, client] : m_server->server()->clients())
            if (id != m_server->hostUserId() && client.state == NetworkServer::HandshakeState::Joined) return true;
        return false;
    }

    std::vector<std::string> clientEvents() const { return lines(testsupport::readWholeFile(m_clientFile)); }

    // Runs frames until the client printed the line.
    bool clientPrinted(const std::string& line)
    {
        for (int round = 0; round < kHostRounds; ++round) {
            const auto events = clientEvents();
            if (std::find(events.begin(), events.end(), line) != events.end()) return true;
            frame();
        }
        return false;
    }

    ScriptedSide m_host{true};
    std::shared_ptr<LiveListenServer> m_server;
    testsupport::TempFolder m_folder;
    std::string m_clientFile = (std::filesystem::path(m_folder.path()) / "client").string();
    testsupport::FreshProcess m_client;
    Uuid m_part;
    std::uint32_t m_tick = 0;
};

TEST_F(TwoProcessScriptedShape, PartsPlacedOnTheHostRunTheirClientHalfOnTheJoinedClient)
{
    // One part is there before the client joins, the other is placed while it plays.
    const std::int32_t early = placePart({0, 0, 0});
    frame();
    startClient();
    for (int round = 0; round < kHostRounds && !clientJoined(); ++round) frame();
    ASSERT_TRUE(clientJoined());
    const std::string earlyLine = "client_onCreate client " + std::to_string(early);
    EXPECT_TRUE(clientPrinted(earlyLine)) << joined(clientEvents());

    const std::int32_t late = placePart({0, 4, 0});
    const std::string lateLine = "client_onCreate client " + std::to_string(late);
    EXPECT_TRUE(clientPrinted(lateLine)) << joined(clientEvents());
    // A few more frames: nothing runs twice, and no server half runs on the client.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(clientEvents(), (std::vector<std::string>{earlyLine, lateLine}));

    // The host ran both halves of each part itself.
    const std::vector<std::string> host = m_host.events();
    for (std::int32_t id : {early, late}) {
        EXPECT_EQ(std::count(host.begin(), host.end(), "server_onCreate " + std::to_string(id)), 1) << joined(host);
        EXPECT_EQ(std::count(host.begin(), host.end(), "client_onCreate host " + std::to_string(id)), 1) << joined(host);
    }
}

}  // namespace
