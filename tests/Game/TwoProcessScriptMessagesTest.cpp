// A scripted part across a hosted session and one joined client in separate processes on
// 127.0.0.1: each side runs the session's script data store over the real transport, and its
// own script manager. The client is this test program started again with a filter that runs only
// the client below; it writes what its scripts printed to a file after every change.
//
// The part is of a script type of this test (object id 77 gets the instance), so that no shape
// database is needed: the client files its half when it enters play, as it does when the part
// reaches it.
//
// Waits are bounded loops (a few milliseconds apart), never expectations on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "Scripting/ScriptManagerTestSupport.h"
#include "SessionTestSupport.h"
#include "VorlixCommon/Scripting/LuaNetwork.h"
#include "VorlixCommon/Scripting/SessionScriptBlobStore.h"
#include "game/Network/LiveNetwork.h"
#include "game/Session/GameInstance.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/Managers/ScriptDataManager.h"
#include "game/Session/ScriptSenders.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

constexpr std::uint8_t kPartType = 9;
constexpr std::uint32_t kPartId = 77;
constexpr const char* kPartPath = "$GAME_DATA/Scripts/part.lua";
constexpr int kClientRounds = 24000;  // 5 ms apart: a bound, never an expectation
constexpr int kHostRounds = 6000;
constexpr const char* kSecret = "script-messages-test";
constexpr int kFixedTicksShown = 3;

constexpr const char* kPartScript = R"lua(
Part = class()
function Part.server_onCreate(self)
  self.serverTicks = 0
  print("ev", "server_onCreate")
end
function Part.client_onCreate(self)
  self.clientTicks = 0
  print("ev", "client_onCreate", vd.isHost and "host" or "client")
  if not vd.isHost then self.network:sendToServer("server_hello", { word = "hi" }) end
end
function Part.server_onFixedUpdate(self, dt)
  self.serverTicks = self.serverTicks + 1
  if self.serverTicks <= 3 then print("ev", "server_onFixedUpdate", self.serverTicks) end
end
function Part.client_onFixedUpdate(self, dt)
  self.clientTicks = self.clientTicks + 1
  if self.clientTicks <= 3 then print("ev", "client_onFixedUpdate", self.clientTicks) end
end
function Part.server_hello(self, data, player)
  print("ev", "server_hello", data.word, tostring(player))
  self.network:sendToClients("client_answer", data.word)
end
function Part.client_answer(self, word)
  print("ev", "client_answer", word)
end
)lua";

std::map<std::uint32_t, std::int32_t>& partRefs()
{
    static std::map<std::uint32_t, std::int32_t> refs;
    return refs;
}

// The instance table gets the part's network value, as a scripted part's does.
bool setupPart(LuaManager& manager, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t instanceId)
{
    lua_State* L = manager.getCurrentVM()->state();
    lua_rawgeti(L, LUA_REGISTRYINDEX, scriptRef);
    LuaNetwork network;
    network.objectId = objectId;
    network.scriptRef = scriptRef;
    network.instanceId = instanceId;
    network.scriptTypeID = kPartType;
    luaPushNetwork(L, network);
    lua_setfield(L, -2, "network");
    lua_pop(L, 1);
    partRefs()[objectId] = scriptRef;
    return true;
}

std::int32_t partRefOf(std::uint32_t objectId)
{
    const auto found = partRefs().find(objectId);
    return found == partRefs().end() ? -1 : found->second;
}

const ScriptCallback kNoCallbacks[] = {ScriptCallback{}};

// One side's scripting: the files, the session's store over the transport, and the manager.
struct ScriptSide {
    explicit ScriptSide(bool server)
    {
        partRefs().clear();
        files.write("Scripts/part.lua", kPartScript);
        manager = files.make(server, false, &store);
        static ScriptType type;
        type.name = "Part";
        type.scriptTypeID = kPartType;
        type.setup = setupPart;
        type.scriptRefOf = partRefOf;
        type.callbacks = kNoCallbacks;
        manager->registerScriptType(type);
        manager->setCurrentWorld(0);
        store.setSenderPlayer(scriptSenderPlayer);
    }

    void placePart() { manager->queueCreateScript(kPartType, kPartId, kPartPath, "Part"); }

    // One frame of one tick, as the session runs its scripts.
    void frame()
    {
        manager->update(0.0f);
        manager->fixedUpdate();
        scriptData.synchronize();
    }

    std::vector<std::string> events() const { return managertest::printed(files.console, "ev "); }

    managertest::ManagerWorld files;
    ScriptDataManager scriptData;
    SessionScriptBlobStore store{&scriptData, nullptr};
    std::unique_ptr<LuaManager> manager;
};

using testsupport::joined;
using testsupport::lines;

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- The client process ---------------------------------------------------------------------------

