// vd.areaTrigger in a host VM over a real world: a script's trigger calls its instance back when a
// body enters, stays and leaves; the AreaTrigger and TriggerResult values; destroy and collection.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"

namespace {

using registrytest::at;

// Every callback prints a line starting with "trig ", the prefix calls() collects by. The extra
// parentheses round getCharacter() cut its results to exactly one value, so tostring still gets an
// argument, nil, if the method returns nothing.
constexpr const char* kWatchScript = R"lua(
Watch = class()
function Watch.onEnter(self, trigger, results)
  print("trig enter " .. #results .. " " .. results[1].type .. " " .. tostring(trigger == self.t) .. " " ..
        tostring(results[1]:getBody() ~= nil) .. " " .. tostring((results[1]:getCharacter())))
end
function Watch.onStay(self, trigger, results) print("trig stay " .. #results) end
function Watch.onExit(self, trigger, results) print("trig exit " .. #results) end
)lua";

// Holds one Watch instance on a manager next to a live session with its own trigger manager. Tests
// make triggers through eval(), move time on with tick() and read what the callbacks printed with
// calls().
class TriggerScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.write("Scripts/watch.lua", kWatchScript);
        manager = files.make(true);
        // The call only queues the creation. The update that follows makes the instance, so the
        // count and the script reference can be read only after it.
        manager->queueCreateScript(managertest::kTestType, 5, "$GAME_DATA/Scripts/watch.lua", "Watch");
        manager->update(0.0f);
        ASSERT_EQ(manager->instanceCount(), 1u);
        scriptRef = managertest::testScriptRefOf(5);
        L = manager->getCurrentVM()->state();
    }

    // Runs trusted code as a callback of the Watch instance; its text form or "error: ...".
    std::string eval(const std::string& code)
    {
        // The context names the instance whose callback is running, so triggers made or bound by
        // the code belong to Watch. It goes back to -1 afterwards, so that the manager's own calls
        // do not start under a leftover reference.
        LuaCallContext& context = manager->context();
        context.scriptRef = scriptRef;
        const std::string text = managertest::evalLuaText(L, code);
        context.scriptRef = -1;
        return text;
    }
    // A world tick, then the hand-over and the script manager's run.
    void tick()
    {
        // The order matters: the world moves first, then the trigger events are handed over, and
        // the manager's update comes last so that it can run what was handed over within the same
        // tick.
        session.registry->synchronizedUpdate(kPhysicsTickSeconds);
        session.runFrames(1);
        triggers.deliverCallbacks();
        manager->update(0.0f);
    }
    // The session's sink is the newest, so prints land there.
    std::vector<std::string> calls() { return managertest::printed(session.log, "trig "); }

    managertest::ManagerWorld files;
    registrytest::ServerSession session;
    AreaTriggerManager triggers;
    // Declared after files, session and triggers, so it is destroyed before them.
    std::unique_ptr<LuaManager> manager;
    std::int32_t scriptRef = -1;
    lua_State* L = nullptr;
};

TEST_F(TriggerScripts, TheBoundInstanceHearsEnterStayAndExit)
{
    // The first vector holds half extents, so this box reaches one unit to each side of its centre
    // at height 30. An assignment yields no value, so "nil" here means that the code ran without
    // an error.
    ASSERT_EQ(eval("T = vd.areaTrigger.createBox(vd.vec3.new(1, 1, 1), vd.vec3.new(0, 0, 30), "
                   "vd.areaTrigger.filter.dynamicShapes)"),
              "nil");
    // Methods are bound by name, not as functions. The results of these calls are not checked
    // here; a bind that failed would show as a missing line in calls().
    eval("T:bindOnEnter('onEnter')");
    eval("T:bindOnStay('onStay')");
    eval("T:bindOnExit('onExit')");
    // The instance keeps the value to compare with what its callbacks receive.
    lua_rawgeti(L, LUA_REGISTRYINDEX, scriptRef);
    // The stack holds the instance with T above it. lua_setfield takes T off as it stores it, so
    // one pop is left to do, for the instance.
    lua_getglobal(L, "T");
    lua_setfield(L, -2, "t");
    lua_pop(L, 1);
    session.dynamicBody(at(0, 0, 30), {{0, 0, 0}});

    tick();
    tick();
    eval("T:setWorldPosition(vd.vec3.new(0, 100, 30))");
    // A move is only a request until the next pass: the trigger still reports its old place here
    // and the new one after the ticks. Comparing two evaluated texts keeps the number format out
    // of the test.
    EXPECT_EQ(eval("T:getWorldPosition()"), eval("vd.vec3.new(0, 0, 30)"));
    tick();
    tick();
    // The whole list is compared, so a repeated or missing callback fails too: four ticks give one
    // enter, one stay and one exit.
    EXPECT_EQ(calls(), (std::vector<std::string>{"enter 1 body true true nil", "stay 1", "exit 1"}))
        << session.log.dump();
    EXPECT_EQ(eval("T:getWorldPosition()"), eval("vd.vec3.new(0, 100, 30)"));
}

