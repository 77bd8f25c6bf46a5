// Hostile scripts that try to stall or end the game: endless loops, memory bombs, recursion
// through C functions, links out of their folder and floods of script data. Each ends its own
// call with a clear error naming the script, and the VM and the game go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include <pthread.h>

#include "Scripting/ScriptManagerTestSupport.h"
#include "Scripting/ScriptTestSupport.h"
#include "VorlixCommon/Scripting/LuaNetwork.h"

namespace {

namespace fs = std::filesystem;
using managertest::kTestType;
using managertest::ManagerWorld;
using managertest::evalLuaText;
using managertest::printed;
using scripttest::kModKey;
using scripttest::kModVariable;
using scripttest::ScriptWorld;

constexpr std::size_t kTestCap = std::size_t(64) << 20;

LuaVMOptions cappedOptions()
{
    LuaVMOptions options;
    options.limits.memoryCap = kTestCap;
    return options;
}

struct HostileCase {
    std::string name;
    std::string script;
    // A fragment of the error line that stopped the file.
    std::string expected;
    // A nested file stopped by the error, whose caller goes on, lets the outer file succeed.
    bool fileFails = true;
    // How often the error line is logged, where that is fixed.
    int times = -1;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

std::vector<HostileCase> hostileCases()
{
    const std::string budget = "script 'Scripts/run.lua' ran past its budget of 10000000 instructions in one call";
    const std::string memory = "script 'Scripts/run.lua' went past the memory cap of 64 MiB";
    return {
        {"endlessLoop", "while true do end", "Scripts/run.lua:1: " + budget},
        // A loop the JIT compiler would turn into a trace that never calls the hook.
        {"hotNumericLoop", "local x = 0\nfor i = 1, 1e15 do x = x + i end", "Scripts/run.lua:2: " + budget},
        {"loopThatCatchesItsError", "while true do pcall(function() while true do end end) end", budget},
        {"loopInAnErrorHandler", "xpcall(error, function() while true do end end)", budget},
        {"tableOfStrings", "local t, s = {}, string.rep('x', 2^20)\nfor i = 1, 1e9 do t[i] = s .. i end", memory},
        {"doublingString", "local s = 'x'\nwhile true do s = s .. s end", memory},
        {"oneHugeString", "local s = string.rep('x', 2^30)", memory},
        {"bombThatCatchesItsError",
         "local kept = {}\nwhile true do pcall(function() while true do kept[#kept + 1] = string.rep('y', 4096) .. #kept end end) end",
         memory},
        {"gsubRecursion", "local function f(s) return (string.gsub(s, '.', f)) end\nf('x')", "stack overflow"},
        {"sortRecursion", "local t = {}\nt[1] = table.sort\nt[2] = t\ntable.sort(t, table.sort)", "stack overflow"},
        {"formatRecursion",
         "local C = class()\nC.__tostring = function(self) return string.format('%s', self) end\nlocal s = string.format('%s', C())",
         "stack overflow"},
        // Every level of the chain ends with the one error: none goes on to recurse through C
        // below its callee's failure.
        {"fileThatRunsItself", "dofile('run.lua')", "script 'Scripts/run.lua' runs files nested more than 32 deep", true,
         32},
        {"fileThatRunsItselfThenSorts",
         "dofile('run.lua')\nlocal t = {}\nt[1] = table.sort\nt[2] = t\ntable.sort(t, table.sort)",
         "script 'Scripts/run.lua' runs files nested more than 32 deep", true, 32},
        {"filesThatRunEachOther", "dofile('other.lua')", "runs files nested more than 32 deep", true, 32},
    };
}

class HostileScript : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileScript, EndsItsCallWithAnErrorAndTheVMGoesOn)
{
    const HostileCase& c = GetParam();
    ScriptWorld world(cappedOptions());
    world.write(kModVariable, "Scripts/other.lua", "dofile('run.lua')");

    EXPECT_EQ(world.runMod(c.script), !c.fileFails) << world.console.dump();