TEST(ScriptMessagesClientChild, Run)
{
    const std::string out = testsupport::environmentValue("VORLIX_SCRIPT_CLIENT_FILE");
    if (out.empty()) GTEST_SKIP() << "runs only as the client process of the script messages test";
    ScriptSide side(false);
    LiveConnection connection(nullptr, kSecret, nullptr, "joiner");
    connection.initialize(false);

    bool placed = false;
    std::string written;
    const auto ending = testsupport::runJoinedChild(
        connection, testsupport::environmentValue("VORLIX_SCRIPT_PORT"), kClientRounds, std::chrono::milliseconds(5),
        [&] {
            if (!placed) side.placePart();
            placed = true;
            side.frame();
            connection.sendPending();
            const std::string now = joined(side.events());
            if (now != written) testsupport::writeFileWhole(out, written = now);
        });
    EXPECT_TRUE(ending.played) << ending.ending;
    EXPECT_EQ(side.files.console.count("lua client request - "), 0) << side.files.console.dump();
}

// ---- The host -------------------------------------------------------------------------------------

TEST(TwoProcessScriptMessages, PartRunsOnBothSidesAndClientMessagesCarryTheirSender)
{
    ScriptSide host(true);
    PlayerManager players;
    auto server = std::make_shared<LiveListenServer>(nullptr, kSecret);
    server->initialize();
    ASSERT_TRUE(server->start("", "0", sessiontest::hostedGame()));
    const std::uint64_t previousLocalUser = g_localUserId;
    g_localUserId = server->hostUserId();
    players.addPlayer(g_localUserId);

    testsupport::TempFolder folder;
    const std::string clientFile = (std::filesystem::path(folder.path()) / "client").string();
    testsupport::FreshProcessOptions options;
    options.filter = "ScriptMessagesClientChild.Run";
    options.environment = {{"VORLIX_SCRIPT_CLIENT_FILE", clientFile},
                           {"VORLIX_SCRIPT_PORT", std::to_string(server->port())}};
    options.timeLimit = std::chrono::seconds(240);

    host.placePart();
    const auto frame = [&] {
        server->receivePackets();
        host.frame();
        server->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    };
    for (int tick = 0; tick < kFixedTicksShown; ++tick) frame();
    testsupport::FreshProcess client = testsupport::startFreshProcess(options);
    ASSERT_GT(client.pid, 0);

    std::uint64_t clientUser = 0;
    for (int round = 0; round < kHostRounds; ++round) {
        frame();
        for (const auto& [id, entry] : server->server()->clients())
            if (id != server->hostUserId() && entry.state == NetworkServer::HandshakeState::Joined) clientUser = id;
        if (contains(lines(testsupport::readWholeFile(clientFile)), "client_answer hi")) break;
    }
    server->notifyShutdown();
    EXPECT_TRUE(testsupport::joinedChildLeftCleanly(testsupport::finishFreshProcess(client)));

    ASSERT_NE(clientUser, 0u);
    const PlayerBase* clientPlayer = players.getPlayerByUserId(clientUser);
    const PlayerBase* hostPlayer = players.getPlayerByUserId(g_localUserId);
    ASSERT_NE(clientPlayer, nullptr);
    ASSERT_NE(hostPlayer, nullptr);
    ASSERT_NE(clientPlayer->getId(), hostPlayer->getId());
    const std::string sender = "{<Player>, id = " + std::to_string(clientPlayer->getId()) + "}";

    // The host: creation of both halves, then the fixed updates tick by tick, then the client's
    // message with the client's player as its sender and the answer to its own client half.
    std::vector<std::string> hostEvents = host.events();
    ASSERT_GE(hostEvents.size(), 10u) << joined(hostEvents);
    EXPECT_EQ(std::vector<std::string>(hostEvents.begin(), hostEvents.begin() + 8),
              (std::vector<std::string>{"server_onCreate", "client_onCreate host", "server_onFixedUpdate 1",
                                        "client_onFixedUpdate 1", "server_onFixedUpdate 2", "client_onFixedUpdate 2",
                                        "server_onFixedUpdate 3", "client_onFixedUpdate 3"}));
    EXPECT_EQ(std::vector<std::string>(hostEvents.begin() + 8, hostEvents.end()),
              (std::vector<std::string>{"server_hello hi " + sender, "client_answer hi"}));
    // The client: its own half only, created first, its fixed updates in order, and the host's
    // answer (which may arrive between two of them).
    std::vector<std::string> clientEvents = lines(testsupport::readWholeFile(clientFile));
    ASSERT_FALSE(clientEvents.empty());
    EXPECT_EQ(clientEvents.front(), "client_onCreate client");
    std::vector<std::string> fixedUpdates;
    for (const std::string& line : clientEvents)
        if (line.rfind("client_onFixedUpdate", 0) == 0) fixedUpdates.push_back(line);
    EXPECT_EQ(fixedUpdates, (std::vector<std::string>{"client_onFixedUpdate 1", "client_onFixedUpdate 2",
                                                      "client_onFixedUpdate 3"}));
    EXPECT_EQ(std::count(clientEvents.begin(), clientEvents.end(), "client_answer hi"), 1) << joined(clientEvents);
    EXPECT_EQ(clientEvents.size(), 5u) << joined(clientEvents);
    EXPECT_EQ(host.files.console.count("lua server request - "), 0) << host.files.console.dump();

    server->shutdown();
    g_localUserId = previousLocalUser;
}

}  // namespace
