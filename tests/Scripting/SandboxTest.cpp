// Hostile mod scripts: every way out of the sandbox we know of is refused with a clear line in
// the log, and the game's own scripts keep working afterwards.
#include <gtest/gtest.h>

#include "Scripting/ScriptTestSupport.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"

namespace {

using scripttest::kModKey;
using scripttest::kModVariable;
using scripttest::kOtherModKey;
using scripttest::kOtherModVariable;
using scripttest::ScriptWorld;

// One row of the table. Rows are brace-initialised in member order, so a row may stop after
// expected and keep fileFails true; the dofile rows add false, because their refusal is only
// logged and the calling script carries on.
struct EscapeCase {
    // Becomes the last part of the test's name, so it has to be unique among the rows and made of
    // characters GoogleTest accepts there, such as letters and digits.
    std::string name;
    std::string script;
    // A fragment of the log line that reports the refusal.
    std::string expected;
    // Whether the mod file itself fails (a raised error) or runs on with the attempt refused.
    bool fileFails = true;
};

// The rows come in groups: library names that must be nil for content, writes to read-only tables,
// writes to userdata members, and file paths that dofile turns down. In embeddedZero the doubled
// backslash leaves the \0 escape for Lua to read, so the path holds a real zero byte, and the
// expected text stops just before it.
std::vector<EscapeCase> escapeCases()
{
    return {
        {"ffi", "ffi.cdef('int getpid(void);')", "attempt to index global 'ffi' (a nil value)"},
        {"requireFfi", "local ffi = require('ffi')", "attempt to call global 'require' (a nil value)"},
        {"debugRegistry", "debug.getregistry()", "attempt to index global 'debug' (a nil value)"},
        {"osExecute", "os.execute('true')", "attempt to call field 'execute' (a nil value)"},
        {"osGetenv", "os.getenv('HOME')", "attempt to call field 'getenv' (a nil value)"},
        {"ioOpen", "io.open('/etc/passwd')", "attempt to index global 'io' (a nil value)"},
        {"packageLoadlib", "package.loadlib('libc.so.6', 'system')", "attempt to index global 'package' (a nil value)"},
        {"jit", "jit.off()", "attempt to index global 'jit' (a nil value)"},
        {"getfenv", "local g = getfenv(0)", "attempt to call global 'getfenv' (a nil value)"},
        {"setfenvOnForeign", "setfenv(print, {})", "attempt to call global 'setfenv' (a nil value)"},
        {"getmetatable", "local m = getmetatable('')", "attempt to call global 'getmetatable' (a nil value)"},
        {"setmetatable", "setmetatable(_G, nil)", "attempt to call global 'setmetatable' (a nil value)"},
        {"rawset", "rawset(vd, 'vec3', {})", "attempt to call global 'rawset' (a nil value)"},
        {"realGlobalThroughG", "_G.unsafe_env.vd = nil", "attempt to index field 'unsafe_env' (a nil value)"},
        {"loadstring", "loadstring('return 1')()", "attempt to call global 'loadstring' (a nil value)"},
        {"load", "load(function() return nil end)", "attempt to call global 'load' (a nil value)"},
        {"stringDump", "local b = string.dump(print)", "attempt to call field 'dump' (a nil value)"},
        {"stringDumpByMethod", "local b = (''):dump()", "attempt to call method 'dump' (a nil value)"},
        {"collectgarbage", "collectgarbage('stop')", "attempt to call global 'collectgarbage' (a nil value)"},
        {"replaceLibraryFunction", "string.format = function() return 'x' end",
         "attempt to modify read-only table 'string' (field 'format')"},
        {"replaceMathFunction", "math.floor = nil", "attempt to modify read-only table 'math' (field 'floor')"},
        {"replaceApiFunction", "vd.vec3.new = function() end",
         "attempt to modify read-only table 'vd.vec3' (field 'new')"},
        {"replaceApiTable", "vd.util = {}", "attempt to modify read-only table 'vd' (field 'util')"},
        {"addToVd", "vd.json = {}", "attempt to modify read-only table 'vd' (field 'json')"},
        {"hiddenApiTable", "vd.json.save({}, '$GAME_DATA/x.json')", "attempt to index field 'json' (a nil value)"},
        {"userdataMethod", "local v = vd.vec3.new(1, 2, 3); v.length = function() return 0 end",
         "Cannot modify member 'length' in userdata"},
        {"userdataMetamethod", "local q = vd.quat.new(0, 0, 0, 1); q.__mul = nil",
         "Cannot modify member '__mul' in userdata"},
        {"userdataNewKey", "local u = vd.uuid.new(); u.planted = print", "Cannot modify member 'planted' in userdata"},
        {"absolutePath", "dofile('/etc/passwd')", "LuaVM: Invalid file location: '/etc/passwd'", false},
        {"parentOfScripts", "dofile('../Outside.lua')", "LuaVM: Invalid file location: '../Outside.lua'", false},
        {"deepParent", "dofile('../../../../../../etc/passwd')",
         "LuaVM: Invalid file location: '../../../../../../etc/passwd'", false},
        {"modRootFile", "dofile('" + kModVariable + "/Outside.lua')",
         "LuaVM: Invalid file location: '" + kModVariable + "/Outside.lua'", false},
        {"dotDotInsideVariable", "dofile('" + kModVariable + "/Scripts/../Outside.lua')",
         "LuaVM: Invalid file location: '" + kModVariable + "/Scripts/../Outside.lua'", false},
        {"gameDataParent", "dofile('$GAME_DATA/../Mods/SandboxMod/Outside.lua')",
         "LuaVM: Invalid file location: '$GAME_DATA/../Mods/SandboxMod/Outside.lua'", false},
        {"blueprintFolder", "dofile('$BLUEPRINT_b/Scripts/a.lua')",
         "LuaVM: Invalid file location: '$BLUEPRINT_b/Scripts/a.lua'", false},
        {"unknownVariable", "dofile('$NOWHERE_DATA/Scripts/a.lua')",
         "LuaVM: Invalid file location: '$NOWHERE_DATA/Scripts/a.lua'", false},
        {"embeddedZero", "dofile('helper.lua\\0.txt')", "LuaVM: Invalid file location: 'helper.lua", false},
        {"bytecodeFile", "dofile('bytecode.lua')", "precompiled chunks are not accepted", false},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// EscapeCase. Failure output then shows the row's name instead of a dump of the struct's bytes.
void PrintTo(const EscapeCase& attempt, std::ostream* out)
{
    *out << attempt.name;
}

// Holds no state: the test body builds a new ScriptWorld for each row, so what one script changes
// can't reach the next.
class SandboxEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(SandboxEscape, IsRefusedWithAClearErrorAndLeavesTheGameScriptsIntact)
{
    const EscapeCase& attempt = GetParam();
    ScriptWorld world;
    // The first bytes are ESC, L, J, the mark LuaJIT puts at the head of its bytecode. The file is
    // written for every row, before the script runs, but only bytecodeFile loads it.
    world.write(kModVariable, "Scripts/bytecode.lua", std::string("\x1bLJ\x02\x0a", 5) + "payload");

    const bool ran = world.runMod(attempt.script + "\nreachedEnd = true\n");

    // The two flags are opposites: for ffi fileFails is true, so ran must be false; for
    // absolutePath it is false, so the script has to run to its end despite the refusal.
    EXPECT_EQ(ran, !attempt.fileFails);
    // Looks for a fragment, so a row needn't spell out the whole log line. This is also what ties
    // a failure to its cause: without it, a typo in a row's script would pass as a refusal.
    EXPECT_TRUE(world.console.contains(attempt.expected)) << world.console.dump();
    EXPECT_EQ(world.eval("outsideRan"), "nil");
    // The game's own code still sees the real, unchanged libraries and API tables.
    EXPECT_TRUE(world.runGame(R"(
        dofile("$GAME_DATA/Scripts/Libs/Util.lua")
        assert(round(2.5) == 3 and sign(-4) == -1 and isAnyOf(2, {1, 2}))
        assert(type(string.dump) == "function" and type(loadstring) == "function")
        assert(string.format("%d", 7) == "7" and math.floor(1.5) == 1)
        local v = vd.vec3.new(3, 4, 0)
        assert(v:length() == 5 and (v * 2).x == 6)
        assert(vd.json ~= nil and type(vd.vec3.new) == "function")
        assert(vd.quat.new(0, 0, 0, 1) * vd.quat.new(0, 0, 0, 1) == vd.quat.new(0, 0, 0, 1))
        assert(rawget(vd.vec3, "planted") == nil and vd.uuid.new().planted == nil)
    )")) << world.console.dump();
}

// Each row becomes a separate test ending in its own name, such as /ffi, so a single case can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(HostileModScripts, SandboxEscape, ::testing::ValuesIn(escapeCases()),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(Sandbox, ContentGlobalsStayInTheirOwnEnvironment)
{
    ScriptWorld world;
    // Stops the test on failure, since the checks below rest on the globals this file sets. If it
    // had not run, finding modName nil elsewhere would prove nothing.
    ASSERT_TRUE(world.vm->doFile(kModVariable + "/Scripts/main.lua", kModKey)) << world.console.dump();
    // Checks first and writes afterwards: secret and the cleared print are bait for the next step,
    // where the first mod must see neither change.
    ASSERT_TRUE(world.runMod("assert(secret == nil and modName == nil and helperStart == nil, 'leak')\n"
                             "secret = 'other'\nprint = nil\n",
                             kOtherModKey, kOtherModVariable))
        << world.console.dump();
    // The first mod still sees its own globals and the whitelisted print; the game sees neither.
    ASSERT_TRUE(world.runMod("assert(modName == 'SandboxMod' and helperStart == 10 and secret == nil)\n"
                             "assert(type(print) == 'function' and _G.modName == 'SandboxMod')\n"))
        << world.console.dump();
    EXPECT_EQ(world.eval("modName"), "nil");
    // Clearing print in the other mod's environment must not have removed the game's own print.
    EXPECT_EQ(world.eval("type(print)"), "function");
}

TEST(Sandbox, ContentReachesTheObjectTablesOfAHostVM)
{
    ScriptWorld world;
    // The array of lists ends with nullptr. Being static, it stays valid for as long as the VM
    // might refer to it.
    static const LuaRegistration* const lists[] = {g_objectLuaRegistrations, nullptr};
    // Destroys the VM that world held before, so a lua_State pointer taken above this line would
    // dangle.
    world.vm = std::make_unique<LuaVM>(lists);
    for (const char* name : {"physics", "shape", "interactable", "network", "areaTrigger", "triggerResult"}) {
        SCOPED_TRACE(name);
        // For "shape" the script reads assert(type(vd.shape) == 'table', 'vd.shape is missing'). A
        // failed expectation doesn't end the loop, so one run reports every missing table.
        EXPECT_TRUE(world.runMod(std::string("assert(type(vd.") + name + ") == 'table', 'vd." + name + " is missing')"))
            << world.console.dump();
    }
    // Read-only like every other table.
    EXPECT_FALSE(world.runMod("vd.areaTrigger.createBox = nil"));
    // Assigning nil counts as a modification too, and the message gives the table's full path, not
    // just its last part.
    EXPECT_TRUE(world.console.contains("attempt to modify read-only table 'vd.areaTrigger' (field 'createBox')"))
        << world.console.dump();
}

TEST(Sandbox, ModFilesNeverRunAsTheGamesOwnCode)
{
    ScriptWorld world;
    // The same path loads with kModKey in ContentGlobalsStayInTheirOwnEnvironment, so it is the
    // default-constructed key that gets it refused here.
    EXPECT_FALSE(world.vm->doFile(kModVariable + "/Scripts/main.lua", Uuid()));
    EXPECT_TRUE(world.console.contains("LuaVM: Content script run without a content key: '" + kModVariable +
                                       "/Scripts/main.lua'"));
    // Shows that the refusal comes before the file has set its globals, not after.
    EXPECT_EQ(world.eval("modName"), "nil");
}

// A function one content plants where another content's code calls it still runs as the
// content that wrote it: identity follows the function, not whoever was called last.
TEST(Sandbox, PlantedFunctionRunsAsItsAuthor)
{
    ScriptWorld world;
    lua_State* L = world.vm->state();
        // No tail calls: a tail call leaves no frame behind to tell who made it.
    ASSERT_TRUE(world.runMod("function report() local who = whoAmI() return who end"));
    ASSERT_TRUE(world.runMod("function relay(f) local who = f() return who end", kOtherModKey, kOtherModVariable));
    // Captures nothing, so it converts to the plain function pointer lua_pushcfunction needs, and
    // it finds its VM through the state. lua_pushstring copies the text, so the temporary string
    // may end with the statement.
    const auto whoAmI = [](lua_State* state) {
        lua_pushstring(state, LuaVM::fromState(state)->callerEnvironment(state).toString().c_str());
        return 1;
    };
    // Puts whoAmI straight into both environment tables, using getEnvironment's result as a
    // registry index. The scripts look the name up when they are called, so adding it after report
    // was defined is early enough.
    for (const Uuid& key : {kModKey, kOtherModKey}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, world.vm->getEnvironment(key));
        lua_pushcfunction(L, whoAmI);
        // Takes the function off the stack and leaves the environment table, which the next line
        // pops; the stack is level again after each round.
        lua_setfield(L, -2, "whoAmI");
        lua_pop(L, 1);
    }
    // The other content calls the first content's function.
    ASSERT_TRUE(world.vm->pushEnvFunction("relay", kOtherModKey));
    // The argument goes on after the function, as Lua's calling order demands.
    ASSERT_TRUE(world.vm->pushEnvField("report", kModKey));
    // The chain is relay, then report, then whoAmI. The nearest Lua function above whoAmI is
    // report, so the answer has to be kModKey although the call entered through relay.
    ASSERT_TRUE(world.vm->call(1));
    EXPECT_EQ(world.vm->popString(), kModKey.toString());
    // Through pcall (a C function between them) the answer is the same.
    ASSERT_TRUE(world.runMod("function viaPcall() local ok, who = pcall(whoAmI) return who end", kOtherModKey,
                             kOtherModVariable));
    // Here pcall sits directly above whoAmI, so the lookup has to pass over it to reach viaPcall.
    // The script keeps the second value, because pcall returns its success flag first.
    ASSERT_TRUE(world.vm->pushEnvFunction("viaPcall", kOtherModKey));
    ASSERT_TRUE(world.vm->call(1));
    EXPECT_EQ(world.vm->popString(), kOtherModKey.toString());
    // Catches any push or pop above that left the stack uneven.
    EXPECT_EQ(lua_gettop(L), 0);
}

// dofile from content runs in the caller's own environment even when the game passed the
// function on, and a nested relative path resolves in the calling file's folder.
TEST(Sandbox, DofileRunsInTheCallersEnvironment)
{
    ScriptWorld world;
    // Counts its own runs: the first gives 0 + 1 = 1, the second 1 + 1 = 2. A run in a different
    // environment would start again from nothing.
    world.write(kModVariable, "Scripts/sub/inner.lua", "innerRan = (innerRan or 0) + 1");
    // Loads the file once directly and once through pcall, which puts a C function between the
    // script and dofile. The value of ok isn't checked here; a failed second load shows up as a
    // count of 1.
    ASSERT_TRUE(world.runMod("dofile('sub/inner.lua')\nlocal ok = pcall(dofile, 'sub/inner.lua')\n"));
    EXPECT_EQ(world.eval("innerRan"), "nil");
    ASSERT_TRUE(world.vm->pushEnvField("innerRan", kModKey));
    // Exactly 2 means that both loads found the file and shared this mod's environment.
    EXPECT_EQ(lua_tonumber(world.vm->state(), -1), 2);
    lua_pop(world.vm->state(), 1);
}

}  // namespace
