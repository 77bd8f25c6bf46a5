// Scripted parts: the class declaration, the instance table, storage and script data messages
// between the host's and a client's managers.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/Scripting/LuaNetwork.h"
#include "VorlixCommon/Scripting/LuaShapeScript.h"
#include "VorlixCommon/Scripting/LuaStorage.h"

namespace {

using managertest::ManagerWorld;
using managertest::printed;
using registrytest::at;

// One row of the table below: a script, and what the definition and the log have to hold after
// loading it. The counts are the values left in the definition, so they also show the defaults and
// what remains after a refusal.
struct DeclarationCase {
    const char* name;
    const char* script;
    bool ok;
    const char* message;  // null: no bad-value line
    // Reads 255 when the script gives no usable value, as in the 'many' and '7' rows.
    std::uint32_t maxChildCount;
    // Reads 0 when the script sets none. The value 5 is over the maximum, so the load fails and
    // the definition holds 3.
    std::uint32_t poseWeightCount;
};

class ShapeClassDeclaration : public ::testing::TestWithParam<DeclarationCase> {};

// Each row gets its own world and manager, so neither log lines nor classes carry over from one
// row to the next.
TEST_P(ShapeClassDeclaration, ReadsFieldsAndReportsBadOnes)
{
    const DeclarationCase& c = GetParam();
    ManagerWorld world;
    world.write("Scripts/decl.lua", c.script);
    auto manager = world.make(true);
    ShapeScriptDefinition definition;
    EXPECT_EQ(loadShapeScriptClass(*manager, definition, "$GAME_DATA/Scripts/decl.lua", "Decl"), c.ok) << c.name;
    EXPECT_EQ(definition.maxChildCount, c.maxChildCount) << c.name;
    EXPECT_EQ(definition.poseWeightCount, c.poseWeightCount) << c.name;
    // The count of exactly 1 also fails on a repeated report. Without a message the log must hold
    // no bad-value line at all, which covers the missing class: that load fails, but not because
    // of a field's value.
    if (c.message)
        EXPECT_EQ(world.console.count(c.message), 1) << c.name;
    else
        EXPECT_EQ(world.console.count("On loading: bad value"), 0) << c.name;
}

// A wrong type is reported and the load still succeeds with the default in place, whereas a count
// above its maximum makes the load fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeClassDeclaration,
    ::testing::Values(
        DeclarationCase{"plain", "Decl = class()\nDecl.maxChildCount = 2\nDecl.poseWeightCount = 1", true, nullptr, 2, 1},
        DeclarationCase{"too many pose weights", "Decl = class()\nDecl.poseWeightCount = 5", false,
                        "On loading: bad value for 'Decl.poseWeightCount' (maximum value 3)", 255, 3},
        DeclarationCase{"text count", "Decl = class()\nDecl.maxChildCount = 'many'", true,
                        "On loading: bad value for 'Decl.maxChildCount' (integer expected, got string)", 255, 0},
        // A numeric text is not a number: it is reported, never read (nor raised unprotected).
        DeclarationCase{"numeric text", "Decl = class()\nDecl.maxChildCount = '7'", true,
                        "On loading: bad value for 'Decl.maxChildCount' (integer expected, got string)", 255, 0},
        DeclarationCase{"colour of the wrong type", "Decl = class()\nDecl.colorNormal = vd.vec3.new(1, 0, 0)", true,
                        "On loading: bad value for 'Decl.colorNormal' (Color expected, got Vec3)", 255, 0},
        DeclarationCase{"missing class", "Other = class()", false, nullptr, 255, 0}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique: "text count" becomes "text_count". Two rows that differ only in punctuation
        // would collide.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ShapeClassDeclaration, CallbackFlagsAndColourWord)
{
    ManagerWorld world;
    world.write("Scripts/decl.lua", R"lua(
Decl = class()
Decl.colorNormal = vd.color.new(1, 0.5, 0, 1)
Decl.maxChildCount = 2
function Decl.client_onInteract(self) end
Decl.server_onCollision = 5
)lua");
    auto manager = world.make(true);
    // setupScript takes no manager argument, so the global has to point at one before the
    // controller is used.
    g_vorlixLuaManager = manager.get();
    ScriptController controller(1);
    ASSERT_TRUE(controller.setupScript("$GAME_DATA/Scripts/decl.lua", "Decl"));
    // The bytes from high to low are alpha FF, blue 00, green 7F, red FF. Green 0.5 gives 127.5,
    // which is cut to 127 (7F) and not rounded up to 80.
    EXPECT_EQ(controller.getColorNormal(), 0xFF007FFFu);
    // client_onInteract is the one callback declared as a function, and it also makes the part
    // interactable. server_onCollision holds a number, which must not count as a callback.
    EXPECT_TRUE(controller.hasCallback(0));
    EXPECT_FALSE(controller.hasCallback(5));
    EXPECT_TRUE(controller.isInteractable());
    // Nothing is connected yet, so the free slots equal the declared maxChildCount of 2.
    EXPECT_EQ(controller.getFreeChildSlots(ConnectionType_Logic, false), 2);
}

// Each step prints a line that starts with "ev" and the side it ran on, which the tests use to
// filter the log. The client half asks for a bump when it is created; the server half adds to its
// count, saves it and only then sends the new count to the clients. Since server_onCreate starts
// from the stored count, a later instance goes on where the earlier one stopped.
constexpr const char* kCounterScript = R"lua(
Counter = class()
Counter.connectionOutput = 1
function Counter.server_onCreate(self)
  local stored = self.storage:load()
  self.count = stored and stored.count or 0
  print("ev", "host", "server_onCreate", tostring(self.data and self.data.interval), self.count)
end
function Counter.client_onCreate(self)
  print("ev", vd.isHost and "host" or "client", "client_onCreate", tostring(self.storage ~= nil))
  self.network:sendToServer("server_bump", { by = 2 })
end
function Counter.server_bump(self, data, player)
  self.count = self.count + data.by
  self.storage:save({ count = self.count })
  print("ev", "host", "server_bump", self.count, tostring(player))
  self.network:sendToClients("client_show", self.count)
end
function Counter.client_show(self, count)
  print("ev", vd.isHost and "host" or "client", "client_show", count)
end
)lua";

// One host and one joined client, each with its registry view of the same part, their script
// data carried by linked stores.
class HostAndClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.write("Scripts/counter.lua", kCounterScript);
        // The 5 is the player id that server_bump prints for messages from this client; those from
        // the host's own client half print id 0.
        hostStore.connectClient(clientStore, 5);
        client = files.make(false, false, &clientStore);
        host = files.make(true, false, &hostStore);
        host->setCurrentWorld(0);
        client->setCurrentWorld(0);
        body = session.registry->createStaticBody(at(0, 0, 0), 0);
        part = session.part({0, 0, 0}, {1, 1, 1});
        session.registry->attachShapeToBody(part, body, true);
    }

    // The part as each side files it: the host's manager creates the host instance, the client's
    // manager that of the client. Both look the part up in the one registry of this process.
    void placePart(const Json::Value& data)
    {
        // The id 77 ties things together: queueCreateScript and the storage keys in the tests use
        // the same number.
        controller = std::make_shared<ScriptController>(77);
        controller->setSelf(controller);
        Json::Value definition;
        definition["filename"] = "$GAME_DATA/Scripts/counter.lua";
        definition["classname"] = "Counter";
        definition["data"] = data;
        // Points at the host before the definition is loaded and the controller added, so the
        // instance is created there. A test that wants the client's instance queues it on that
        // manager itself.
        g_vorlixLuaManager = host.get();
        // A failed ASSERT leaves only this helper; the calling test goes on and stops at its own
        // instance count check.
        ASSERT_TRUE(controller->loadDefinition(definition));
        part->setController(controller);
        session.registry->addController(controller);
    }

    void frame()
    {
        host->update(0.0f);
        client->update(0.0f);
    }

    ManagerWorld files;
    registrytest::ServerSession session;
    // The stores are declared before the managers that get pointers to them. Members are destroyed
    // in reverse order, so both managers are gone before their stores.
    MemoryScriptBlobStore hostStore{true};
    MemoryScriptBlobStore clientStore{false};
    std::unique_ptr<LuaManager> client;
    std::unique_ptr<LuaManager> host;
    std::shared_ptr<StaticBody> body;
    std::shared_ptr<ChildShape> part;
    std::shared_ptr<ScriptController> controller;
};

