// The client tables in a joined client's script manager: vd.effect and the Effect value over a
// real effect manager, free and bound to a host part.
#include <gtest/gtest.h>

#include <json/json.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "support/JsonText.h"

namespace {

using managertest::textEndsWith;

const Uuid kContent = uuidFromString("5b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9");

class ClientTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        effects.addEffectSets(testsupport::parseJsonText(R"({
            "Hum": {"effectList": [{"type": "cameraShake"}]},
            ")" + kContent.toString() + R"(Spark": {"effectList": [{"type": "cameraShake"}]}
        })"));
        manager = files.make(false);
        L = manager->getCurrentVM()->state();
        host = std::make_shared<SteeringController>(901);
        host->setSelf(host);
        session.registry->addController(host);
        luaPushInteractable(L, 901);
        lua_setglobal(L, "Host");
    }

    // Code run in a callback of the side, as the game's own code or as the content's; its text
    // form or "error: <message>".
    std::string eval(const std::string& expression, bool serverCallback = false, bool asContent = false)
    {
        return managertest::evalInCall(*manager, expression, serverCallback,
                                       asContent ? manager->getCurrentVM()->getEnvironment(kContent) : LUA_NOREF);
    }

    managertest::ManagerWorld files;
    registrytest::ServerSession session;
    EffectManager effects;
    std::unique_ptr<LuaManager> manager;
    std::shared_ptr<SteeringController> host;
    lua_State* L = nullptr;
};

TEST_F(ClientTables, FreeAndBoundEffectsTakeWhatTheirBindingUses)
{
    ASSERT_EQ(eval("E = vd.effect.createEffect('Hum')"), "nil");
    EXPECT_EQ(eval("E:isPlaying()"), "false");
    eval("E:start()");
    EXPECT_EQ(eval("E:isPlaying()"), "true");
    eval("E:stop()");
    EXPECT_EQ(eval("E:isPlaying()"), "false");
    EXPECT_EQ(eval("tostring(E) == '{<Effect>, id = ' .. E.id .. '}'"), "true");

    // A free effect has no offset to set.
    EXPECT_EQ(eval("E:setOffsetPosition(vd.vec3.new(1, 0, 0))"), "nil");
    EXPECT_TRUE(session.log.contains("setOffsetPosition does nothing on effects that are not bound to a host interactable"));
    eval("E:setPosition(vd.vec3.new(1, 2, 3))");
    EXPECT_FALSE(session.log.contains("setPosition does nothing on effects bound"));

    // A bound one follows its part: only offsets apply.
    ASSERT_EQ(eval("B = vd.effect.createEffect('Hum', Host)"), "nil");
    EXPECT_EQ(eval("B:setRotation(vd.quat.new(0, 0, 0, 1))"), "nil");
    EXPECT_TRUE(session.log.contains("setRotation does nothing on effects bound to a host interactable"));
    EXPECT_FALSE(session.log.contains("setOffsetRotation does nothing"));
    eval("B:setOffsetRotation(vd.quat.new(0, 0, 0, 1))");
    EXPECT_FALSE(session.log.contains("setOffsetRotation does nothing"));
    EXPECT_EQ(eval("B == E"), "false");
    EXPECT_EQ(eval("B:setParameter('shakeStrength', 2)"), "nil");

    // A name known only under the content's prefix resolves for that content's scripts (the
    // parentheses keep the content's frame on the stack: no tail call).
    EXPECT_EQ(eval("(vd.effect.playEffect('Spark', vd.vec3.new(0, 0, 0)))", false, true), "nil");
    EXPECT_TRUE(textEndsWith(eval("vd.effect.playEffect('Spark', vd.vec3.new(0, 0, 0))"), "Effect not found: 'Spark'"));
}

TEST_F(ClientTables, EffectMisuseGetsItsErrorsAndTheManagerGoesOn)
{
    eval("E = vd.effect.createEffect('Hum')");
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"vd.effect.playEffect('Nope', vd.vec3.new(0, 0, 0))", "Effect not found: 'Nope'"},
        {"vd.effect.createEffect('Nope')", "Effect not found: 'Nope'"},
        {"vd.effect.playEffect('Hum')", "Expected at least 2 arguments (got 1)"},
        {"vd.effect.createEffect('Hum', Host, 1)", "Expected at most 2 arguments (got 3)"},
        {"vd.effect.createEffect(7)", "string expected, got number)"},
        {"E:setParameter('shakeStrength', 1 / 0)", "finite number expected, got inf)"},
        {"E:setParameter('shakeStrength', '2')", "number expected, got string)"},
        {"E:setPosition()", "Expected 2 arguments (got 1)"},
        {"E:start(1)", "Expected 1 arguments (got 2)"},
        {"E.id = 4", "Cannot modify member 'id' in userdata"},
    };
    for (const auto& [expression, message] : calls) {
        const std::string got = eval(expression);
        EXPECT_TRUE(got.rfind("error: ", 0) == 0 && textEndsWith(got, message)) << expression << " gave " << got;
    }
    // Server callbacks may only read the id.
    EXPECT_TRUE(textEndsWith(eval("E:start()", true), "Sandbox violation: calling client function from server callback."));
    EXPECT_TRUE(textEndsWith(eval("vd.effect.createEffect('Hum')", true),
                         "Sandbox violation: calling client function from server callback."));
    EXPECT_EQ(eval("E:getId() == E.id", true), "true");

    // The manager's effect goes: the value stays, its uses fail.
    lua_getglobal(L, "E");
    const auto id = std::int32_t(*static_cast<std::int32_t*>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    effects.getEffect(id)->destroy();
    EXPECT_TRUE(textEndsWith(eval("E:isPlaying()"), "Effect does not exist"));
    EXPECT_EQ(eval("E:getId() == E.id"), "true");

    // A value no script holds any more takes its effect with it.
    eval("G = vd.effect.createEffect('Hum')");
    lua_getglobal(L, "G");
    const auto collected = std::int32_t(*static_cast<std::int32_t*>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    eval("G = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_TRUE(effects.getEffect(collected) == nullptr || effects.getEffect(collected)->isDestroyed());
    EXPECT_EQ(eval("vd.effect.createEffect('Hum') ~= nil"), "true");
}

}  // namespace
