// Script instances: creation, callback order on host and client, updates, failures, destruction.
#include <gtest/gtest.h>

#include "Scripting/ScriptManagerTestSupport.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using managertest::testRefs;

// Every system callback prints its name; client_onUpdate fails when told to.
constexpr const char* kLifecycleScript = R"lua(
Part = class()
function Part.server_onCreate(self) print("ev", self.id, "server_onCreate") end
function Part.client_onCreate(self) print("ev", self.id, "client_onCreate") end
function Part.server_onFixedUpdate(self, dt) print("ev", self.id, "server_onFixedUpdate", dt) end
function Part.client_onFixedUpdate(self, dt) print("ev", self.id, "client_onFixedUpdate", dt) end
function Part.client_onUpdate(self, dt)
  print("ev", self.id, "client_onUpdate")
  if self.fail then error("broken update") end
end
function Part.server_onDestroy(self) print("ev", self.id, "server_onDestroy") end
function Part.client_onDestroy(self) print("ev", self.id, "client_onDestroy") end
function Part.client_onPoke(self) print("ev", self.id, "client_onPoke") end
function Part.server_onPoke(self) print("ev", self.id, "server_onPoke") end
)lua";

// One side to run, and the callbacks that instance 4 must print on it, in order. The "ev 4 "
// prefix is left out because printed() strips it.
struct OrderCase {
    bool server;
    std::vector<std::string> expected;
};

class ScriptLifecycle : public ::testing::TestWithParam<OrderCase> {};

// Takes one instance through creation, a tick, a frame, a queued callback and destruction, then
// compares the whole printed list, so a missing, extra or misplaced callback fails.
TEST_P(ScriptLifecycle, CallbacksRunInOrderOnTheirSide)
{
    ManagerWorld world;
    world.write("Scripts/part.lua", kLifecycleScript);
    auto manager = world.make(GetParam().server);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    // This update creates the instance but prints no client_onUpdate. The single one in the
    // expected list comes from clientUpdate below.
    manager->update(0.0f);
    // ASSERT stops the test here if creation failed. Going on would read testRefs()[4], and the
    // map's operator[] would insert a ref of 0 for a missing id.
    ASSERT_EQ(manager->instanceCount(), 1u);
    manager->fixedUpdate();
    manager->clientUpdate(0.5f);
    manager->queueCallback(managertest::kTestCallbacks[0], testRefs()[4]);
    // Picked by its position in systemCallbacks, so reordering that table changes what is queued
    // here. It must come after the poke: one update handles both, and the expected list has
    // client_onPoke ahead of the destroy callbacks.
    manager->queueCallback(systemCallbacks[3], testRefs()[4]);
    manager->update(0.0f);
    EXPECT_EQ(manager->instanceCount(), 0u);
    EXPECT_EQ(printed(world.console, "ev 4 "), GetParam().expected);
}

// The host runs both halves of each pair, server first, while a client runs just the client half.
// The step prints as 0.025000000372529 because 0.025 is held as a float, then widened to Lua's
// double and printed with 14 significant digits.
INSTANTIATE_TEST_SUITE_P(
    Sides, ScriptLifecycle,
    ::testing::Values(OrderCase{true,
                                {"server_onCreate", "client_onCreate", "server_onFixedUpdate 0.025000000372529",
                                 "client_onFixedUpdate 0.025000000372529", "client_onUpdate", "client_onPoke", "server_onDestroy",
                                 "client_onDestroy"}},
                      OrderCase{false,
                                {"client_onCreate", "client_onFixedUpdate 0.025000000372529", "client_onUpdate", "client_onPoke",
                                 "client_onDestroy"}}));

