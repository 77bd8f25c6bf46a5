// Script files, environments, the error report of a failing script and the call protocol.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "Scripting/ScriptTestSupport.h"
#include "VorlixCommon/Scripting/LuaArgs.h"

namespace {

using scripttest::kModKey;
using scripttest::kModVariable;
using scripttest::ScriptWorld;

// A row fixes both the return value and the log: with line empty, doFile must return true and log
// no error, and otherwise it must return false and log just that one text.
struct PathCase {
    std::string path;
    Uuid key;
    std::string line;  // the exact error line, empty when the file runs
};

// Each refusal has its own text, so the rows also fix which check answers. 'Scripts/a.lua' and ''
// are turned down for how they start, while '/etc/passwd' and '$GAME_DATA/../x.lua' get past that
// check and are turned down for where they point.
TEST(LuaVMFiles, RefusedPathsLogTheirExactLine)
{
    // In these rows helper.lua under kModVariable runs with kModKey and is refused with a null
    // Uuid, while Util.lua under $GAME_DATA runs with either. The key does not open the whole mod
    // folder: Outside.lua, not under Scripts, is still refused. The last row reaches Util.lua
    // through a doubled slash and a '.' segment, so such spellings must be normalised rather than
    // rejected.
    const std::vector<PathCase> cases = {
        {"Scripts/a.lua", Uuid(), "LuaVM: Absolute path not supported: 'Scripts/a.lua'"},
        {"", Uuid(), "LuaVM: Absolute path not supported: ''"},
        {"$GAME_DATA/Scripts/missing.lua", Uuid(), "LuaVM: Failed to read file: '$GAME_DATA/Scripts/missing.lua'"},
        {kModVariable + "/Outside.lua", kModKey, "LuaVM: Invalid file location: '" + kModVariable + "/Outside.lua'"},
        {"$BLUEPRINT_b/Scripts/a.lua", kModKey, "LuaVM: Invalid file location: '$BLUEPRINT_b/Scripts/a.lua'"},
        {"$GAME_DATA/../x.lua", Uuid(), "LuaVM: Invalid file location: '$GAME_DATA/../x.lua'"},
        {"/etc/passwd", Uuid(), "LuaVM: Invalid file location: '/etc/passwd'"},
        {"$GAME_DATA", Uuid(), "LuaVM: Invalid file location: '$GAME_DATA'"},
        {kModVariable + "/Scripts/helper.lua", Uuid(),
         "LuaVM: Content script run without a content key: '" + kModVariable + "/Scripts/helper.lua'"},
        {kModVariable + "/Scripts/helper.lua", kModKey, ""},
        {"$GAME_DATA/Scripts/Libs/Util.lua", Uuid(), ""},
        {"$GAME_DATA//Scripts/./Libs/Util.lua", kModKey, ""},
    };
    for (const PathCase& c : cases) {
        // A new world for each row keeps the console empty before the call; the check for exactly
        // one line depends on that.
        ScriptWorld world;
        const bool ran = world.vm->doFile(c.path, c.key);
        EXPECT_EQ(ran, c.line.empty()) << c.path;
        if (c.line.empty()) {
            EXPECT_EQ(world.console.errorCount(), 0) << world.console.dump();
        } else {
            // This has to be an ASSERT, since the next statement indexes the first line and would
            // read past the end of an empty list.
            ASSERT_EQ(world.console.lines().size(), 1u) << world.console.dump();
            const testsupport::LogLine line = world.console.lines()[0];
            EXPECT_EQ(line.text, c.line);
            EXPECT_EQ(line.colour, 12);
            EXPECT_EQ(line.flags, 0x80000800u);
        }
        // The stack must be level after refusals as well as after runs, or repeated failures would
        // slowly fill it.
        EXPECT_EQ(lua_gettop(world.vm->state()), 0) << c.path;
    }
}

TEST(LuaVMFiles, RuntimeErrorLogsTheTracebackBlockThenTheErrorLine)
{
    ScriptWorld world;
    world.write("$GAME_DATA", "Scripts/boom.lua",
                "local function inner()\n"
                "  error('boom')\n"
                "end\n"
                "function outer()\n"
                "  inner()\n"
                "end\n"
                "outer()\n");
    EXPECT_FALSE(world.vm->doFile("$GAME_DATA/Scripts/boom.lua", Uuid()));
    const std::vector<testsupport::LogLine> lines = world.console.lines();
    ASSERT_EQ(lines.size(), 2u) << world.console.dump();
    // The traceback is a single log entry with line breaks inside, and it runs from the outermost
    // call to the innermost, the reverse of what Lua's own traceback gives.
    EXPECT_EQ(lines[0].text,
              "---- Lua Error Traceback ----\n"
              "\t[string \"Scripts/boom.lua\"]:7: in main chunk\n"
              "\t[string \"Scripts/boom.lua\"]:5: in function 'outer'\n"
              "\t[string \"Scripts/boom.lua\"]:2: in function 'inner'\n"
              "\t[C]: in function 'error'");
    EXPECT_EQ(lines[0].colour, 14);
    EXPECT_EQ(lines[0].flags, 0x40000800u);
    // The ':2:' is put there by Lua's error function, which adds the position of its caller; the
    // VM adds the "On 'dofile': " in front.
    EXPECT_EQ(lines[1].text, "On 'dofile': [string \"Scripts/boom.lua\"]:2: boom");
    EXPECT_EQ(lines[1].flags, 0x80000800u);
    EXPECT_EQ(lua_gettop(world.vm->state()), 0);
}

// A chunk that does not compile has no call frames to show, so only one line is logged, and its
// prefix is 'On parsing' in place of the function's name.
TEST(LuaVMFiles, ParseErrorAndLongChunkNames)
{
    ScriptWorld world;
    const std::string longName = "Scripts/a_very_long_folder_name_for_scripts/and_another_one/file.lua";
    world.write("$GAME_DATA", longName, "this is not lua");
    EXPECT_FALSE(world.vm->doFile("$GAME_DATA/" + longName, Uuid()));
    ASSERT_EQ(world.console.lines().size(), 1u) << world.console.dump();
    // "..." and the last 43 characters, then cut after the first '/'.
    const std::string full = "$GAME_DATA/" + longName;
    // The full path has 79 characters. Its last 43 with the dots in front are
    // '...r_name_for_scripts/and_another_one/file.lua', and the cut after the first '/' leaves
    // 'and_another_one/file.lua'. This way a name never starts with a broken folder name.
    const std::string cut = ("..." + full.substr(full.size() - 43)).substr(("..." + full.substr(full.size() - 43)).find('/') + 1);
    EXPECT_EQ(world.console.lines()[0].text, "On parsing: [string \"" + cut + "\"]:1: '=' expected near 'is'");
    EXPECT_EQ(lua_gettop(world.vm->state()), 0);
}

// 'inner.lua' has no root variable, a form that doFile refuses when C++ passes it as in the table
// of refused paths. It works here because a script is running whose folder, Scripts/game, can
// complete it.
TEST(LuaVMFiles, RelativePathsResolveInTheRunningFilesFolder)
{
    ScriptWorld world;
    world.write("$GAME_DATA", "Scripts/game/outer.lua", "dofile('inner.lua')");
    world.write("$GAME_DATA", "Scripts/game/inner.lua", "innerRan = true");
    EXPECT_TRUE(world.vm->doFile("$GAME_DATA/Scripts/game/outer.lua", Uuid()));
    EXPECT_EQ(world.eval("innerRan"), "true");
}

// With the first option on, a second doFile of an unchanged file returns true without running it,
// so runs stays at 1. A later change is picked up by update alone, with no further doFile.
TEST(LuaVMFiles, DeveloperModeRunsAFileOnceAndRerunsItWhenSaved)
{
    ScriptWorld world(LuaVMOptions{true, false});
    world.write("$GAME_DATA", "Scripts/count.lua", "runs = (runs or 0) + 1");
    // The callback is for reruns only: the list must end with one entry, so neither the first run
    // nor the skipped doFile may report the file.
    std::vector<std::string> reloaded;
    world.vm->setOnFileReloaded([&](const ScriptFileRecord& record) { reloaded.push_back(record.resolvedPath); });
    ASSERT_TRUE(world.vm->doFile("$GAME_DATA/Scripts/count.lua", Uuid()));
    world.vm->update(0.6f);
    EXPECT_TRUE(world.vm->doFile("$GAME_DATA/Scripts/count.lua", Uuid()));
    EXPECT_EQ(world.eval("runs"), "1");

    const auto path = world.root() / "Data" / "Scripts" / "count.lua";
    world.write("$GAME_DATA", "Scripts/count.lua", "runs = (runs or 0) + 10");
    // Two writes in quick succession can get the same timestamp on a coarse file system. Moving
    // the time five seconds ahead makes the change certain to show.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    world.vm->update(0.6f);
    // 11 is the 1 from the first run plus 10, so the rerun worked on the existing globals; a fresh
    // environment would have given 10.
    EXPECT_EQ(world.eval("runs"), "11");
    EXPECT_EQ(reloaded, std::vector<std::string>{"$GAME_DATA/Scripts/count.lua"});
}

TEST(LuaVMFiles, OutsideDeveloperModeEveryDofileRuns)
{
    ScriptWorld world;
    world.write("$GAME_DATA", "Scripts/count.lua", "runs = (runs or 0) + 1");
    EXPECT_TRUE(world.vm->doFile("$GAME_DATA/Scripts/count.lua", Uuid()));
    EXPECT_TRUE(world.vm->doFile("$GAME_DATA/Scripts/count.lua", Uuid()));
    EXPECT_EQ(world.eval("runs"), "2");
}

TEST(LuaVMFiles, TrustedCodeSeesTheRealGlobals)
{
    ScriptWorld world;
    EXPECT_TRUE(world.runGame("assert(unsafe_env ~= nil and vd.json ~= nil and string.dump ~= nil)"));
    EXPECT_EQ(world.eval("ffi"), "nil");
    EXPECT_EQ(world.eval("debug"), "nil");
    EXPECT_EQ(world.eval("io"), "nil");
}

// --- Call protocol --------------------------------------------------------------------------------

TEST(LuaVMCalls, PreparedCallsRunAndReportFailures)
{
    // The protocol is to push a function, push its arguments and then call with the number of
    // results wanted. The argument count is not passed: whatever was pushed after the function is
    // taken as its arguments.
    ScriptWorld world;
    lua_State* L = world.vm->state();
    ASSERT_TRUE(world.runGame("function add(a, b) return a + b end\n"
                              "callable = setmetatable({}, {__call = function(self, x) return x * 2 end})\n"
                              "number = 5\n"
                              "function fails() error('nope') end\n"));
    ASSERT_TRUE(world.vm->pushGlobalFunction("add"));
    world.vm->pushInteger(2);
    world.vm->pushNumber(0.5);
    ASSERT_TRUE(world.vm->call(1));
    EXPECT_EQ(lua_tonumber(L, -1), 2.5);
    lua_pop(L, 1);

    // A table with a __call metamethod counts as a function. Lua supplies the table as self, so
    // only x is pushed, and 21 * 2 gives 42.
    ASSERT_TRUE(world.vm->pushGlobalFunction("callable"));
    world.vm->pushInteger(21);
    ASSERT_TRUE(world.vm->call(1));
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_pop(L, 1);

    // A refused lookup pushes nothing and leaves no function prepared, which is why the call
    // further down finds none set.
    EXPECT_FALSE(world.vm->pushGlobalFunction("number"));
    EXPECT_EQ(lua_gettop(L), 0);

    world.console.clear();
    EXPECT_FALSE(world.vm->call(0));
    EXPECT_EQ(world.console.texts(), std::vector<std::string>{"LuaVM: Attempt to make a lua call with no function set."});

    // A failed call leaves nils in place of the wanted results.
    ASSERT_TRUE(world.vm->pushGlobalFunction("fails"));
    // Callers can therefore pop the same number of values whether or not the call succeeded, but
    // must look at the return value before they trust them.
    EXPECT_FALSE(world.vm->call(2));
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_isnil(L, 1) && lua_isnil(L, 2));
    EXPECT_TRUE(world.console.contains("On 'fails': [string \"Scripts/run.lua\"]:4: nope"));
    lua_settop(L, 0);
}

