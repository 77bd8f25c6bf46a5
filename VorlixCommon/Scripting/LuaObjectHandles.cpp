// Conventions every object handle shares, the Player value, and the registration lists of the
// object and storage tables.
#include <cstring>
#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

// Implements handles as userdata that hold nothing but a 32-bit id, told apart by their type name.
// Pushing, reading, printing, comparing and serializing work on that id alone, so a handle neither
// owns nor points to an engine object. Further down are the helper that fills tables under vd and
// the lists of registration functions, each ended by a null pair.
LuaJointLinks* g_pLuaJointLinks = nullptr;

// Nothing is looked up here, so a handle can outlive what its id names.
void luaPushHandle(lua_State* L, const char* typeName, std::int32_t id)
{
    pushLuaValue<std::int32_t>(L, typeName, id);
}

// push has to leave exactly one value, which lua_setfield then takes off; if the reference gives
// no table, push is not called.
void luaSetInstanceField(lua_State* L, std::int32_t scriptRef, const char* field,
                         void (*push)(lua_State*, std::uint32_t), std::uint32_t id)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, scriptRef);
    if (lua_istable(L, -1)) {
        push(L, id);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

// Raises a Lua error for a value of another type, so callers get an id only from a matching
// handle.
std::int32_t luaHandleId(lua_State* L, int index, const char* typeName)
{
    return *static_cast<std::int32_t*>(luaL_checkudata(L, index, typeName));
}

// The lowest byte is the first component and the highest the last: 0xFF000080 gives about 0.502,
// 0, 0 and 1.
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

// Only the id is written. The reader has to know the type name already, which is why
// luaDeserializeHandle takes it as an argument.
void luaSerializeHandle(const void* data, BitStream& stream)
{
    std::int32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    stream.write(id);
}

// Pushes one value on true and nothing on false, so the caller has to test the result before using
// the stack.
bool luaDeserializeHandle(lua_State* L, BitStream& stream, const char* typeName)
{
    std::int32_t id = 0;
    if (!stream.read(id))
        return false;
    luaPushHandle(L, typeName, id);
    return true;
}

// Two separate userdata with the same id compare equal, but as table keys they stay distinct,
// because Lua looks keys up without __eq.
int luaHandleEq(lua_State* L, const char* typeName)
{
    luaCheckArgCount(L, 2);
    const std::int32_t a = luaHandleId(L, 1, typeName);
    const std::int32_t b = luaHandleId(L, 2, typeName);
    lua_pushboolean(L, a == b ? 1 : 0);
    return 1;
}

// The global vd has to be a table by now. A table already under this name is replaced, not added
// to.
void luaRegisterFunctionTable(LuaVM& vm, const char* name, const luaL_Reg* functions)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    lua_getglobal(L, "vd");
    lua_newtable(L);
    // luaL_register walks the list it is given, so a null list has to be skipped; the table then
    // stays empty.
    if (functions)
        luaL_register(L, nullptr, functions);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// --- Lists -----------------------------------------------------------------------------------------------

const LuaRegistration g_objectLuaRegistrations[] = {
    {"vd.physics", registerPhysicsTable},
    {"vd.dataManager", registerDataManagerTable},
    {"vd.raycastResult", registerRaycastResultTable},
    {"vd.shape", registerShapeTable},
    {"vd.body", registerBodyTable},
    {"vd.interactable", registerInteractableTable},
    {"vd.joint", registerJointTable},
    {"vd.network", registerNetworkTable},
    {"vd.projectile", registerProjectileTable},
    {"vd.character", registerCharacterTable},
    {"vd.player", registerPlayerTable},
    {"vd.areaTrigger", registerAreaTriggerTable},
    {"vd.triggerResult", registerTriggerResultTable},
    {"Harvestable", registerHarvestableType},
    {"Storage", registerStorageType},
    {nullptr, nullptr}};

const LuaRegistration g_storageLuaRegistrations[] = {{"vd.storage", registerStorageTable}, {nullptr, nullptr}};