TEST(ScriptManager, ServerCallbackIsRefusedInAClientManager)
{
    ManagerWorld world;
    world.write("Scripts/part.lua", kLifecycleScript);
    auto manager = world.make(false);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    // Entry 1 is server_onPoke, whose last field marks it as a server callback. Entry 0, the
    // client one, runs on either side.
    manager->queueCallback(managertest::kTestCallbacks[1], testRefs()[4]);
    manager->update(0.0f);
    EXPECT_TRUE(world.console.contains(
        "Lua call buffer - callback attempted to call a server callback in a client VM. Callback name 'server_onPoke'"));
    // The script does define server_onPoke, so silence here means the call was refused, not that
    // the method was missing.
    EXPECT_TRUE(printed(world.console, "ev 4 server_onPoke").empty());
    // The class also defines server_onFixedUpdate, yet a client manager must not list the instance
    // for it.
    EXPECT_TRUE(manager->serverFixedUpdateList().empty());
}

TEST(ScriptManager, FailingUpdateDisablesOnlyThatInstance)
{
    ManagerWorld world;
    world.write("Scripts/part.lua", kLifecycleScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 1, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->queueCreateScript(kTestType, 2, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    lua_State* L = manager->getCurrentVM()->state();
    // Sets self.fail on instance 1 alone. The ref pushes its table, the boolean goes above it, so
    // the table sits at -2. setfield pops the value and the last pop removes the table, leaving
    // the stack as it was.
    lua_rawgeti(L, LUA_REGISTRYINDEX, testRefs()[1]);
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "fail");
    lua_pop(L, 1);
    for (int frame = 0; frame < 3; ++frame) {
        // The fixed update has to come first: in frame 0 instance 1 still gets one tick before its
        // client_onUpdate raises, which is why both of its counts below are 1 and not 0 and 1.
        manager->fixedUpdate();
        manager->clientUpdate(0.1f);
    }
    // Called once, then never again; its fixed updates stop too, the other instance goes on.
    EXPECT_EQ(printed(world.console, "ev 1 client_onUpdate").size(), 1u);
    EXPECT_EQ(printed(world.console, "ev 1 server_onFixedUpdate").size(), 1u);
    // Three frames give three updates, so the failure of instance 1 neither stopped the loop nor
    // disabled its neighbour.
    EXPECT_EQ(printed(world.console, "ev 2 client_onUpdate").size(), 3u);
    EXPECT_TRUE(world.console.contains("broken update"));
    // Queued callbacks still reach the disabled instance.
    manager->queueCallback(managertest::kTestCallbacks[0], testRefs()[1]);
    manager->update(0.0f);
    EXPECT_EQ(printed(world.console, "ev 1 client_onPoke").size(), 1u);
}

// One creation request that must fail, with the text the log has to contain. The name labels the
// case in test names and failure output.
struct CreationFailure {
    const char* name;
    std::uint8_t type;
    std::uint32_t objectId;
    const char* path;
    const char* className;
    const char* message;
};

class ScriptCreationFailure : public ::testing::TestWithParam<CreationFailure> {};

// Besides the message, no "ev" line may appear: a creation that fails at any of these steps must
// not have run callbacks such as server_onCreate.
TEST_P(ScriptCreationFailure, LogsAndCreatesNothing)
{
    const CreationFailure& c = GetParam();
    ManagerWorld world;
    world.write("Scripts/part.lua", kLifecycleScript);
    // A syntax error, so this file fails while loading and none of it runs.
    world.write("Scripts/broken.lua", "Part = class(\nend");
    // This one loads, and Part is found and callable. The error comes only when the class is
    // called.
    world.write("Scripts/throws.lua", "Part = function() error('no') end");
    auto manager = world.make(true);
    manager->queueCreateScript(c.type, c.objectId, c.path, c.className);
    manager->update(0.0f);
    EXPECT_EQ(manager->instanceCount(), 0u);
    EXPECT_TRUE(world.console.contains(c.message)) << c.name;
    EXPECT_TRUE(printed(world.console, "ev ").empty()) << c.name;
}

// Each case is valid up to the step it tests: type, file, class lookup, class call, setup. The
// last one fails because setupTestScript returns false for object id 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptCreationFailure,
    ::testing::Values(
        CreationFailure{"unknown type", 99, 4, "$GAME_DATA/Scripts/part.lua", "Part",
                        "createScriptInstance - unknown scriptTypeID: 99 id: 4"},
        CreationFailure{"file does not parse", kTestType, 4, "$GAME_DATA/Scripts/broken.lua", "Part",
                        "createScriptInstance - failed to load file '$GAME_DATA/Scripts/broken.lua scriptType 'Test' id: 4"},
        CreationFailure{"no such class", kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Missing",
                        "createScriptInstance - failed find class function 'Missing' in file '$GAME_DATA/Scripts/part.lua"},
        CreationFailure{"class raises", kTestType, 4, "$GAME_DATA/Scripts/throws.lua", "Part",
                        "createScriptInstance - failed to call class 'Part'"},
        CreationFailure{"setup refuses", kTestType, 0, "$GAME_DATA/Scripts/part.lua", "Part",
                        "createScriptInstance - failed to call setup function on scriptType:Test id: 0"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "unknown
        // type" becomes "unknown_type". Case names must still differ after the replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ScriptManager, DestroyOfUnknownRefLogs)
{
    ManagerWorld world;
    auto manager = world.make(true);
    manager->destroyScriptInstance(12345);
    EXPECT_TRUE(world.console.contains("destroyScriptInstance - unkowned script ref '12345'"));
}

TEST(ScriptManager, DofileAtFileScopeRunsButInsideACallbackIsRefused)
{
    ManagerWorld world;
    // Sets a global, so the part script can show that the helper ran and that both files see the
    // same globals.
    world.write("Scripts/helper.lua", "HelperLoaded = true");
    world.write("Scripts/part.lua", R"lua(
dofile("$GAME_DATA/Scripts/helper.lua")
Part = class()
function Part.client_onCreate(self)
  print("ev", "helper", tostring(HelperLoaded))
  dofile("$GAME_DATA/Scripts/helper.lua")
end
)lua");
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/part.lua", "Part");
    manager->update(0.0f);
    // The callback prints before its own dofile, so the line appears even though that load is
    // refused. Without the file-scope load it would read "nil".
    EXPECT_EQ(printed(world.console, "ev helper "), std::vector<std::string>{"true"});
    EXPECT_TRUE(world.console.contains("loadFile - callback during ongoing callback 'client_onCreate'"));
    // The refused load leaves the context usable: the next call begins normally.
    EXPECT_TRUE(manager->context().isIdle());
    EXPECT_TRUE(world.console.asserts.empty());
}

TEST(ScriptManager, InstanceIdsKeepRisingAndEnvironmentsFollowTheContent)
{
    ManagerWorld world;
    auto manager = world.make(true);
    EXPECT_EQ(manager->getContentEnvironment("$GAME_DATA/Scripts/a.lua"),
              uuidFromString("855f5364-46be-4bbc-a533-4b7ae0a07f1f"));
    const Uuid mod = uuidFromString("5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91");
    // No "$MOD_" variable is registered in this world and no such file exists, so the id has to
    // come from the path's text.
    EXPECT_EQ(manager->getContentEnvironment("$MOD_" + mod.toString() + "/Scripts/a.lua"), mod);
    EXPECT_EQ(manager->getContentEnvironment("$MOD_" + mod.toString() + "/Scripts/b.lua"), mod);
}

// A call begins from a clean context, in either form: nothing the call before it left (a peer's
// sender, its callback, its name, its side) carries over; the VM owner's side stays.
// Every instance runs its file anew: a file compiled once for all of them still gives each its
// own file-level locals and class, and a file whose text changed runs its new text.
TEST(ScriptManager, EachInstanceRunsItsFileAnewAndAChangedFileItsNewText)
{
    ManagerWorld world;
    // The counter is a file-level local captured by the method, so it shows whether two instances
    // share one run of the file.
    const char* counting = R"lua(
local made = 0
Counter = class()
function Counter.server_onPoke(self) made = made + 1 print("poke", self.id, made) end
)lua";
    world.write("Scripts/counter.lua", counting);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 1, "$GAME_DATA/Scripts/counter.lua", "Counter");
    manager->queueCreateScript(kTestType, 2, "$GAME_DATA/Scripts/counter.lua", "Counter");
    manager->update(0.0f);
    // Pokes alternate between the instances. Separate locals give "1 1", "2 1", "1 2", "2 2"; a
    // shared one would give "1 1", "2 2", "1 3", "2 4".
    for (int round = 0; round < 2; ++round) {
        manager->queueCallback(managertest::kTestCallbacks[1], testRefs()[1]);
        manager->queueCallback(managertest::kTestCallbacks[1], testRefs()[2]);
    }
    manager->update(0.0f);
    EXPECT_EQ(printed(world.console, "poke "), (std::vector<std::string>{"1 1", "2 1", "1 2", "2 2"}))
        << world.console.dump();

    // The path stays the same and only the text changes, so reusing compiled code by path alone
    // would log nothing. The added print is at file scope, and a count of 1 means instance 3 ran
    // it while the two older instances were not run again.
    world.write("Scripts/counter.lua", std::string(counting) + "\nprint('second text')\n");
    manager->queueCreateScript(kTestType, 3, "$GAME_DATA/Scripts/counter.lua", "Counter");
    manager->update(0.0f);
    EXPECT_EQ(manager->instanceCount(), 3u);
    EXPECT_EQ(world.console.count("second text"), 1) << world.console.dump();
}

TEST(CallContext, BeginsWithNothingTheCallBeforeLeft)
{
    // Every field gets a different value, so two fields copied into each other's place would show
    // in the comparison below.
    ScriptInstance instance;
    instance.fileHash = 11;
    instance.classHash = 12;
    instance.objectId = 13;
    instance.scriptRef = 14;
    instance.instanceId = 15;
    instance.scriptTypeID = 16;
    static const ScriptCallback poke = makeScriptCallback(16, "client_onPoke", false);
    // byCallback picks the beginCall overload. The other members are what the context must hold
    // afterwards; the form that takes a name and hash leaves callback null.
    struct BeginCase {
        bool byCallback;
        const ScriptCallback* callback;
        std::string name;
        std::uint64_t hash;
        bool server;
    };
    const BeginCase cases[] = {{true, &poke, "client_onPoke", poke.hash, false},
                               {false, nullptr, "server_onData", 99, true}};
    for (const BeginCase& c : cases) {
        LuaCallContext context;
        context.isServer = true;
        ScriptInstance other;
        // The earlier call runs on the opposite side to the one under test, so a side left over
        // from it would be noticed.
        ASSERT_TRUE(context.beginCall(other, "server_old", 5, !c.server));
        context.sender = 7;
        context.callback = &poke;
        // Clears just this flag, so the earlier call counts as over while its sender, callback,
        // name and side are still in place.
        context.inCallback = false;
        const bool began = c.byCallback ? context.beginCall(instance, poke) : context.beginCall(instance, c.name, c.hash, true);
        ASSERT_TRUE(began) << c.name;
        EXPECT_EQ(context.sender, 0u) << c.name;
        EXPECT_EQ(context.callback, c.callback) << c.name;
        EXPECT_EQ(std::string(context.name), c.name);
        EXPECT_EQ(context.callbackHash, c.hash) << c.name;
        EXPECT_EQ(context.serverCallback, c.server) << c.name;
        EXPECT_EQ(context.instance, &instance) << c.name;
        EXPECT_EQ(std::vector<std::uint64_t>({context.fileHash, context.classHash, context.objectId,
                                              std::uint64_t(context.scriptRef), context.instanceId, context.scriptTypeID}),
                  (std::vector<std::uint64_t>{11, 12, 13, 14, 15, 16}))
            << c.name;
        // isServer was set before both calls and belongs to the VM's owner, so it must survive,
        // unlike serverCallback, which follows the call.
        EXPECT_TRUE(context.inCallback && context.sandboxPresent && context.isServer) << c.name;
        EXPECT_FALSE(context.isIdle()) << c.name;
    }
}

}  // namespace
