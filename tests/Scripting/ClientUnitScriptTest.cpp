// The script type of client units: an instance is set up only for a unit the client unit manager
// knows, finds its unit through its field `clientUnit`, and hears the unit's events.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaClientUnitScript.h"

namespace {

// Answers the script type's lookups from a map of unit id to script reference. A unit is known
// only while its id is a key of `refs`, so a test must insert the id before it sets up a script
// for that unit.
class KnownUnits : public LuaClientUnitLinks {
public:
    // Takes the global link for its lifetime and hands the previous one back on destruction, so
    // nested objects must be destroyed in reverse order of construction.
    KnownUnits() : m_previous(g_pLuaClientUnitLinks) { g_pLuaClientUnitLinks = this; }
    ~KnownUnits() override { g_pLuaClientUnitLinks = m_previous; }
    bool setScriptRef(std::uint32_t unitId, std::int32_t scriptRef) override
    {
        auto it = refs.find(unitId);
        // An unknown id is refused, not inserted; `refs[unitId] = scriptRef` would make every unit
        // known.
        if (it == refs.end()) return false;
        it->second = scriptRef;
        return true;
    }
    std::int32_t getScriptRef(std::uint32_t unitId) const override
    {
        auto it = refs.find(unitId);
        // -2 is Lua's LUA_NOREF. A known unit without a script gives the same value, so it does
        // not tell the two cases apart.
        return it == refs.end() ? -2 : it->second;
    }
    std::map<std::uint32_t, std::int32_t> refs;

private:
    LuaClientUnitLinks* m_previous;
};

class ClientUnitScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const ScriptTypeRegistration types[] = {{"ClientUnit", registerClientUnitScriptType}, {nullptr, nullptr}};
        static const LuaRegistration* const lists[] = {g_objectLuaRegistrations, g_clientLuaRegistrations, nullptr};
        manager.initialize(false, types, lists, LuaVMOptions{});
        L = manager.getCurrentVM()->state();
        units.refs[5] = -2;
    }
    // A fresh instance table and its reference.
    std::int32_t newInstance()
    {
        lua_newtable(L);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // Compiles the expression into a chunk that receives the instance as `self`, so
    // "self.clientUnit" runs as "local self = ... return self.clientUnit". The stack is back at
    // its old height on success and on error.
    std::string fieldText(std::int32_t ref, const std::string& expression)
    {
        const int top = lua_gettop(L);
        luaL_loadstring(L, ("local self = ... return " + expression).c_str());
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        const std::string text =
            lua_pcall(L, 1, 1, 0) == 0 ? luaValueToText(L, -1) : std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, top);
        return text;
    }

    managertest::ManagerWorld files;
    // Declared before the manager and so destroyed after it: the global link stays valid while the
    // manager is torn down.
    KnownUnits units;
    LuaManager manager;
    lua_State* L = nullptr;
};

TEST_F(ClientUnitScript, OnlyAKnownUnitsInstanceIsSetUp)
{
    const std::int32_t stray = newInstance();
    EXPECT_FALSE(setupClientUnitScript(manager, 99, stray, 0));
    EXPECT_EQ(fieldText(stray, "self.clientUnit"), "nil");
    EXPECT_EQ(getClientUnitScriptRef(99), -2);

    const int top = lua_gettop(L);
    const std::int32_t ref = newInstance();
    ASSERT_TRUE(setupClientUnitScript(manager, 5, ref, 0));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(getClientUnitScriptRef(5), ref);
    EXPECT_EQ(fieldText(ref, "self.clientUnit.id == 5 and self.clientUnit:getId() == 5"), "true");
    EXPECT_EQ(fieldText(ref, "tostring(self.clientUnit) == '{<ClientUnit>, id = 5}'"), "true");
    luaPushClientUnit(L, 5);
    lua_setglobal(L, "Same");
    luaPushClientUnit(L, 6);
    lua_setglobal(L, "Other");
    EXPECT_EQ(fieldText(ref, "self.clientUnit == Same and self.clientUnit ~= Other"), "true");
    // An assignment is a statement and cannot follow `return`, hence the function called in place.
    const std::string assigned = fieldText(ref, "(function() self.clientUnit.id = 3 end)()");
    EXPECT_NE(assigned.find("Cannot modify member 'id' in userdata"), std::string::npos) << assigned;
}

TEST_F(ClientUnitScript, TheUnitsScriptHearsItsEvents)
{
    files.write("Scripts/unit.lua", R"lua(
Walker = class()
function Walker.client_onCreate(self) print("unit made " .. self.clientUnit.id) end
function Walker.client_onEvent(self, event) print("unit event " .. event) end
)lua");
    manager.queueCreateScript(static_cast<std::uint8_t>(ScriptTypeId::ClientUnit), 5, "$GAME_DATA/Scripts/unit.lua", "Walker");
    // Unit 77 is not in `refs`. Had its instance been set up, "made 77" would show up in the
    // printed lines below.
    manager.queueCreateScript(static_cast<std::uint8_t>(ScriptTypeId::ClientUnit), 77, "$GAME_DATA/Scripts/unit.lua", "Walker");
    for (int i = 0; i < 3; ++i) manager.update(0.016f);
    const std::int32_t ref = getClientUnitScriptRef(5);
    ASSERT_GE(ref, 0);
    const std::int32_t event = 2;
    // The event travels as raw bytes with their size, and the script gets it back as the number 2.
    manager.queueCallback(clientUnitOnEvent, ref, &event, sizeof(event));
    manager.update(0.016f);
    EXPECT_EQ(managertest::printed(files.console, "unit "), (std::vector<std::string>{"made 5", "event 2"}));
}

}  // namespace
