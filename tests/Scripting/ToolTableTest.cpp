// The Tool value and vd.tool in a client script manager: the value's id, text and read-only
// property, the requests that reach the tool's behaviour, and scripts that call with wrong values,
// on a vanished tool or from host callbacks.
#include <gtest/gtest.h>

#include "Scripting/ScriptManagerTestSupport.h"
#include "Tools/ToolTestSupport.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Tools/ScriptToolPresentation.h"

namespace {

using managertest::textEndsWith;

// Both the local user and the holder, player 12, carry this id. That match is what makes a tool
// owned by player 12 local.
constexpr std::uint64_t kToolUser = 6161;

// A behaviour that notes what the script asked of it.
class NotingBehaviour : public tooltest::RecordingToolImpl, public ScriptToolPresentation {
public:
    void updateAnimation(const std::string& name, float time, float weight) override
    {
        calls.push_back("anim " + name + " " + std::to_string(time) + " " + std::to_string(weight));
    }
    bool setMovementAnimation(const std::string& state, const std::string& name) override
    {
        calls.push_back("movement " + state + " " + name);
        return true;
    }
    // Notes only the y angle, so a test has to put its value there: (0, 30, 0) gives "30.000000".
    void updateJoint(const std::string& joint, const btVector3& angles, float weight) override
    {
        calls.push_back("joint " + joint + " " + std::to_string(angles.y()) + " " + std::to_string(weight));
    }
    // The time is not part of the note; only the name, the weight and the looping flag can be
    // checked.
    void updateFpAnimation(const std::string& name, float time, float weight, bool looping) override
    {
        calls.push_back("fp " + name + " " + std::to_string(weight) + (looping ? " looping" : ""));
    }
    bool queueTpRenderables(const std::vector<std::string>& paths) override
    {
        std::string text = "tp";
        for (const std::string& path : paths) text += " " + path;
        calls.push_back(text);
        return true;
    }
    std::optional<AnimationInfo> getAnimationInfo(const std::string& name) const override
    {
        // Only 'swing' is known. The empty result for other names is what scripts see as nil.
        if (name != "swing") return std::nullopt;
        return AnimationInfo{name, 0.75f, true};
    }
    float getMovementSpeedFraction() const override { return 0.375f; }
    // Ignores the joint name, so even an unknown one gives (0, 1, 0).
    btVector3 getTpJointDir(const std::string&) const override { return btVector3(0, 1, 0); }
    void setDispersionFraction(float fraction) override { dispersion = fraction; }
    void setBlockSprint(bool block) override { blockSprint = block; }