// Field reads follow own fields, __index tables and an __index function, and read the name they
// are given even when its storage is reused for another name.
TEST(LuaVMCalls, FieldReadsFollowTheIndexChainForTheNameGiven)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    // The three names end at three different places: 'own' in the table itself, 'base' in the
    // table behind __index, and 'other' in the function behind that one, which returns the key
    // with '!' added.
    ASSERT_TRUE(world.runGame("local base = setmetatable({base = 2}, {__index = function(_, k) return k .. '!' end})\n"
                              "chain = setmetatable({own = 1}, {__index = base})\n"));
    struct FieldCase {
        const char* name;
        std::string value;
    };
    // All names go through one buffer at one address. A lookup remembered by address alone would
    // answer 'base' with the 1 found for 'own', and the repeated names at the end catch an entry
    // that went stale later.
    const FieldCase cases[] = {{"own", "1"}, {"base", "2"}, {"other", "other!"}, {"own", "1"}, {"base", "2"}};
    lua_getglobal(L, "chain");
    char name[16] = {};
    for (const FieldCase& c : cases) {
        std::snprintf(name, sizeof(name), "%s", c.name);
        world.vm->pushField(1, name);
        ASSERT_EQ(lua_gettop(L), 2) << c.name;
        EXPECT_EQ(std::string(lua_tostring(L, -1)), c.value) << c.name;
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
}

