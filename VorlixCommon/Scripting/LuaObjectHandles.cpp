// Conventions every object handle shares, the Player value, and the registration lists of the
// object and storage tables.
#include <cstring>
#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

LuaJointLinks* g_pLuaJointLinks = nullptr;

void luaPushHandle(lua_State* L, const char* typeName, std::int32_t id)
{
    pushLuaValue<std::int32_t>(L, typeName, id);
}

std::int32_t luaHandleId(lua_State* L, int index, const char* typeName)
{
    return *static_cast<std::int32_t*>(luaL_checkudata(L, index, typeName));
}

void luaPushPackedColor(lua_State* L, std::uint32_t color)
{
    pushColor(L, {float(color & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                  float((color >> 16) & 0xFF) / 255.0f, float((color >> 24) & 0xFF) / 255.0f});
}

void luaPrintHandle(const char* typeName, const void* data, std::ostream& out)
{
    std::int32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    out << "{<" << typeName << ">, id = " << id << "}";
}

void luaSerializeHandle(const void* data, BitStream& stream)
{
    std::int32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    stream.write(id);
}

bool luaDeserializeHandle(lua_State* L, BitStream& stream, const char* typeName)
{
    std::int32_t id = 0;
    if (!stream.read(id))
        return false;
    luaPushHandle(L, typeName, id);
    return true;
}

int luaHandleEq(lua_State* L, const char* typeName)
{
    luaCheckArgCount(L, 2);
    const std::int32_t a = luaHandleId(L, 1, typeName);
    const std::int32_t b = luaHandleId(L, 2, typeName);
    lua_pushboolean(L, a == b ? 1 : 0);
    return 1;
}

void luaRegisterFunctionTable(LuaVM& vm, const char* name, const luaL_Reg* functions)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    lua_getglobal(L, "vd");
    lua_newtable(L);
    if (functions)
        luaL_register(L, nullptr, functions);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// --- Player --------------------------------------------------------------------------------------------
// Only the id is known here; the player's name and character come with the player registry.

namespace {

constexpr const char* kPlayer = "Player";

int playerGetId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, double(std::uint32_t(luaHandleId(L, 1, kPlayer))));
    return 1;
}

const LuaProperty kPlayerProperties[] = {{"id", playerGetId, nullptr}, {nullptr, nullptr, nullptr}};

int playerIndex(lua_State* L) { return luaPropertyIndex(L, kPlayerProperties); }
int playerNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kPlayerProperties); }
int playerEq(lua_State* L) { return luaHandleEq(L, kPlayer); }
int playerToString(lua_State* L)
{
    std::ostringstream text;
    text << "{<Player>, id = " << std::uint32_t(luaHandleId(L, 1, kPlayer)) << "}";
    lua_pushstring(L, text.str().c_str());
    return 1;
}

void playerPrint(const void* data, std::ostream& out)
{
    std::uint32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    out << "{<Player>, id = " << id << "}";
}
bool playerDeserialize(lua_State* L, BitStream& stream) { return luaDeserializeHandle(L, stream, kPlayer); }

const LuaUserdataDescriptor kPlayerDescriptor = {kPlayer, LuaTypeId::Player, playerPrint, luaSerializeHandle,
                                                 playerDeserialize};
const luaL_Reg kPlayerMeta[] = {{"__newindex", playerNewIndex}, {"__index", playerIndex}, {"__eq", playerEq},
                                {"__tostring", playerToString}, {nullptr, nullptr}};
const luaL_Reg kPlayerMethods[] = {{"getId", playerGetId}, {nullptr, nullptr}};

}  // namespace

void luaPushPlayer(lua_State* L, std::uint32_t id)
{
    luaPushHandle(L, kPlayer, std::int32_t(id));
}

bool registerPlayerTable(LuaVM& vm)
{
    vm.registerUserdataType(kPlayerDescriptor, kPlayerMeta, kPlayerMethods);
    luaRegisterFunctionTable(vm, "player", kPlayerMethods);
    return true;
}

// --- Lists -----------------------------------------------------------------------------------------------

const LuaRegistration g_objectLuaRegistrations[] = {
    {"vd.physics", registerPhysicsTable},
    {"vd.dataManager", registerDataManagerTable},
    {"vd.shape", registerShapeTable},
    {"vd.body", registerBodyTable},
    {"vd.interactable", registerInteractableTable},
    {"vd.joint", registerJointTable},
    {"vd.player", registerPlayerTable},
    {"vd.raycastResult", registerRaycastResultTable},
    {"vd.network", registerNetworkTable},
    {"vd.areaTrigger", registerAreaTriggerTable},
    {"vd.triggerResult", registerTriggerResultTable},
    {"Storage", registerStorageType},
    {nullptr, nullptr}};

const LuaRegistration g_storageLuaRegistrations[] = {{"vd.storage", registerStorageTable}, {nullptr, nullptr}};
