#pragma once
// What every table of the older API shares: the error form, the argument and type-id checks, the
// member view of a userdata, the sandbox, side, identity and server checks, and the userdata
// descriptors' text and bit-stream forms.
//
// Errors the wrappers raise themselves read "\n<File.cpp:line:signature> \n" and the message, so a
// script author sees which native function refused what. Every raise leaves the native function.
#include <lua.hpp>

#include <cstdint>
#include <iosfwd>

#include "VorlixCommon/Scripting/LuaVM.h"

struct LuaNetwork;

namespace LegacyTypeId {
inline constexpr std::uint32_t Character = 10021;
inline constexpr std::uint32_t Shape = 10022;
inline constexpr std::uint32_t Body = 10023;
inline constexpr std::uint32_t Controller = 10024;
inline constexpr std::uint32_t Container = 10025;
inline constexpr std::uint32_t Harvestable = 10026;
inline constexpr std::uint32_t Network = 10027;
inline constexpr std::uint32_t World = 10028;
}  // namespace LegacyTypeId

// {name, getter, setter (may be null)}, ended by {nullptr, nullptr, nullptr}.
struct LuaUserdataMemberReg {
    const char* name;
    lua_CFunction getter;
    lua_CFunction setter;
};

namespace legacy {

// The signature text and source position of the check that raises.
struct Site {
    const char* file;
    int line;
    const char* signature;
};
#define LEGACY_SITE(signature) (::legacy::Site{__FILE__, __LINE__, (signature)})

[[noreturn]] void raise(lua_State* L, const Site& site, const char* format, ...);
// "%s does not exist" with the type name, without the source form.
[[noreturn]] void raiseMissing(lua_State* L, const char* typeName);

void checkArgCount(lua_State* L, int expected, const Site& site);
void checkArgRange(lua_State* L, int least, int most, const Site& site);

// The userdata block of the value at the index, after its type id is checked.
void* getUserdata(lua_State* L, int index, std::uint32_t typeId, const Site& site);
// The id (first 32 bits) of a userdata whose type id is checked.
std::int32_t idOf(lua_State* L, int index, std::uint32_t typeId, const Site& site);

// A new userdata holding the 32-bit id, with the metatable of the type name.
void pushIdUserdata(lua_State* L, const char* typeName, std::int32_t id);
// Array of new userdata values of the type, at indices 1, 2, 3 ...
template <typename Ids>
void pushIdArray(lua_State* L, const char* typeName, const Ids& ids)
{
    lua_createtable(L, int(ids.size()), 0);
    int index = 1;
    for (std::int32_t id : ids) {
        pushIdUserdata(L, typeName, id);
        lua_rawseti(L, -2, index++);
    }
}

// The member view (__index and __newindex) over a type's member array.
int getUserdataValue(lua_State* L, const LuaUserdataMemberReg* members);
int setUserdataValue(lua_State* L, const LuaUserdataMemberReg* members);
// __eq over the first 32 bits of two values of the type.
int compareUserdataId(lua_State* L, std::uint32_t typeId);

// The sandbox check of the functions that change the session or talk to players.
void checkServerFunction(lua_State* L, const Site& site);
enum class Side { Client = 0, Server = 1 };
void checkSide(lua_State* L, Side side, const Site& site);
// The network value must be that of the instance whose callback runs.
void checkIdentity(lua_State* L, const LuaNetwork& network, const Site& site);
// "function is not available on '%s'" unless the machine is the server's.
void requireServerVm(lua_State* L);

// Text forms "{<Shape>, id = 7}" and the 32-bit id bit-stream form of the id types.
void printId(const char* typeName, const void* data, std::ostream& out);
void writeId(const void* data, BitStream& stream);
bool readId(lua_State* L, BitStream& stream, const char* typeName);

// Registers the userdata type and the dotted function table "vd.<name>".
void registerTable(LuaVM& vm, const LuaUserdataDescriptor* descriptor, const luaL_Reg* metamethods,
                   const luaL_Reg* methods, const char* dottedName, const luaL_Reg* functions);

}  // namespace legacy
