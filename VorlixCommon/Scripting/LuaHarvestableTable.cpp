// The Harvestable value: a terrain resource named by its id. Most of its answers are fixed; each
// still checks that the harvestable exists. Only the host may destroy one.
#include <ostream>
#include <sstream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Terrain/Harvestable.h"

namespace {

// Exposes terrain harvestables to scripts as handles that hold just an id. Most calls go through
// liveHarvestable, which looks the id up in the object manager each time and raises an error if
// nothing is found; the getters then answer with constants, and destroy acts on the object itself.
// Reading the id skips the lookup.
constexpr const char* kHarvestable = "Harvestable";

// Checks for exactly one argument as well, so callers needn't. The returned shared pointer keeps
// the object alive while the caller uses it.
std::shared_ptr<Harvestable> liveHarvestable(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const std::int32_t id = luaHandleId(L, 1, kHarvestable);
    std::shared_ptr<Harvestable> harvestable = g_vorlixGOMBase ? g_vorlixGOMBase->getHarvestable(id) : nullptr;
    if (!harvestable)
        luaL_error(L, "%s does not exist", kHarvestable);
    return harvestable;
}

// Answers from the handle alone, so it still works after the harvestable is gone.
int harvestableGetId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, double(luaHandleId(L, 1, kHarvestable)));
    return 1;
}

int harvestableGetName(lua_State* L)
{
    // Called just for its checks: a handle to a missing harvestable raises an error before the
    // fixed name is pushed.
    liveHarvestable(L);
    lua_pushstring(L, "harvestable");
    return 1;
}

int harvestableGetMaterial(lua_State* L)
{
    liveHarvestable(L);
    // Returns no value, which a script sees as nil when it reads the result.
    return 0;
}

int harvestableGetAmount(lua_State* L)
{
    liveHarvestable(L);
    lua_pushnumber(L, 0);
    return 1;
}

// The side is checked before anything else, so a client learns nothing about ids.
int harvestableDestroy(lua_State* L)
{
    serverOnly(L);
    liveHarvestable(L)->destroy();
    return 0;
}

const LuaProperty kProperties[] = {{"id", harvestableGetId, nullptr},
                                   {"name", harvestableGetName, nullptr},
                                   {"material", harvestableGetMaterial, nullptr},
                                   {"amount", harvestableGetAmount, nullptr},
                                   {nullptr, nullptr, nullptr}};

// Supplies the harvestable print, index, newindex, eq and deserialize functions named in the
// tables below, so it has to stand before them.
LUA_HANDLE_TYPE_FUNCTIONS(harvestable, kHarvestable)

int harvestableToString(lua_State* L)
{
    std::ostringstream text;
    // luaL_checkudata raises an error for other types, so the printer gets only Harvestable data.
    harvestablePrint(luaL_checkudata(L, 1, kHarvestable), text);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

const LuaUserdataDescriptor kDescriptor = {kHarvestable, LuaTypeId::Harvestable, harvestablePrint,
                                           luaSerializeHandle, harvestableDeserialize};
const luaL_Reg kMeta[] = {{"__index", harvestableIndex}, {"__newindex", harvestableNewIndex},
                          {"__eq", harvestableEq},       {"__tostring", harvestableToString},
                          {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"getId", harvestableGetId},
                             {"getName", harvestableGetName},
                             {"getMaterial", harvestableGetMaterial},
                             {"getAmount", harvestableGetAmount},
                             {"destroy", harvestableDestroy},
                             {nullptr, nullptr}};

}  // namespace

// The id isn't looked up here; a handle to a missing harvestable fails later, when a method calls
// liveHarvestable.
void luaPushHarvestable(lua_State* L, std::int32_t id) { luaPushHandle(L, kHarvestable, id); }

bool registerHarvestableType(LuaVM& vm)
{
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    return true;
}