    std::vector<std::string> calls;
    float dispersion = 0.0f;
    bool blockSprint = false;
};

// Gives tests a way to take a tool out while a script still holds its value.
class ForgetfulToolManager : public tooltest::TestToolManager {
public:
    void forget(std::uint32_t id) { m_tools.remove(id); }
};

// Answers player lookups for as long as it lives and then puts the previous links back. It knows
// one player, id 12; a lookup of any other id gives null.
class HolderPlayers : public LuaPlayerLinks {
public:
    HolderPlayers() : m_previous(g_pLuaPlayerLinks) { g_pLuaPlayerLinks = this; }
    ~HolderPlayers() override { g_pLuaPlayerLinks = m_previous; }
    PlayerBase* getPlayer(std::uint32_t id) override { return id == holder.getId() ? &holder : nullptr; }
    PlayerBase* getPlayerByUserId(std::uint64_t userId) override { return userId == holder.getUserId() ? &holder : nullptr; }
    std::vector<std::shared_ptr<PlayerBase>> getAllPlayers() override { return {}; }
    PlayerBase holder{12, kToolUser};

private:
    LuaPlayerLinks* m_previous;
};

class ToolTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The local user is a static shared by the whole test program, so the old value is kept
        // for TearDown.
        previousLocalUser = Character::s_localUserId;
        Character::s_localUserId = kToolUser;
        manager = files.make(false);
        L = manager->getCurrentVM()->state();
        for (std::int32_t id : {7, 8}) {
            auto tool = std::make_shared<Tool>(id);
            tool->setSelf(tool);
            tools.addTool(tool);
        }
        // Tool 7 has a behaviour and the local player as its owner. Tool 8 has no behaviour, and
        // its owner 13 is unknown to the player links, so it covers the defaults and the answers
        // for a tool that is not local.
        tools.getTool(7)->setImplementation(behaviour);
        tools.getTool(7)->setOwner(12);
        tools.getTool(8)->setOwner(13);
        luaPushTool(L, 7);
        lua_setglobal(L, "T");
        luaPushTool(L, 8);
        lua_setglobal(L, "Other");
    }
    void TearDown() override { Character::s_localUserId = previousLocalUser; }

    // Runs the expression as if inside a callback, on the client side unless serverCallback is
    // set. Failures come back as text starting with "error: ".
    std::string eval(const std::string& expression, bool serverCallback = false)
    {
        return managertest::evalInCall(*manager, expression, serverCallback);
    }

    std::uint64_t previousLocalUser = 0;
    // Members are constructed before SetUp runs, so the player links are in place before any tool
    // has an owner. Being declared before manager, players and tools also outlive it.
    HolderPlayers players;
    ForgetfulToolManager tools;
    std::shared_ptr<NotingBehaviour> behaviour = std::make_shared<NotingBehaviour>();
    managertest::ManagerWorld files;
    std::unique_ptr<LuaManager> manager;
    lua_State* L = nullptr;
};

TEST_F(ToolTable, TheValueIsItsIdAndTheTableNamesTheInteractStates)
{
    EXPECT_EQ(eval("T.id == T:getId() and T.id == 7"), "true");
    EXPECT_EQ(eval("tostring(T) == '{<Tool>, id = 7}'"), "true");
    EXPECT_TRUE(textEndsWith(eval("T.id = 3"), "Cannot modify member 'id' in userdata"));
    EXPECT_EQ(eval("vd.tool.interactState.hold"), "2");
    // The sum leaves room for 0, 1 and 3 beside hold at 2, but it does not tell which name has
    // which value.
    EXPECT_EQ(eval("vd.tool.interactState.null + vd.tool.interactState.start + vd.tool.interactState.stop"), "4");
    EXPECT_EQ(eval("vd.tool.preloadRenderables({})"), "nil");
    EXPECT_EQ(eval("vd.tool.preloadRenderables({''})"), "nil");
    // Host callbacks read the id only.
    EXPECT_EQ(eval("T:getId()", true), "7");
    EXPECT_TRUE(textEndsWith(eval("T:isLocal()", true), "Sandbox violation: calling client function from server callback."));
    EXPECT_TRUE(textEndsWith(eval("vd.tool.preloadRenderables({})", true),
                         "Sandbox violation: calling client function from server callback."));
}

