// Callbacks as the manager delivers them: what runs, what the log says when a callback fails or
// runs too long, and what a script can reach, whichever way the manager finds and calls methods.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Scripting/ScriptManagerTestSupport.h"

namespace {

using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::printed;
using managertest::testRefs;

constexpr std::uint64_t kTestBudget = 200000;

// self.how picks what the callbacks do; inner keeps a named frame between the callback and the
// error, so the traceback shows both.
constexpr const char* kBoomScript = R"lua(
Boom = class()
local function inner(self, how)
  if how == "error" then error("boom " .. self.id) end
  if how == "index" then local t = nil return t.x end
  if how == "spin" then local x = 0 for i = 1, 1e7 do x = x + i end end
  print("ran", self.id, how)
end
function Boom.client_onPoke(self) inner(self, self.how) end
function Boom.client_onUpdate(self, dt) inner(self, self.how) end
Proxied = class()
Proxied.__index = function(t, k) return Boom[k] end
)lua";

void setField(LuaManager& manager, std::int32_t ref, const char* field, const char* value)
{
    lua_State* L = manager.getCurrentVM()->state();
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushstring(L, value);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

struct FailureCase {
    const char* name;
    const char* how;
    // Through a queued callback (client_onPoke) or a frame update (client_onUpdate).
    bool update;
    // The line inner stopped at, what the traceback shows below it, and the error's text.
    int line;
    std::string below;
    std::string message;
    // Boom, or Proxied, whose methods an __index function finds.
    const char* className = "Boom";
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const std::string kBoomChunk = "[string \"Scripts/boom.lua\"]";

class CallbackFailure : public ::testing::TestWithParam<FailureCase> {};

// The traceback block and the error line are those of a method the game called itself: the
// callback's frame is the outermost, and the error names the script and the line.
TEST_P(CallbackFailure, IsReportedWithTheScriptsOwnTracebackAndTheNextCallbackRuns)
{
    const FailureCase& c = GetParam();
    ManagerWorld world;
    world.write("Scripts/boom.lua", kBoomScript);
    auto manager = world.make(false, false, nullptr, 0, kTestBudget);
    manager->queueCreateScript(kTestType, 3, "$GAME_DATA/Scripts/boom.lua", c.className);
    manager->queueCreateScript(kTestType, 4, "$GAME_DATA/Scripts/boom.lua", "Boom");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 2u) << world.console.dump();
    setField(*manager, testRefs()[3], "how", c.how);
    setField(*manager, testRefs()[4], "how", "fine");
    world.console.clear();

    if (c.update) {
        manager->clientUpdate(0.5f);
    } else {
        manager->queueCallback(managertest::kTestCallbacks[0], testRefs()[3]);
        manager->queueCallback(managertest::kTestCallbacks[0], testRefs()[4]);
        manager->update(0.0f);
    }

    const std::string callback = c.update ? "client_onUpdate" : "client_onPoke";
    const std::string method = kBoomChunk + ":" + (c.update ? "10" : "9");
    std::vector<std::string> expected = {
        "---- Lua Error Traceback ----\n\t" + method + ": in function <" + method + ">\n\t" + kBoomChunk + ":" +
            std::to_string(c.line) + ": in function 'inner'" + c.below,
        "On '" + callback + "': " + c.message};
    if (!c.update)
        expected.push_back("Lua call buffer - failed to call callback 'client_onPoke'");
    std::vector<std::string> log;
    for (const std::string& text : world.console.texts())
        if (text.rfind("ran ", 0) != 0)
            log.push_back(text);
    ASSERT_EQ(log.size(), expected.size()) << world.console.dump();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(managertest::textEndsWith(log[i], expected[i])) << "line " << i << ":\n" << log[i];
    EXPECT_EQ(printed(world.console, "ran "), std::vector<std::string>{"4 fine"});
    EXPECT_TRUE(manager->context().isIdle());
    EXPECT_EQ(lua_gettop(manager->getCurrentVM()->state()), 0);
}

const std::string kBudgetText =
    "Scripts/boom.lua:6: script 'Scripts/boom.lua' ran past its budget of 200000 instructions in one call";

INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackFailure,
    ::testing::Values(
        FailureCase{"error", "error", false, 4, "\n\t[C]: in function 'error'", kBoomChunk + ":4: boom 3"},
        FailureCase{"errorInAnUpdate", "error", true, 4, "\n\t[C]: in function 'error'", kBoomChunk + ":4: boom 3"},
        FailureCase{"errorOfAMethodAnIndexFunctionFinds", "error", false, 4, "\n\t[C]: in function 'error'",
                    kBoomChunk + ":4: boom 3", "Proxied"},
        FailureCase{"runtimeError", "index", false, 5, "", kBoomChunk + ":5: attempt to index local 't' (a nil value)"},
        FailureCase{"budget", "spin", false, 6, "", kBudgetText},
        FailureCase{"budgetInAnUpdate", "spin", true, 6, "", kBudgetText},
        FailureCase{"budgetOfAMethodAnIndexFunctionFinds", "spin", false, 6, "", kBudgetText, "Proxied"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A callback that is no function is not called and not reported as an error; a method set on the
// instance or replaced while the game runs is the one called next.
constexpr const char* kShapesScript = R"lua(
Shapes = class()
function Shapes.client_onCreate(self)
  if self.id == 2 then self.client_onPoke = 5 end
  if self.id == 3 then self.client_onPoke = class() end
  if self.id == 4 then self.client_onPoke = false end
  if self.id == 5 then self.client_onPoke = function(s) print("got", s.id, "own") end end
end
function Shapes.client_onPoke(self)
  print("got", self.id, "class")
  self.client_onPoke = function(s) print("got", s.id, "replaced") end
end
)lua";

TEST(CallbackLookup, CallsWhatTheInstanceHoldsNowAndSkipsWhatIsNoFunction)
{
    ManagerWorld world;
    world.write("Scripts/shapes.lua", kShapesScript);
    auto manager = world.make(false);
    for (std::uint32_t id = 1; id <= 6; ++id)
        manager->queueCreateScript(kTestType, id, "$GAME_DATA/Scripts/shapes.lua", "Shapes");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 6u) << world.console.dump();
    world.console.clear();

    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t id = 1; id <= 6; ++id)
            manager->queueCallback(managertest::kTestCallbacks[0], testRefs()[id]);
        manager->update(0.0f);
    }

    EXPECT_EQ(printed(world.console, "got "),
              (std::vector<std::string>{"1 class", "5 own", "6 class", "1 replaced", "5 own", "6 replaced"}));
    // The three that hold no function, each round; nothing else.
    EXPECT_EQ(world.console.count("Lua call buffer - failed to call callback 'client_onPoke'"), 6) << world.console.dump();
    EXPECT_EQ(world.console.texts().size(), 12u) << world.console.dump();
    EXPECT_EQ(lua_gettop(manager->getCurrentVM()->state()), 0);
}