TEST(LuaVMCalls, MethodsOfAContentInstance)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    ASSERT_TRUE(world.vm->doFile(kModVariable + "/Scripts/main.lua", kModKey)) << world.console.dump();
    ASSERT_TRUE(world.vm->pushEnvFunction("Counter", kModKey));
    ASSERT_TRUE(world.vm->call(1));
    // luaL_ref pops the new instance and keeps it alive in the registry; from here on it is known
    // by this number.
    const int instance = luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(callInstanceMethod(*world.vm, {kModKey, instance}, "server_onCreate"));
    ASSERT_TRUE(world.vm->pushMethod("server_onFixedUpdate", instance, kModKey));
    world.vm->pushNumber(0.025);
    ASSERT_TRUE(world.vm->call(1));
    EXPECT_EQ(lua_tonumber(L, -1), 11);
    lua_pop(L, 1);
    // These four lookups fail for a missing name or a different content key. None may leave a
    // value behind, which the level stack at the end of the test confirms.
    EXPECT_FALSE(world.vm->pushMethod("missing", instance, kModKey));
    EXPECT_FALSE(world.vm->pushMethod("server_onCreate", instance, scripttest::kOtherModKey));
    EXPECT_FALSE(world.vm->pushEnvFunction("Counter", scripttest::kOtherModKey));
    EXPECT_FALSE(world.vm->pushEnvField("nothing", kModKey));
    ASSERT_TRUE(world.vm->pushEnvField("offset", kModKey));
    float v[3];
    // toVec3 reads the top of the stack and leaves the value there, so the pop below is still
    // needed.
    EXPECT_TRUE(world.vm->toVec3(v));
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[2], 6);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A prepared method, however it is found, leaves its results where it was prepared, above what
// the caller had on the stack; one the lookup does not find leaves nils there instead.
TEST(LuaVMCalls, PreparedMethodsLeaveTheirResultsWhereTheyWerePrepared)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
    // The instances are the game's (it alone has setmetatable); they are called as the mod's.
    ASSERT_TRUE(world.runMod("x = 1")) << world.console.dump();
    ASSERT_TRUE(world.runGame(R"lua(
local Class = {}
function Class.answer(self, x) return self.id, x end
Made = {
  own = {id = "own", answer = Class.answer},
  class = setmetatable({id = "class"}, {__index = Class}),
  proxied = setmetatable({id = "proxied"}, {__index = function(_, k) return Class[k] end}),
  missing = setmetatable({id = "missing"}, {__index = function() return nil end}),
}
)lua")) << world.console.dump();
    struct ResultCase {
        const char* instance;
        bool found;
    };
    const ResultCase cases[] = {{"own", true}, {"class", true}, {"proxied", true}, {"missing", false}};
    for (const ResultCase& c : cases) {
        lua_getglobal(L, "Made");
        lua_getfield(L, -1, c.instance);
        const int instance = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_settop(L, 0);
        // The marker takes slot 1, so the two results have to land in slots 2 and 3 and must not
        // disturb it.
        lua_pushstring(L, "below");
        // Unlike pushMethod, prepareMethod also returns true for the instance whose __index
        // function finds nothing; that miss shows only when call returns false.
        ASSERT_TRUE(world.vm->prepareMethod("answer", instance, kModKey)) << c.instance;
        world.vm->pushNumber(7);
        EXPECT_EQ(world.vm->call(2), c.found) << c.instance;
        ASSERT_EQ(lua_gettop(L), 3) << c.instance;
        EXPECT_STREQ(lua_tostring(L, 1), "below") << c.instance;
        if (c.found) {
            EXPECT_STREQ(lua_tostring(L, 2), c.instance);
            EXPECT_EQ(lua_tonumber(L, 3), 7) << c.instance;
        } else {
            EXPECT_TRUE(lua_isnil(L, 2) && lua_isnil(L, 3)) << c.instance;
        }
        lua_settop(L, 0);
        luaL_unref(L, LUA_REGISTRYINDEX, instance);
    }
    // A method that is not found is no script error, so even the 'missing' row leaves the error
    // count at zero.
    EXPECT_EQ(world.console.errorCount(), 0) << world.console.dump();
}