TEST_F(ToolTable, RequestsReachTheToolsBehaviourWithTheirDefaults)
{
    eval("T:updateAnimation('swing', 0.5)");
    // An omitted weight reaches the behaviour as -1, while an explicit 0 stays 0. The pair makes
    // sure that the two are not confused.
    eval("T:updateAnimation('swing', 0.5, 0)");
    eval("T:updateJoint('jnt_spine', vd.vec3.new(0, 30, 0))");
    eval("T:updateFpAnimation('aim', 1)");
    eval("T:updateFpAnimation('aim', 1, 0.5, true)");
    eval("T:setMovementAnimation('sprint', 'tool_sprint')");
    // The paths have to arrive in the order of the table, as the last note below shows.
    eval("T:setTpRenderables({'$GAME_DATA/a.rend', '$GAME_DATA/b.rend'})");
    EXPECT_EQ(behaviour->calls,
              (std::vector<std::string>{"anim swing 0.500000 -1.000000", "anim swing 0.500000 0.000000",
                                        "joint jnt_spine 30.000000 -1.000000", "fp aim -1.000000",
                                        "fp aim 0.500000 looping", "movement sprint tool_sprint",
                                        "tp $GAME_DATA/a.rend $GAME_DATA/b.rend"}));

    // 0.75 and 0.375 are exact in binary, so their text form has no rounding digits.
    EXPECT_EQ(eval("T:getAnimationInfo('swing').duration"), "0.75");
    EXPECT_EQ(eval("T:getAnimationInfo('swing').looping and T:getAnimationInfo('swing').name == 'swing'"), "true");
    EXPECT_EQ(eval("T:getAnimationInfo('jump')"), "nil");
    EXPECT_EQ(eval("T:getMovementSpeedFraction()"), "0.375");
    EXPECT_EQ(eval("T:getTpJointDir('nope') == vd.vec3.new(0, 1, 0)"), "true");
    // Above 1 on purpose: the fraction is handed on as given, without being limited.
    eval("T:setDispersionFraction(2.5)");
    eval("T:setBlockSprint(true)");
    EXPECT_EQ(behaviour->dispersion, 2.5f);
    EXPECT_TRUE(behaviour->blockSprint);

    // The slow-down flag lives on the tool itself; a tool without a behaviour reads defaults.
    eval("T:setMovementSlowDown(true)");
    EXPECT_TRUE(tools.getTool(7)->isMovementSlowedDown());
    EXPECT_EQ(eval("T:isLocal()"), "true");
    EXPECT_EQ(eval("Other:isLocal()"), "false");
    // Without a behaviour the position reads as zero and the animation info as nil; neither call
    // raises.
    EXPECT_EQ(eval("Other:getPosition() == vd.vec3.new(0, 0, 0)"), "true");
    EXPECT_EQ(eval("Other:getAnimationInfo('swing')"), "nil");
}

TEST_F(ToolTable, MisuseGetsItsErrorsAndChangesNothing)
{
    // Each pair is a call and the end of its error. The argument counts include the tool itself,
    // so T:updateAnimation('swing') counts as two. The last call uses a dot, which puts 5 where
    // the tool belongs.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"T:updateAnimation('swing')", "Expected at least 3 arguments (got 2)"},
        {"T:updateAnimation('swing', 1, 1, 1)", "Expected at most 4 arguments (got 5)"},
        {"T:updateCamera(1, 2, vd.vec3.new(0, 0, 0))", "Expected 5 arguments (got 4)"},
        {"T:updateAnimation(5, 1)", "string expected, got number)"},
        {"T:updateAnimation('swing', 0 / 0)", "finite number expected, got nan)"},
        {"T:updateJoint('j', 5)", "Vec3 expected, got number)"},
        {"T:setTpRenderables('$GAME_DATA/a.rend')", "table expected, got string)"},
        {"T:setTpRenderables({'$GAME_DATA/a.rend', 5})", "string expected, got number)"},
        {"vd.tool.preloadRenderables({7})", "string expected, got number)"},
        {"T.isCrouching(5)", "Tool expected, got number)"},
    };
    for (const auto& [expression, message] : calls) {
        const std::string got = eval(expression);
        // rfind with position 0 can match only at the start, so it tests the prefix. Without it, a
        // plain result that happened to end in the same words would pass.
        EXPECT_TRUE(got.rfind("error: ", 0) == 0 && textEndsWith(got, message)) << expression << " gave " << got;
    }
    // No call got through even in part: the list with a valid first path and a 5 after it handed
    // over nothing.
    EXPECT_TRUE(behaviour->calls.empty());

    // The tool goes: its value keeps its id, every other use fails before its arguments are read.
    tools.forget(7);
    EXPECT_EQ(eval("T:getId()"), "7");
    EXPECT_TRUE(textEndsWith(eval("T:isCrouching()"), "Tool does not exist"));
    EXPECT_TRUE(textEndsWith(eval("T:setBlockSprint('yes')"), "Tool does not exist"));
    EXPECT_EQ(eval("Other:getId()"), "8");
}

}  // namespace
