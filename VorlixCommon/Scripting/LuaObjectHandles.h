#pragma once
// Shared pieces of the handle types' translation units.
#include <lua.hpp>

#include <cstdint>
#include <iosfwd>

class BitStream;
class LuaVM;

void luaPrintHandle(const char* typeName, const void* data, std::ostream& out);
void luaSerializeHandle(const void* data, BitStream& stream);
bool luaDeserializeHandle(lua_State* L, BitStream& stream, const char* typeName);
// __eq of a handle type: both arguments of the type, equal ids.
int luaHandleEq(lua_State* L, const char* typeName);
// Gives the script instance table the registry reference names, when it is a table, the field
// holding the value push makes of the id. The stack is left as it was.
void luaSetInstanceField(lua_State* L, std::int32_t scriptRef, const char* field,
                         void (*push)(lua_State*, std::uint32_t), std::uint32_t id);
// vd.<name> = a new table holding the functions.
void luaRegisterFunctionTable(LuaVM& vm, const char* name, const luaL_Reg* functions);

// Defines the descriptor functions and the three metamethods of a handle type over its property
// table kProperties, under the names <prefix>Print, <prefix>Deserialize, <prefix>Index,
// <prefix>NewIndex and <prefix>Eq.
#define LUA_HANDLE_TYPE_FUNCTIONS(prefix, typeName)                                                                 \
    void prefix##Print(const void* data, std::ostream& out) { luaPrintHandle(typeName, data, out); }              \
    bool prefix##Deserialize(lua_State* L, BitStream& stream) { return luaDeserializeHandle(L, stream, typeName); } \
    int prefix##Index(lua_State* L) { return luaPropertyIndex(L, kProperties); }                                   \
    int prefix##NewIndex(lua_State* L) { return luaPropertyNewIndex(L, kProperties); }                             \
    int prefix##Eq(lua_State* L) { return luaHandleEq(L, typeName); }
