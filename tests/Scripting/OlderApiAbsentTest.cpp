// The game's machines never carry the older capitalised object tables: their type ids are the
// game's own types' ids.
#include <gtest/gtest.h>

#include "VorlixCommon/Scripting/LuaManager.h"
#include "support/TestSupport.h"

namespace {

// Runs type(expression) as a chunk of its own, so a missing field comes back as "nil". A load or
// run error, such as indexing a nil vd, gives "<error>", which matches neither answer the test
// expects.
std::string typeOf(lua_State* L, const char* expression)
{
    const int top = lua_gettop(L);
    std::string type = "<error>";
    if (luaL_loadstring(L, (std::string("return type(") + expression + ")").c_str()) == 0 &&
        lua_pcall(L, 0, 1, 0) == 0)
        type = lua_tostring(L, -1);
    // Must follow the copy into type, because lua_tostring points into memory Lua owns.
    lua_settop(L, top);
    return type;
}

TEST(GameScriptTables, HaveNoOlderObjectTablesOnEitherSide)
{
    testsupport::RecordingConsole console;
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "client");
        LuaManager manager;
        manager.initialize(server, false);
        lua_State* L = manager.getCurrentVM()->state();
        // Without this check, an empty vd would also pass the loop below.
        EXPECT_EQ(typeOf(L, "vd.character"), "table");
        for (const char* older : {"vd.Character", "vd.Shape", "vd.Body", "vd.Controller", "vd.Container",
                                  "vd.Harvestable", "vd.World", "vd.Network", "vd.Projectile", "vd.Game"})
            EXPECT_EQ(typeOf(L, older), "nil") << older;
    }
}

}  // namespace