TEST_F(TriggerScripts, ACharacterInsideComesAsItsCharacterValue)
{
    eval("T = vd.areaTrigger.createBox(vd.vec3.new(2, 2, 2), vd.vec3.new(0, 0, 2), vd.areaTrigger.filter.character)");
    eval("T:bindOnEnter('onEnter')");
    const auto character =
        session.registry->createCharacter(session.worlds->getSessionWorld()->getWorldId(), 1, "", btVector3(0, 0, 2));
    ASSERT_TRUE(character);
    tick();
    tick();
    // The first false is there because self.t is never set in this test, so the trigger equals
    // nothing; the second because a character result has no body to give.
    EXPECT_EQ(calls(), (std::vector<std::string>{"enter 1 character false false {<Character>, id = " +
                                                 std::to_string(character->getId()) + "}"}))
        << session.log.dump();
}

TEST_F(TriggerScripts, ValuesReadAsTheirTypesSay)
{
    eval("T = vd.areaTrigger.createBox(vd.vec3.new(1, 1, 1), vd.vec3.new(2, 0, 0))");
    // Pairs of code and expected text, where "error: " accepts an error of any wording. The box
    // text follows from centre 2 and half extent 1: x runs from 1 to 3, y and z from -1 to 1.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"T.id == T:getId()", "true"},
        {"tostring(T)", "<AreaTrigger>\n- position (2.00000,0.00000,0.00000)\n- min (1.00000,-1.00000,-1.00000), "
                        "max (3.00000,1.00000,1.00000)"},
        {"vd.areaTrigger.filter.all", "-1"},
        {"vd.areaTrigger.filter.character", "32"},
        {"vd.areaTrigger.createBox(vd.vec3.new(1, 1, 1), vd.vec3.new(0, 0, 0), '1')", "error: "},
        {"T:bindOnEnter()", "error: "},
        {"T.id = 3", "error: "},
    };
    for (const auto& [code, expected] : cases) {
        const std::string got = eval(code);
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (std::string(expected) == "error: ")
            EXPECT_EQ(got.rfind("error: ", 0), 0u) << code << " gave " << got;
        else
            EXPECT_EQ(got, expected) << code;
    }
    // A TriggerResult as the encoding carries it: the id, then the type.
    BitStream stream;
    writeTriggerDispatch(stream, -2, {{7, 6}});
    BitStream reading(stream.getData(), stream.getNumberOfBytesUsed());
    ASSERT_EQ(LuaObjectSerializer::Deserialize(L, reading, true), 2);
    // Two values were pushed and the upper one is the list of results, so its first element is
    // read from the top. The final pop takes three: both values and that element.
    lua_rawgeti(L, -1, 1);
    EXPECT_EQ(luaValueToText(L, -1), "{<TriggerResult>, id = 7, type = \"character\"}");
    lua_pop(L, 3);
}

TEST_F(TriggerScripts, DestroyTakesEffectAtTheNextPassAndCollectionDestroysToo)
{
    eval("T = vd.areaTrigger.createBox(vd.vec3.new(1, 1, 1), vd.vec3.new(0, 0, 30))");
    // If eval gives an error text instead of a number, stoul throws and the test fails here.
    const std::uint32_t first = std::uint32_t(std::stoul(eval("T:getId()")));
    eval("vd.areaTrigger.destroy(T)");
    // Still there until the pass: a second destroy only asks again.
    EXPECT_EQ(eval("vd.areaTrigger.destroy(T)"), "nil");
    EXPECT_EQ(triggers.getScriptReference(first), AreaTrigger::kNoScriptReference);
    tick();
    EXPECT_NE(eval("vd.areaTrigger.destroy(T)").find("AreaTrigger does not exist"), std::string::npos);
    EXPECT_NE(eval("T:getWorldPosition()").find("AreaTrigger does not exist"), std::string::npos);

    eval("U = vd.areaTrigger.createBox(vd.vec3.new(1, 1, 1), vd.vec3.new(0, 0, 30))");
    const std::uint32_t second = std::uint32_t(std::stoul(eval("U:getId()")));
    // The id of the destroyed trigger is not handed out again; the count simply goes on.
    EXPECT_EQ(second, first + 1);
    eval("U = nil");
    // With U cleared nothing in Lua holds the value any more, so a full collection finalizes it.
    // The trigger is looked for only after a tick, as with an explicit destroy.
    lua_gc(L, LUA_GCCOLLECT, 0);
    tick();
    EXPECT_FALSE(triggers.hasAreaTrigger(second));
}

// A kept trigger costs the host far more than its value: the state counts it until the trigger
// is destroyed or its value collected.
TEST_F(TriggerScripts, KeptTriggersCountInTheStateUntilTheyGo)
{
    const LuaLimits& limits = manager->getCurrentVM()->limits();
    // Collecting first keeps garbage left by the setup out of the baseline.
    lua_gc(L, LUA_GCCOLLECT, 0);
    const std::size_t before = limits.usedBytes();
    ASSERT_EQ(eval("(function() kept = {} for i = 1, 100 do kept[i] = vd.areaTrigger.createBox("
                   "vd.vec3.new(1, 1, 1), vd.vec3.new(0, 0, 30 + i)) end end)()"),
              "nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    // A hundred kept triggers must add more than 100 KB, which is over 1 KB each.
    EXPECT_GT(limits.usedBytes(), before + 100 * 1024);
    eval("vd.areaTrigger.destroy(kept[1])");
    eval("kept = nil");
    // Lua runs the finalizer of a collected userdata in one cycle and frees its memory in a later
    // one, hence two full collections.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_LT(limits.usedBytes(), before + 16 * 1024);
}

}  // namespace