// Every Lua function reachable from the values a content can touch (its environment, what that
// reads through, the instances and classes it made, the string methods), tables and metatables
// followed; each reported by the source it was loaded from.
std::set<std::string> reachableFunctionSources(lua_State* L, const std::vector<int>& roots)
{
    std::set<const void*> seen;
    std::set<std::string> sources;
    std::function<void(int)> visit = [&](int index) {
        if (index < 0)
            index = lua_gettop(L) + index + 1;
        lua_checkstack(L, 8);
        const int type = lua_type(L, index);
        if (type == LUA_TFUNCTION && !lua_iscfunction(L, index)) {
            lua_Debug ar{};
            lua_pushvalue(L, index);
            if (lua_getinfo(L, ">S", &ar) && ar.source)
                sources.insert(ar.source);
            return;
        }
        if (type != LUA_TTABLE && type != LUA_TUSERDATA && type != LUA_TSTRING)
            return;
        if (type != LUA_TSTRING && !seen.insert(lua_topointer(L, index)).second)
            return;
        if (lua_getmetatable(L, index)) {
            visit(-1);
            lua_pop(L, 1);
        }
        if (type != LUA_TTABLE)
            return;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            visit(-2);
            visit(-1);
            lua_pop(L, 1);
        }
    };
    for (const int ref : roots) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        visit(-1);
        lua_pop(L, 1);
    }
    lua_pushstring(L, "");
    visit(-1);
    lua_pop(L, 1);
    return sources;
}

// The dispatchers live in the registry only: nothing a script can reach leads to them, and a
// content that rewrites the globals it sees changes nothing about how its callbacks are called.
TEST(CallbackDispatcher, IsOutOfReachOfScriptsAndIgnoresTheirGlobals)
{
    ManagerWorld world;
    world.write("Scripts/hijack.lua", R"lua(
type = function() print("hijacked type") return "function" end
setmetatable = function() print("hijacked setmetatable") end
Hijack = class()
function Hijack.client_onPoke(self) print("poked", self.id) end
)lua");
    auto manager = world.make(false);
    manager->queueCreateScript(kTestType, 1, "$GAME_DATA/Scripts/hijack.lua", "Hijack");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 1u) << world.console.dump();
    // The first call of a method tells that it is a function, with the type function of the
    // state's own, not the script's.
    manager->queueCallback(managertest::kTestCallbacks[0], testRefs()[1]);
    manager->update(0.0f);
    lua_State* L = manager->getCurrentVM()->state();
    EXPECT_EQ(printed(world.console, "poked "), std::vector<std::string>{"1"});
    EXPECT_TRUE(printed(world.console, "hijacked ").empty()) << world.console.dump();

    LuaVM& vm = *manager->getCurrentVM();
    const int env = vm.getEnvironment(LuaManager::gameScriptsEnvironment());
    const std::set<std::string> reachable = reachableFunctionSources(L, {env, testRefs()[1]});
    EXPECT_TRUE(reachable.count("@Scripts/hijack.lua") + reachable.count("Scripts/hijack.lua") > 0)
        << "the walk reaches the script's own functions";
    for (const std::string& source : reachable)
        EXPECT_EQ(source.find("callback dispatch"), std::string::npos) << source;
    // The walk would know them: from the registry they are found.
    bool foundFromRegistry = false;
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    const int registry = luaL_ref(L, LUA_REGISTRYINDEX);
    for (const std::string& source : reachableFunctionSources(L, {registry}))
        foundFromRegistry = foundFromRegistry || source.find("callback dispatch") != std::string::npos;
    luaL_unref(L, LUA_REGISTRYINDEX, registry);
    EXPECT_TRUE(foundFromRegistry);
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