TEST_F(HostAndClient, CallbacksAndMessagesReachBothHalves)
{
    Json::Value data;
    data["interval"] = 40;
    placePart(data);
    host->update(0.0f);
    // Adding the controller only queues the creation; the instance exists after an update.
    ASSERT_EQ(host->instanceCount(), 1u);
    // The client files the same part when it is replicated to it.
    const std::int32_t hostRef = controller->getScriptRef();
    // Uses the same id, file and class as the host's part, but no data, so only the host half sees
    // the interval of 40.
    client->queueCreateScript(std::uint8_t(ScriptTypeId::Shape), 77, "$GAME_DATA/Scripts/counter.lua", "Counter");
    client->update(0.0f);
    ASSERT_EQ(client->instanceCount(), 1u);
    // Both managers share this process's registry: the part remembers one reference, so each
    // side's messages find the instance of their own manager through it.
    const std::int32_t clientRef = controller->getScriptRef();
    // The client's creation replaced the reference in the part. The host's has to be back before
    // the host handles its messages, and the client's again before the client does.
    controller->setScriptRef(hostRef);
    host->update(0.0f);
    controller->setScriptRef(clientRef);
    client->update(0.0f);
    // The count starts at 0 since nothing is stored. The host's own client half adds 2, then the
    // joined client adds 2 more, giving 4. Both results are sent to the clients, so the host and
    // the joined client each show 2 and 4. The "true" and "false" after client_onCreate tell
    // whether self.storage exists on that side.
    EXPECT_EQ(printed(session.log, "ev host "),
              (std::vector<std::string>{"server_onCreate 40 0", "client_onCreate true", "server_bump 2 {<Player>, id = 0}",
                                        "server_bump 4 {<Player>, id = 5}", "client_show 2", "client_show 4"}));
    EXPECT_EQ(printed(session.log, "ev client "),
              (std::vector<std::string>{"client_onCreate false", "client_show 2", "client_show 4"}));
    // The storage entry is kept by the host only, saved and never sent.
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(hostStore.getData(storageBlobKey(LuaStorage{77, 1}), bytes), BlobResult::Success);
    EXPECT_EQ(hostStore.flagsOf(ScriptBlobKey{77, kAnyBlobWorld, 41}), BlobFlags::Save);
    EXPECT_EQ(clientStore.getData(storageBlobKey(LuaStorage{77, 1}), bytes), BlobResult::NotFound);
}