TEST(LuaVMRegistration, ASecondTypeOnOneIdKeepsTheFirst)
{
    ScriptWorld world;
    static const LuaUserdataDescriptor impostor{"Impostor", 10003, nullptr, nullptr, nullptr};
    // The refused registration must leave the first type whole: its descriptor is still returned,
    // and its methods still work, with 1 + 4 + 9 giving 14.
    world.vm->registerUserdataType(impostor, nullptr, nullptr);
    EXPECT_EQ(world.console.texts(),
              std::vector<std::string>{"Lua userdata 'Vec3' was already registed to typeid: 10003 when usedata "
                                       "'Impostor' tried to register at the same typeid"});
    EXPECT_STREQ(world.vm->getUserdataDescriptor(10003)->name, "Vec3");
    EXPECT_EQ(world.eval("vd.vec3.new(1, 2, 3):length2()"), "14");
}

TEST(LuaStackGuardTest, AnUnbalancedScopeLogsBothTopsAndTheStack)
{
    // A plain name is logged as it is; a source path (what the macro gives) by its file's name.
    const struct {
        const char* file;
        const char* logged;
    } cases[] = {{"Caller", "Caller"}, {"/src/VorlixCommon/Scripting/LuaBase.cpp", "LuaBase"}};
    for (const auto& c : cases) {
        ScriptWorld world;
        lua_State* L = world.vm->state();
        {
            // The guard notes the stack top when it is made and compares it when it is destroyed.
            // The inner braces end its life before the console is read.
            LuaStackGuard guard(L, c.file, 42);
            lua_pushstring(L, "left");
        }
        const std::vector<std::string> texts = world.console.texts();
        ASSERT_GE(texts.size(), 2u) << c.file;
        EXPECT_EQ(texts[0], std::string(c.logged) + ":42 LUA_STACK_ASSERT: Lua stack top was: 0 is now: 1");
        EXPECT_EQ(texts[1], "---- Lua Stack ----\n<1>:\tleft");
        lua_settop(L, 0);
    }
}

}  // namespace
