#pragma once
// The value userdata scripts use for positions, rotations, colours and identifiers, and the
// operations the rest of the game uses to push and read them.
#include <lua.hpp>

#include <cstring>
#include <iterator>

#include "VorlixCommon/Framework/Uuid.h"

class LuaVM;
class BitStream;

struct LuaVec3 {
    float x, y, z;
};
struct LuaQuat {
    float x, y, z, w;
};
struct LuaColor {
    float r, g, b, a;
};

namespace LuaTypeId {
inline constexpr std::uint32_t Uuid = 10001;
inline constexpr std::uint32_t Vec3 = 10003;
inline constexpr std::uint32_t Quat = 10004;
inline constexpr std::uint32_t Color = 10005;
}  // namespace LuaTypeId

// A new userdata holding a copy of the record, with the type's metatable.
template <typename T>
T* pushLuaValue(lua_State* L, const char* typeName, const T& value)
{
    auto* data = static_cast<T*>(lua_newuserdata(L, sizeof(T)));
    std::memcpy(static_cast<void*>(data), &value, sizeof(T));
    luaL_getmetatable(L, typeName);
    lua_setmetatable(L, -2);
    return data;
}

// A new array of tables, one a record, in the records' order: pushFields(record) sets the fields
// of the record's table, which is on top of the stack, and leaves the stack as it found it.
template <typename Records, typename PushFields>
void pushRecordArray(lua_State* L, const Records& records, int fieldCount, PushFields pushFields)
{
    lua_createtable(L, int(std::size(records)), 0);
    int slot = 1;
    for (const auto& record : records) {
        lua_createtable(L, 0, fieldCount);
        pushFields(record);
        lua_rawseti(L, -2, slot++);
    }
}

LuaVec3* pushVec3(lua_State* L, const LuaVec3& value);
LuaQuat* pushQuat(lua_State* L, const LuaQuat& value);
LuaColor* pushColor(lua_State* L, const LuaColor& value);
void pushUuid(lua_State* L, const Uuid& value);

LuaVec3* checkVec3(lua_State* L, int index);
LuaQuat* checkQuat(lua_State* L, int index);
LuaColor* checkColor(lua_State* L, int index);
Uuid checkUuid(lua_State* L, int index);

// The rotation of `rotate`: v turned by angle (radians, right-handed) about the normalised axis.
LuaVec3 rotateVector(const LuaVec3& v, float angle, const LuaVec3& axis);
// The Uuid as the script value form writes it: one 128-bit block, bytes reversed.
bool readScriptUuid(BitStream& stream, Uuid& out);

// Property dispatch shared by the value types: {name, getter, setter}, null-terminated.
struct LuaProperty {
    const char* name;
    lua_CFunction getter;
    lua_CFunction setter;
};
int luaPropertyIndex(lua_State* L, const LuaProperty* properties);
int luaPropertyNewIndex(lua_State* L, const LuaProperty* properties);

bool registerVec3Table(LuaVM& vm);
bool registerQuatTable(LuaVM& vm);
bool registerColorTable(LuaVM& vm);
bool registerUuidTable(LuaVM& vm);