TEST_F(HostAndClient, StorageSurvivesTheInstance)
{
    // With null data the script prints nil for the interval, which accounts for the "nil" in both
    // server_onCreate lines below.
    placePart(Json::Value());
    host->update(0.0f);
    // The first update creates the instance; by the end of the second, its bump message has been
    // handled and the count of 2 saved.
    host->update(0.0f);
    EXPECT_EQ(printed(session.log, "ev host server_bump "), std::vector<std::string>{"2 {<Player>, id = 0}"});
    // A new instance of the same part (as after a reload of the session) finds the stored value.
    host->queueCallback(systemCallbacks[3], controller->getScriptRef());
    host->update(0.0f);
    EXPECT_EQ(host->instanceCount(), 0u);
    host->queueCreateScript(std::uint8_t(ScriptTypeId::Shape), 77, "$GAME_DATA/Scripts/counter.lua", "Counter");
    host->update(0.0f);
    // The first instance found no entry and started at 0; the second one loaded the 2 that the
    // first had saved.
    EXPECT_EQ(printed(session.log, "ev host server_onCreate "), (std::vector<std::string>{"nil 0", "nil 2"}));
}

TEST(ScriptStorage, AStoreThatDidNotHappenRaises)
{
    ManagerWorld world;
    MemoryScriptBlobStore clientStore(false);
    // A host manager over a client's store: the script may call save, but the store refuses to
    // write. This separates a failure of the store from a call made on the wrong side.
    auto manager = world.make(true, false, &clientStore);
    lua_State* L = manager->getCurrentVM()->state();
    luaPushStorage(L, LuaStorage{3, 1});
    lua_setglobal(L, "St");
    manager->context().sandboxPresent = true;
    // Storage calls are accepted only from a server callback, so the context has to claim one for
    // save to get as far as the store.
    manager->context().serverCallback = true;
    // A nonzero status means that the chunk raised, with the message left on top of the stack; it
    // is popped once read. The store's own refusal goes to the log as well, so both are checked.
    ASSERT_NE(luaL_dostring(L, "St:save({1, 2})"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("Failed to set data."), std::string::npos);
    lua_pop(L, 1);
    EXPECT_TRUE(world.console.contains("BlobDataManager::setData called from a client"));
    // Now the side is wrong, so load raises because of the callback it is called from and not
    // because of the store.
    manager->context().serverCallback = false;
    ASSERT_NE(luaL_dostring(L, "St:load()"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("calling server function from client callback"), std::string::npos);
    lua_pop(L, 1);
}

TEST(ScriptStorage, ContentStoresAreSeparateAndRoundTrip)
{
    ManagerWorld world;
    MemoryScriptBlobStore store(true);
    auto manager = world.make(true, false, &store);
    lua_State* L = manager->getCurrentVM()->state();
    LuaVM& vm = *manager->getCurrentVM();
    const Uuid modA = uuidFromString("5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91");
    const Uuid modB = uuidFromString("0b9f3c4e-1d2a-4e5f-8a6b-7c8d9e0f1a2b");
    manager->context().sandboxPresent = true;
    manager->context().serverCallback = true;
    // Code of each content, run in its own environment.
    const auto run = [&](const Uuid& env, const char* code) {
        // The environment is a registry reference, not a table on the stack, so it is fetched with
        // lua_rawgeti. lua_setfenv then pops the table and gives it to the chunk just below, and
        // the chunk's globals resolve in that content.
        const int ref = vm.getEnvironment(env);
        EXPECT_EQ(luaL_loadstring(L, code), 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_setfenv(L, -2);
        const int status = lua_pcall(L, 0, 1, 0);
        // lua_tostring returns null for nil, hence the check. The text is copied before the pop,
        // because Lua may collect the string afterwards.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return status == 0 ? text : "error: " + text;
    };
    // (Not in tail position: a tail call leaves no frame of the caller behind.)
    EXPECT_EQ(run(modA, "local v = vd.storage.load(5) return v"), "nil");
    // Both contents save under the same key 5. With a shared store the second save would replace
    // the first, and modA would read "b" below.
    EXPECT_EQ(run(modA, "vd.storage.save(5, { name = 'a' }) return 'ok'"), "ok");
    EXPECT_EQ(run(modB, "vd.storage.save(5, { name = 'b' }) return 'ok'"), "ok");
    EXPECT_EQ(run(modA, "local v = vd.storage.load(5) return v.name"), "a");
    EXPECT_EQ(run(modB, "local v = vd.storage.load(5) return v.name"), "b");
    // A text key is refused with an error rather than treated as one more key.
    EXPECT_NE(run(modA, "local v = vd.storage.load('x') return v").find("integer expected"), std::string::npos);
}

TEST(NetworkValue, PacketsAndRefusals)
{
    ManagerWorld world;
    MemoryScriptBlobStore store(true);
    auto manager = world.make(true, false, &store);
    lua_State* L = manager->getCurrentVM()->state();
    // A 10-byte name without a value: length, name, type byte.
    const std::vector<std::uint8_t> bytes = buildScriptDataPacket(L, "client_abc", 1, 0);
    // The length takes four bytes, highest first, and counts the name alone, with no terminator.
    // The packet is thus 4 + 10 + 1 = 15 bytes.
    const std::vector<std::uint8_t> expected = {0, 0, 0, 10, 'c', 'l', 'i', 'e', 'n', 't', '_', 'a', 'b', 'c', 1};
    EXPECT_EQ(bytes, expected);

    LuaNetwork network{9, 33, 4, 0, 1};
    luaPushNetwork(L, network);
    lua_setglobal(L, "N");
    // The context is filled to match the network value: reference 33, object 9, type 1, instance
    // 4. A send is allowed only while the two agree, so the checks below can break one field at a
    // time.
    LuaCallContext& context = manager->context();
    context.sandboxPresent = true;
    context.serverCallback = true;
    context.scriptRef = 33;
    context.objectId = 9;
    context.scriptTypeID = 1;
    context.instanceId = 4;
    const auto run = [&](const std::string& code) {
        const int status = luaL_dostring(L, code.c_str());
        std::string text = status == 0 ? "ok" : lua_tostring(L, -1);
        // Clears the whole stack, message or results, so nothing may be kept on it between runs.
        lua_settop(L, 0);
        return text;
    };
    // The packet limit counts the whole packet: name length, name, type byte, value.
    const std::string fits = "N:sendToClients('c', string.rep('x', 65436 - 4 - 1 - 1 - 12))";
    EXPECT_EQ(run(fits), "ok");
    const std::string over = "N:sendToClients('c', string.rep('x', 65436 - 4 - 1 - 1 - 11))";
    EXPECT_NE(run(over).find("the packet is larged then the 65437 bytes limit."), std::string::npos);
    EXPECT_NE(run("N:sendToServer('server_x')").find("calling client function from server callback"), std::string::npos);
    // The count includes the network value before the colon: N, 'a', 1 and 2 make four.
    EXPECT_NE(run("N:sendToClients('a', 1, 2)").find("Expected at most 3 arguments (got 4)"), std::string::npos);
    context.scriptRef = 34;
    EXPECT_NE(run("N:sendToClients('a')").find("Sandbox violation: mismatching scriptRef."), std::string::npos);
    // Put back before the next field is changed, so that the instance mismatch is the only reason
    // left to refuse. The last send, with everything restored, shows that the earlier failures
    // left nothing behind.
    context.scriptRef = 33;
    context.instanceId = 5;
    EXPECT_NE(run("N:sendToClients('a')").find("Sandbox violation: mismatching instanceID."), std::string::npos);
    context.instanceId = 4;
    EXPECT_EQ(run("N:sendToClients('a')"), "ok");
    ReceivedScriptBlob blob;
    // Empties the queue of accepted sends, so blob ends up holding the last one. Its id is the
    // object id 9 of the network value.
    while (store.popReceivedBlob(0, 121, blob)) {
    }
    EXPECT_EQ(blob.key.channel, 121);
    EXPECT_EQ(blob.key.id, 9u);
}

}  // namespace

namespace {

TEST(ScriptControllerJson, StoredDataTravelsThroughThePartsJson)
{
    ManagerWorld world;
    MemoryScriptBlobStore store(true);
    auto manager = world.make(true, false, &store);
    g_vorlixLuaManager = manager.get();
    const std::vector<std::uint8_t> value = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(store.setData(storageBlobKey(LuaStorage{12, 1}), value, BlobFlags::Save), BlobResult::Success);
    ScriptController saved(12);
    Json::Value object;
    saved.saveJson(object);
    ASSERT_TRUE(object["data"].isString());
    // Ten bytes do not divide by three, so plain padded base64 of them would end in "==". The text
    // kept in the JSON must carry no padding.
    EXPECT_EQ(object["data"].asString().find('='), std::string::npos);

    ScriptController loaded(13);
    Json::Value copy;
    copy["data"] = object["data"];
    // The data saved by part 12 is loaded by part 13 and must be filed under 13: the entry follows
    // the part that loads it, not the one that saved it.
    loaded.loadJson(copy, 1, false);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(store.getData(storageBlobKey(LuaStorage{13, 1}), bytes), BlobResult::Success);
    EXPECT_EQ(bytes, value);

    // Damaged text or data is reported and stores nothing.
    for (const char* text : {"not base64 !", "AAAA"}) {
        ScriptController damaged(14);
        Json::Value bad;
        bad["data"] = text;
        damaged.loadJson(bad, 1, false);
        EXPECT_EQ(store.getData(storageBlobKey(LuaStorage{14, 1}), bytes), BlobResult::NotFound) << text;
    }
    EXPECT_EQ(world.console.count("damaged script data of part 14 dropped"), 2);
    // A part without stored data writes no member.
    Json::Value none;
    ScriptController(15).saveJson(none);
    EXPECT_FALSE(none.isMember("data"));
    // The manager is destroyed when the test ends, so the global must not go on pointing at it.
    g_vorlixLuaManager = nullptr;
}

}  // namespace