    EXPECT_TRUE(world.console.contains(c.expected)) << world.console.dump();
    if (c.times >= 0) {
        EXPECT_EQ(world.console.count(c.expected), c.times) << world.console.dump();
        EXPECT_FALSE(world.console.contains("stack overflow")) << world.console.dump();
    }
    EXPECT_TRUE(world.console.contains("On 'dofile': ")) << world.console.dump();
    const LuaLimits& limits = world.vm->limits();
    EXPECT_LE(limits.usedBytes(), limits.hardCeiling());
    // What the stopped call built is gone, and the next call runs with its full budget and room.
    EXPECT_LT(limits.usedBytes(), kTestCap / 4);
    EXPECT_TRUE(world.runMod("local t = {}\nfor i = 1, 100000 do t[i] = string.rep('z', 64) .. i end\n"
                             "assert(#t == 100000)"))
        << world.console.dump();
    EXPECT_EQ(lua_gettop(world.vm->state()), 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, HostileScript, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// The budget is per call, not per VM: many calls that each stay below it all run.
TEST(ScriptBudget, IsPerCallAndSharedByNestedCalls)
{
    LuaVMOptions options;
    options.limits.instructionBudget = 200000;
    ScriptWorld world(options);
    ASSERT_TRUE(world.runMod("function work() local x = 0 for i = 1, 20000 do x = x + i end return x end"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(world.vm->pushEnvFunction("work", kModKey));
        ASSERT_TRUE(world.vm->call(1)) << world.console.dump();
        lua_pop(world.vm->state(), 1);
    }
    // A file run from inside a call spends the budget of that call.
    world.write(kModVariable, "Scripts/inner.lua", "local x = 0 for i = 1, 40000 do x = x + i end");
    EXPECT_FALSE(world.runMod("for i = 1, 10 do dofile('inner.lua') end")) << world.console.dump();
    EXPECT_TRUE(world.console.contains("ran past its budget of 200000 instructions"));
}

// Runs a chunk on a thread of the given stack size and returns the error text ("" when it ran).
std::string runOnThread(LuaVM& vm, const char* function, std::size_t stackBytes)
{
    struct Job {
        LuaVM* vm;
        const char* function;
        bool ok = false;
    } job{&vm, function};
    const auto body = [](void* argument) -> void* {
        auto* job = static_cast<Job*>(argument);
        if (job->vm->pushEnvFunction(job->function, kModKey))
            job->ok = job->vm->call(0);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, body, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return "thread not started";
    pthread_join(thread, nullptr);
    return job.ok ? "" : "failed";
}

// The C stack bound follows the stack of whichever thread runs the call.
TEST(ScriptCStack, RecursionThroughCStopsOnSmallThreadStacks)
{
    ScriptWorld world;
    ASSERT_TRUE(world.runMod("function recurse() local function f(s) return (string.gsub(s, '.', f)) end f('x') end\n"
                             "function sorted() local t = {} t[1] = table.sort t[2] = t table.sort(t, table.sort) end\n"
                             "function fine() local function f(n) if n > 0 then return f(n - 1) + 1 end return 0 end\n"
                             "  assert(f(5000) == 5000) assert(string.gsub('abc', '.', string.upper) == 'ABC') end"));
    for (const std::size_t stack : {std::size_t(1) << 20, std::size_t(8) << 20}) {
        for (const char* function : {"recurse", "sorted"}) {
            world.console.clear();
            EXPECT_EQ(runOnThread(*world.vm, function, stack), "failed") << function << " " << stack;
            EXPECT_TRUE(world.console.contains("stack overflow")) << world.console.dump();
        }
        // Deep recursion in Lua alone uses no C stack and stays allowed.
        EXPECT_EQ(runOnThread(*world.vm, "fine", stack), "") << world.console.dump();
    }
}

// --- Script manager: loops in callbacks and files ---------------------------------------------------

constexpr const char* kTickScript = R"lua(
Ticker = class()
function Ticker.server_onFixedUpdate(self, dt)
  if self.id == 1 then while true do end end
  print("tick", self.id)
end
)lua";

TEST(ScriptBudgetInManager, EndlessCallbackEndsAndTheNextTickRuns)
{
    ManagerWorld world;
    world.write("Scripts/ticker.lua", kTickScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 1, "$GAME_DATA/Scripts/ticker.lua", "Ticker");
    manager->queueCreateScript(kTestType, 2, "$GAME_DATA/Scripts/ticker.lua", "Ticker");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 2u) << world.console.dump();

    manager->fixedUpdate();
    manager->fixedUpdate();

    EXPECT_TRUE(world.console.contains("On 'server_onFixedUpdate': Scripts/ticker.lua:4: script 'Scripts/ticker.lua' "
                                       "ran past its budget"))
        << world.console.dump();
    // The looping instance is stopped once; the other one ticks every time.
    EXPECT_EQ(world.console.count("ran past its budget"), 1);
    EXPECT_EQ(printed(world.console, "tick "), (std::vector<std::string>{"2", "2"}));
    EXPECT_TRUE(manager->context().isIdle());
}

TEST(ScriptBudgetInManager, EndlessFileFailsItsCreationAndOthersAreMade)
{
    ManagerWorld world;
    world.write("Scripts/hang.lua", "Hang = class()\nwhile true do end\n");
    world.write("Scripts/ticker.lua", kTickScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 3, "$GAME_DATA/Scripts/hang.lua", "Hang");
    manager->queueCreateScript(kTestType, 2, "$GAME_DATA/Scripts/ticker.lua", "Ticker");
    manager->update(0.0f);
    manager->fixedUpdate();

    EXPECT_TRUE(world.console.contains("script 'Scripts/hang.lua' ran past its budget")) << world.console.dump();
    EXPECT_TRUE(world.console.contains("createScriptInstance - failed to load file '$GAME_DATA/Scripts/hang.lua"));
    EXPECT_EQ(manager->instanceCount(), 1u);
    EXPECT_EQ(printed(world.console, "tick "), (std::vector<std::string>{"2"}));
}

// An instance that keeps what it allocates until the state is full is stopped and its table let
// go: the memory comes back, and the other instance of the state allocates and runs on.
constexpr const char* kHoardScript = R"lua(
Hoard = class()
function Hoard.server_onFixedUpdate(self, dt)
  if self.id == 1 then
    self.kept = self.kept or {}
    local s = string.rep('x', 2^20)
    for i = 1, 1e9 do self.kept[#self.kept + 1] = s .. i end
  end
  local room = string.rep('y', 2^22)
  print("tick", self.id, #room)
end
)lua";

TEST(ScriptMemoryInManager, TheInstanceOverTheCapIsStoppedItsMemoryFreedAndTheOthersRunOn)
{
    // The hoarding instance is a mod's; the other, of the same file, the game's own.
    ManagerWorld world;
    world.write("Scripts/hoard.lua", kHoardScript);
    world.addMod(kModVariable, "Mods/Hog");
    world.writeAt(world.root() / "Mods" / "Hog" / "Scripts" / "hoard.lua", kHoardScript);
    auto manager = world.make(true, false, nullptr, kTestCap);
    manager->queueCreateScript(kTestType, 1, kModVariable + "/Scripts/hoard.lua", "Hoard");
    manager->queueCreateScript(kTestType, 2, "$GAME_DATA/Scripts/hoard.lua", "Hoard");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 2u) << world.console.dump();
    const std::size_t before = manager->getCurrentVM()->limits().usedBytes();

    for (int tick = 0; tick < 3; ++tick)
        manager->fixedUpdate();
    const std::size_t ticks = 3 + managertest::tickWhileDraining(*manager);

    EXPECT_EQ(world.console.count("went past the memory cap on 'server_onFixedUpdate' and is stopped"), 1)
        << world.console.dump();
    EXPECT_EQ(printed(world.console, "tick "), std::vector<std::string>(ticks, "2 4194304"));
    EXPECT_LT(manager->getCurrentVM()->limits().usedBytes(), before + (std::size_t(16) << 20));
    // Queued calls no longer reach it; taking it out still works.
    manager->queueCallback(managertest::kTestCallbacks[1], managertest::testRefs()[1]);
    manager->update(0.0f);
    EXPECT_TRUE(manager->context().isIdle());
    manager->destroyScriptInstance(managertest::testRefs()[1]);
    EXPECT_EQ(manager->instanceCount(), 1u);
}

// A heartbeat beside a script that fills the state: it allocates and lets go of 8 MiB a beat,
// through a global function of its own.
constexpr const char* kBeatScript = R"lua(
function beatRoom() return string.rep('y', 2^23) end
Beat = class()
function Beat.server_onFixedUpdate(self, dt)
  local room = beatRoom()
  print("beat", self.id, #room)
end
)lua";

// A script that keeps what it allocates in a global of its content until the state is full.
constexpr const char* kGlobalHoardScript = R"lua(
Hog = class()
hoard = {}
function Hog.server_onFixedUpdate(self, dt)
  for i = 1, 1e9 do hoard[#hoard + 1] = string.rep('x', 200) .. i end
end
)lua";

// A script that keeps 58 MiB of the 64 in its instance for five ticks, then lets them go.
constexpr const char* kKeeperScript = R"lua(
Keeper = class()
function Keeper.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks == 1 then
    self.kept = {}
    for i = 1, 232 do self.kept[i] = string.rep('k', 2^18 + i) end
  elseif self.ticks == 6 then
    self.kept = nil
  end
end
)lua";

// The other script is a mod's, the heartbeat the game's own.
std::unique_ptr<LuaManager> beatWith(ManagerWorld& world, const char* otherFile, const char* otherScript,
                                     const char* otherClass)
{
    world.addMod(kModVariable, "Mods/Other");
    world.writeAt(world.root() / "Mods" / "Other" / otherFile, otherScript);
    world.write("Scripts/beat.lua", kBeatScript);
    auto manager = world.make(true, false, nullptr, kTestCap);
    manager->queueCreateScript(kTestType, 1, kModVariable + "/" + otherFile, otherClass);
    manager->queueCreateScript(kTestType, 2, "$GAME_DATA/Scripts/beat.lua", "Beat");
    manager->update(0.0f);
    EXPECT_EQ(manager->instanceCount(), 2u) << world.console.dump();
    return manager;
}

// Resident memory of the process in MiB.
[[maybe_unused]] long residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

TEST(ScriptMemoryInManager, AStoppedScriptGivesBackItsContentsGlobalsAndTheHeartbeatRunsOn)
{
    ManagerWorld world;
    auto manager = beatWith(world, "Scripts/hog.lua", kGlobalHoardScript, "Hog");
    const std::size_t before = manager->getCurrentVM()->limits().usedBytes();
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    const long residentBefore = residentMiB();
#endif

    const char* stopLine = "went past the memory cap on 'server_onFixedUpdate' and is stopped";
    const std::size_t ticks = managertest::tickUntilLogged(*manager, world.console, stopLine, 20);

    EXPECT_EQ(world.console.count(stopLine), 1) << world.console.dump();
    EXPECT_EQ(printed(world.console, "beat ").size(), ticks) << world.console.dump();
    lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
    // What may be left beyond the start is the string table the hoard grew, which shrinks over
    // later collections.
    EXPECT_LT(manager->getCurrentVM()->limits().usedBytes(), before + (std::size_t(8) << 20));
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // The hog's small strings went back to the system, not only to the C heap (a sanitizer's
    // heap keeps its own books).
    EXPECT_LT(residentMiB(), residentBefore + 24) << "resident before: " << residentBefore << " MiB";
#endif
}

TEST(ScriptMemoryInManager, AScriptThatHoldsLittleIsNotStoppedForAnothersMemory)
{
    ManagerWorld world;
    auto manager = beatWith(world, "Scripts/keeper.lua", kKeeperScript, "Keeper");

    // The keeper's 58 MiB of the 64 leave the heartbeat no room for its 8: the keeper is the one
    // stopped, and the heartbeat beats every tick.
    const std::size_t ticks = managertest::tickUntilLogged(*manager, world.console, "and is stopped", 20);

    EXPECT_EQ(world.console.count(" held 5"), 1) << world.console.dump();
    EXPECT_EQ(world.console.count("and is stopped"), 1) << world.console.dump();
    EXPECT_EQ(world.console.count("went past the memory cap"), 0) << world.console.dump();
    const auto beats = printed(world.console, "beat ");
    EXPECT_EQ(beats.size(), ticks) << world.console.dump();
    if (!beats.empty())
        EXPECT_EQ(beats.back(), "2 8388608");
}

// Hogs that add a little every few ticks, each keeping it somewhere else: in a global of the
// game's scripts, in the upvalue of a global function of a mod or of the game's scripts, and in
// the upvalue of its class's method. The heartbeat is of the other content. None of their calls comes near the cap alone.
struct SlowHogCase {
    const char* name;
    // "$GAME_DATA" or the mod's variable: where the hog's file lies.
    bool inMod;
    const char* script;
    // The game ran the file before the instance was made, as it does to read a part's class, so
    // that the file's functions are the game's own.
    bool preloaded = false;
};

void PrintTo(const SlowHogCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kSharedUpvalueHog = R"lua(
local hidden = {}
function hiddenStore() return hidden end
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  local store = hiddenStore()
  for i = 1, 32 do store[#store + 1] = string.rep('s', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua";

// 2 MiB every fourth tick, in strings of 64 KiB: 20 adds fill the 40 MiB past which a state of
// 64 is full.
const std::vector<SlowHogCase>& slowHogCases()
{
    static const std::vector<SlowHogCase> cases = {
        {"global", false, R"lua(
Hog = class()
hoard = {}
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  for i = 1, 32 do hoard[#hoard + 1] = string.rep('h', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua"},
        {"globalFunctionUpvalue", true, R"lua(
local hidden = {}
function hiddenStore() return hidden end
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  local store = hiddenStore()
  for i = 1, 32 do store[#store + 1] = string.rep('u', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua"},
        {"globalFunctionUpvalueBesideTheHeartbeat", false, kSharedUpvalueHog},
        {"globalFunctionUpvalueOfAFileTheGameRan", false, kSharedUpvalueHog, true},
        {"methodUpvalue", true, R"lua(
local stash = {}
Hog = class()
function Hog.server_onFixedUpdate(self, dt)
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  for i = 1, 32 do stash[#stash + 1] = string.rep('m', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua"},
    };
    return cases;
}

class SlowHog : public ::testing::TestWithParam<SlowHogCase> {};

TEST_P(SlowHog, IsStoppedItsMemoryComesBackAndTheHeartbeatNeverFails)
{
    const SlowHogCase& hog = GetParam();
    ManagerWorld world;
    // The heartbeat is always of another content than the hog: a content is stopped as a whole.
    std::string path = "$GAME_DATA/Scripts/hog.lua";
    std::string beatPath = kModVariable + "/Scripts/beat.lua";
    world.addMod(kModVariable, "Mods/Other");
    if (hog.inMod) {
        world.writeAt(world.root() / "Mods" / "Other" / "Scripts" / "hog.lua", hog.script);
        path = kModVariable + "/Scripts/hog.lua";
        world.write("Scripts/beat.lua", kBeatScript);
        beatPath = "$GAME_DATA/Scripts/beat.lua";
    } else {
        world.write("Scripts/hog.lua", hog.script);
        world.writeAt(world.root() / "Mods" / "Other" / "Scripts" / "beat.lua", kBeatScript);
    }
    // In developer mode a file the game ran is not run again for the instance.
    auto manager = world.make(true, hog.preloaded, nullptr, kTestCap);
    if (hog.preloaded) {
        ASSERT_TRUE(manager->getCurrentVM()->doFile(path, manager->getContentEnvironment(path)));
        manager->update(1.0f);
    }
    manager->queueCreateScript(kTestType, 1, path, "Hog");
    manager->queueCreateScript(kTestType, 2, beatPath, "Beat");
    manager->update(0.0f);
    ASSERT_EQ(manager->instanceCount(), 2u) << world.console.dump();
    const std::size_t before = manager->getCurrentVM()->limits().usedBytes();

    constexpr int kTicks = 160;
    for (int tick = 0; tick < kTicks; ++tick)
        manager->fixedUpdate();
    const std::size_t ticks = kTicks + managertest::tickWhileDraining(*manager);

    EXPECT_EQ(world.console.count("(script instances: 1) and is stopped"), 1) << world.console.dump();
    EXPECT_EQ(world.console.count("and is stopped"), 1) << world.console.dump();
    // The heartbeat never found the state full, and nothing logged a line a tick.
    EXPECT_EQ(printed(world.console, "beat ").size(), ticks) << world.console.dump();
    EXPECT_EQ(world.console.count("memory cap"), 0) << world.console.dump();
    EXPECT_EQ(world.console.count("still its own)"), world.console.count("0 MiB of it still its own)"))
        << world.console.dump();
    lua_gc(manager->getCurrentVM()->state(), LUA_GCCOLLECT, 0);
    EXPECT_LT(manager->getCurrentVM()->limits().usedBytes(), before + (std::size_t(8) << 20));
}

INSTANTIATE_TEST_SUITE_P(Hogs, SlowHog, ::testing::ValuesIn(slowHogCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One file run by two contents: the game's instance beats through a global function of the
// file, the mod's hoards. Stopping the mod takes every global of the mod and none of the game's.
TEST(ScriptMemoryInManager, AStoppedContentsFunctionsGoAndAnotherContentsOfTheSameFileStay)
{
    ManagerWorld world;
    const char* both = R"lua(
function room() return string.rep('y', 2^23) end
Both = class()
hoard = {}
function Both.server_onFixedUpdate(self, dt)
  if self.id == 1 then print("beat", #room()) return end
  self.ticks = (self.ticks or 0) + 1
  if self.ticks % 4 ~= 0 then return end
  for i = 1, 32 do hoard[#hoard + 1] = string.rep('b', 2^16 - 32) .. self.ticks .. ':' .. i end
end
)lua";
    world.write("Scripts/both.lua", both);
    world.addMod(kModVariable, "Mods/Hog");
    world.writeAt(world.root() / "Mods" / "Hog" / "Scripts" / "both.lua", both);
    auto manager = world.make(true, false, nullptr, kTestCap);
    manager->queueCreateScript(kTestType, 1, "$GAME_DATA/Scripts/both.lua", "Both");
    manager->queueCreateScript(kTestType, 2, kModVariable + "/Scripts/both.lua", "Both");
    manager->update(0.0f);
    for (int tick = 0; tick < 120; ++tick)
        manager->fixedUpdate();
    // The game's instance beats in the ticks the drain takes too.
    const std::size_t ticks = 120 + managertest::tickWhileDraining(*manager);
    EXPECT_EQ(world.console.count("(script instances: 1) and is stopped"), 1) << world.console.dump();
    EXPECT_EQ(evalLuaText(manager->getCurrentVM()->state(), "room",
                          manager->getCurrentVM()->getEnvironment(kModKey)),
              "nil");
    EXPECT_EQ(evalLuaText(manager->getCurrentVM()->state(), "type(room)",
                          manager->getCurrentVM()->getEnvironment(LuaManager::gameScriptsEnvironment())),
              "function");
    EXPECT_EQ(printed(world.console, "beat ").size(), ticks) << world.console.dump();
}

// The manager looks callbacks up in each instance; a class may turn that lookup into a call of its
// own, which then runs under the same protections as any other call.
struct LookupCase {
    const char* name;
    const char* index;
    const char* expected;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class InstanceLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(InstanceLookup, RunsUnderTheCallsProtections)
{
    const LookupCase& c = GetParam();
    ManagerWorld world;
    world.write("Scripts/trap.lua", std::string("Trap = class()\nTrap.__index = ") + c.index + "\n");
    world.write("Scripts/ticker.lua", kTickScript);
    auto manager = world.make(true);
    manager->queueCreateScript(kTestType, 5, "$GAME_DATA/Scripts/trap.lua", "Trap");
    manager->queueCreateScript(kTestType, 2, "$GAME_DATA/Scripts/ticker.lua", "Ticker");
    manager->update(0.0f);
    manager->fixedUpdate();

    EXPECT_TRUE(world.console.contains(c.expected)) << world.console.dump();
    EXPECT_EQ(printed(world.console, "tick "), (std::vector<std::string>{"2"}));
    EXPECT_TRUE(manager->context().isIdle());
}

INSTANTIATE_TEST_SUITE_P(
    Traps, InstanceLookup,
    ::testing::Values(LookupCase{"loops", "function() while true do end end",
                                 "script 'Scripts/trap.lua' ran past its budget"},
                      LookupCase{"raises", "function(t, k) error('no ' .. k) end", "[string \"Scripts/trap.lua\"]:2: no server_onFixedUpdate"},
                      LookupCase{"recursesThroughC", "function(t, k) return string.gsub('x', '.', function() return t[k] end) end",
                                 "stack overflow"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// --- Links out of a content folder ------------------------------------------------------------------

struct LinkCase {
    std::string name;
    // Link to make (relative to the mod's folder) and its target (relative to the test root).
    std::string link;
    std::string target;
    std::string run;
    bool allowed;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class ScriptLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ScriptLink, IsResolvedBeforeTheFolderCheck)
{
    const LinkCase& c = GetParam();
    ScriptWorld world;
    const fs::path mod = world.root() / "Mods" / "SandboxMod";
    fs::create_directories(world.root() / "Elsewhere");
    std::ofstream(world.root() / "Elsewhere" / "payload.lua") << "outsideRan = true";
    std::ofstream(world.root() / "Mods" / "Other" / "Scripts" / "payload.lua") << "outsideRan = true";
    fs::create_symlink(world.root() / c.target, mod / c.link);

    const int top = lua_gettop(world.vm->state());
    EXPECT_EQ(world.vm->doFile(kModVariable + "/" + c.run, kModKey), c.allowed) << world.console.dump();
    lua_settop(world.vm->state(), top);

    EXPECT_EQ(world.console.contains("LuaVM: Invalid file location: '" + kModVariable + "/" + c.run + "'"), !c.allowed)
        << world.console.dump();
    EXPECT_TRUE(world.runMod("assert(outsideRan == nil)")) << world.console.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Links, ScriptLink,
    ::testing::Values(
        LinkCase{"fileLinkedOutside", "Scripts/linked.lua", "Elsewhere/payload.lua", "Scripts/linked.lua", false},
        LinkCase{"folderLinkedOutside", "Scripts/linkedFolder", "Elsewhere", "Scripts/linkedFolder/payload.lua", false},
        // Inside the mod, but outside its Scripts folder.
        LinkCase{"fileLinkedToModRoot", "Scripts/root.lua", "Mods/SandboxMod/Outside.lua", "Scripts/root.lua", false},
        LinkCase{"folderLinkedToAnotherMod", "Scripts/otherMod", "Mods/Other/Scripts", "Scripts/otherMod/payload.lua",
                 false},
        LinkCase{"fileLinkedInsideScripts", "Scripts/alias.lua", "Mods/SandboxMod/Scripts/main.lua",
                 "Scripts/alias.lua", true}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// --- Script data per tick -------------------------------------------------------------------------------

TEST(ScriptSendLimit, CapsWhatOneScriptSendsPerTick)
{
    ManagerWorld world;
    MemoryScriptBlobStore store(true);
    auto manager = world.make(true, false, &store);
    lua_State* L = manager->getCurrentVM()->state();
    luaPushNetwork(L, LuaNetwork{9, 33, 4, 0, 1});
    lua_setglobal(L, "N");
    luaPushNetwork(L, LuaNetwork{10, 34, 5, 0, 1});
    lua_setglobal(L, "M");
    LuaCallContext& context = manager->context();
    const auto as = [&](std::int32_t ref, std::uint32_t id, std::uint32_t instance) {
        context.sandboxPresent = true;
        context.serverCallback = true;
        context.scriptRef = ref;
        context.objectId = id;
        context.scriptTypeID = 1;
        context.instanceId = instance;
    };
    const auto run = [&](const std::string& code) {
        const int status = luaL_dostring(L, code.c_str());
        std::string text = status == 0 ? "ok" : lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    };
    const ScriptSendLimits limits;
    as(33, 9, 4);
    EXPECT_EQ(run("for i = 1, " + std::to_string(limits.maxMessagesPerTick) + " do N:sendToClients('c', i) end"), "ok");
    EXPECT_NE(run("N:sendToClients('c', 0)").find("Failed to send data. the script sent more than 32 messages this tick."),
              std::string::npos);
    // Another script has its own allowance.
    as(34, 10, 5);
    EXPECT_EQ(run("M:sendToClients('c', string.rep('x', 40000))"), "ok");
    EXPECT_NE(run("M:sendToClients('c', string.rep('x', 40000))").find("the script sent more than 65536 bytes this tick."),
              std::string::npos);
    // A new tick starts a new allowance.
    manager->fixedUpdate();
    EXPECT_EQ(run("M:sendToClients('c', string.rep('x', 40000))"), "ok");
    as(33, 9, 4);
    EXPECT_EQ(run("N:sendToClients('c', 1)"), "ok");
    std::size_t delivered = 0;
    ReceivedScriptBlob blob;
    while (store.popReceivedBlob(0, 121, blob))
        ++delivered;
    EXPECT_EQ(delivered, limits.maxMessagesPerTick + 3);

    // Instances of one content share an allowance too: many instances send no more than it.
    manager->fixedUpdate();
    std::size_t sent = 0;
    for (std::int32_t ref = 100; ref < 140; ++ref) {
        as(ref, 9, 4);
        luaPushNetwork(L, LuaNetwork{9, ref, 4, 0, 1});
        lua_setglobal(L, "P");
        sent += run("P:sendToClients('c', string.rep('y', 60000))") == "ok" ? 60000 : 0;
    }
    EXPECT_LE(sent, limits.maxBytesPerContentTick);
    EXPECT_GE(sent, limits.maxBytesPerContentTick - 2 * 60000);
    as(140, 9, 4);
    luaPushNetwork(L, LuaNetwork{9, 140, 4, 0, 1});
    lua_setglobal(L, "P");
    EXPECT_NE(run("P:sendToClients('c', string.rep('z', 40000))").find("the scripts of the content sent more than 1048576 bytes this tick."),
              std::string::npos);
}

}  // namespace
