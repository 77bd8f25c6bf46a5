// vd.uuid and the Uuid value.
#include <cstring>
#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

// The data must hold at least Uuid::kSize bytes; they are copied, so it needs no alignment.
Uuid uuidOf(const void* data)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    std::memcpy(bytes.data(), data, Uuid::kSize);
    return Uuid(bytes);
}

void printUuid(const void* data, std::ostream& out)
{
    out << "{<Uuid>, " << uuidOf(data).toString() << "}";
}

void serializeUuid(const void* data, BitStream& stream)
{
    stream.write(uuidOf(data));
}

bool deserializeUuid(lua_State* L, BitStream& stream)
{
    Uuid uuid;
    // On failure nothing is pushed; on success exactly one value is.
    if (!readScriptUuid(stream, uuid))
        return false;
    pushUuid(L, uuid);
    return true;
}

// The metatable is created under this name, while pushUuid and checkUuid look it up by
// LuaUserdataName::Uuid, so the two strings must be equal.
const LuaUserdataDescriptor kUuidDescriptor{"Uuid", LuaTypeId::Uuid, printUuid, serializeUuid, deserializeUuid};

int uuidNew(lua_State* L)
{
    luaCheckArgCountAtMost(L, 1);
    // Only a call without arguments makes a random value; an explicit nil counts as an argument
    // and is read as text.
    if (lua_gettop(L) == 0) {
        pushUuid(L, Uuid::generateRandom());
        return 1;
    }
    const std::string text = luaToString(L, 1);
    const std::optional<Uuid> uuid = uuidFromScriptText(text);
    if (!uuid)
        return luaL_error(L, "invalid uuid '%s'!", text.c_str());
    pushUuid(L, *uuid);
    return 1;
}

int uuidIndex(lua_State* L) { return luaPropertyIndex(L, nullptr); }
int uuidNewIndex(lua_State* L) { return luaPropertyNewIndex(L, nullptr); }

int uuidToString(lua_State* L)
{
    lua_pushstring(L, checkUuid(L, 1).toString().c_str());
    return 1;
}

int uuidEq(lua_State* L)
{
    // Lets two separate userdata with the same value compare equal. Table lookups ignore __eq, so
    // such userdata are still different keys.
    lua_pushboolean(L, checkUuid(L, 1) == checkUuid(L, 2) ? 1 : 0);
    return 1;
}

const luaL_Reg kUuidFunctions[] = {{"new", uuidNew}, {nullptr, nullptr}};
const luaL_Reg kUuidMetamethods[] = {{"__newindex", uuidNewIndex}, {"__index", uuidIndex},
                                     {"__tostring", uuidToString}, {"__eq", uuidEq}, {nullptr, nullptr}};

}  // namespace

void pushUuid(lua_State* L, const Uuid& value)
{
    // The userdata holds the bare bytes and owns nothing, so it needs no finalizer.
    auto* data = static_cast<std::uint8_t*>(lua_newuserdata(L, Uuid::kSize));
    std::memcpy(data, value.data(), Uuid::kSize);
    // The type must be registered first; otherwise this pushes nil and the value stays without a
    // metatable, which checkUuid refuses.
    luaL_getmetatable(L, LuaUserdataName::Uuid);
    lua_setmetatable(L, -2);
}

Uuid checkUuid(lua_State* L, int index)
{
    return uuidOf(luaL_checkudata(L, index, LuaUserdataName::Uuid));
}

bool registerUuidTable(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    // A Uuid has metamethods but no methods, hence the null list.
    vm.registerUserdataType(kUuidDescriptor, kUuidMetamethods, nullptr);
    luaL_register(L, "vd.uuid", kUuidFunctions);
    lua_pop(L, 1);
    return true;
}
