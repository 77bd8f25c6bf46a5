// vd.dataManager: the terrain data and the legacy text that world scripts keep in the script data
// store, as the game's own scripts call them from the manager's VM.
#include <gtest/gtest.h>

#include "Scripting/ScriptManagerTestSupport.h"
#include "VorlixCommon/Scripting/MemoryScriptBlobStore.h"

namespace {

using managertest::ManagerWorld;

// Runs a chunk in the VM's global environment: its returned value as text, or "error: " and the
// message.
std::string run(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    else
        result = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_settop(L, top);
    return result;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(DataManagerTable, StoresTerrainDataAndTheLegacyText)
{
    ManagerWorld world;
    MemoryScriptBlobStore store(true);
    auto manager = world.make(true, false, &store);
    lua_State* L = manager->getCurrentVM()->state();
    struct Case {
        const char* code;
        const char* result;  // a result ending with this text
    };
    const Case cases[] = {
        {"return vd.dataManager.loadTerrainData(4)", "No terrain data found! (id: 4)"},
        {"vd.dataManager.saveTerrainData(4, { cells = { 1, 2, 3 }, name = 'north' }) return 'ok'", "ok"},
        {"local v = vd.dataManager.loadTerrainData(4) return v.name .. #v.cells", "north3"},
        {"vd.dataManager.saveTerrainData(4, 'replaced') return vd.dataManager.loadTerrainData(4)", "replaced"},
        {"return vd.dataManager.loadTerrainData(5)", "No terrain data found! (id: 5)"},
        {"return vd.dataManager.loadTerrainData('x')", "(integer expected, got string)"},
        {"return vd.dataManager.saveTerrainData(1)", "Expected 2 arguments (got 1)"},
        {"return vd.dataManager.legacyGetData()", "dataManager.legacyGetData failed!"},
        {"vd.dataManager.legacySetData('old world text') return vd.dataManager.legacyGetData()", "old world text"},
        {"vd.dataManager.legacySetData(12) return vd.dataManager.legacyGetData()", "12"},
        {"return vd.dataManager.legacyGetData(1)", "Expected 0 arguments (got 1)"},
    };
    for (const Case& c : cases) {
        const std::string result = run(L, c.code);
        EXPECT_TRUE(endsWith(result, c.result)) << c.code << " gave " << result;
    }
    // Terrain data is saved, sent to every client and part of the start data, on channel 1 of
    // world 0; the legacy text is id 0 of that channel.
    EXPECT_EQ(store.flagsOf(ScriptBlobKey{4, 0, 1}), 7);
    std::vector<std::uint8_t> text;
    ASSERT_EQ(store.getData(ScriptBlobKey{0, 0, 1}, text), BlobResult::Success);
    EXPECT_EQ(std::string(text.begin(), text.end()), "12");
}

TEST(DataManagerTable, AClientKeepsNothingAndSaysSo)
{
    ManagerWorld world;
    MemoryScriptBlobStore store(false);
    auto manager = world.make(false, false, &store);
    lua_State* L = manager->getCurrentVM()->state();
    EXPECT_TRUE(endsWith(run(L, "vd.dataManager.saveTerrainData(2, 1)"),
                         "dataManager.saveTerrainData failed! 1 MB data limit (after compression)."));
    EXPECT_TRUE(endsWith(run(L, "vd.dataManager.legacySetData('x')"),
                         "dataManager.legacySetData failed! 1 MB data limit (after compression)."));
}

TEST(DataManagerTable, ContentScriptsDoNotReachIt)
{
    ManagerWorld world;
    MemoryScriptBlobStore store(true);
    auto manager = world.make(true, false, &store);
    LuaVM& vm = *manager->getCurrentVM();
    lua_State* L = vm.state();
    const int ref = vm.getEnvironment(uuidFromString("5e1c7d2a-3b4f-4c8e-9a1d-7f2b6c0e4a91"));
    ASSERT_EQ(luaL_loadstring(L, "return vd.dataManager == nil"), 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setfenv(L, -2);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

}  // namespace
