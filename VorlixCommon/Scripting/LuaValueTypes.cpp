/*
 * Looks up script property reads and writes on the value userdata in null-terminated tables of
 * getters and setters, and holds the vector rotation and the identifier read. Reads that match no
 * property go on to the type's metatable, while writes that match no setter raise a Lua error.
 */
#include "VorlixCommon/Scripting/LuaValueTypes.h"

#include <cmath>
#include <cstring>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"

int luaPropertyIndex(lua_State* L, const LuaProperty* properties)
{
    luaCheckArgCount(L, 2);
    const char* key = luaL_checkstring(L, 2);
    for (const LuaProperty* property = properties; property && property->name; ++property) {
        if (std::strcmp(property->name, key) == 0) {
            // With the key removed the getter finds the value alone, at index 1.
            lua_remove(L, 2);
            return property->getter(L);
        }
    }
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, key);
    return 1;
}

int luaPropertyNewIndex(lua_State* L, const LuaProperty* properties)
{
    luaCheckArgCount(L, 3);
    const char* key = luaL_checkstring(L, 2);
    for (const LuaProperty* property = properties; property && property->name; ++property) {
        if (std::strcmp(property->name, key) == 0 && property->setter) {
            // The new value moves from index 3 to 2, where the setter finds it.
            lua_remove(L, 2);
            return property->setter(L);
        }
    }
    // Writing an unknown key would store it in the type's metatable, shared by every value of
    // the type in every content; it is refused like a read-only property.
    return luaL_error(L, "Cannot modify member '%s' in userdata", key);
}

// Multiplies v by the axis-angle rotation matrix. The axis may have any length but zero, which it
// is divided by. Turning (1, 0, 0) by pi/2 about (0, 0, 1) gives c = 0, s = 1, t = 1 and so about
// (0, 1, 0).
LuaVec3 rotateVector(const LuaVec3& v, float angle, const LuaVec3& axis)
{
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float x = axis.x / length, y = axis.y / length, z = axis.z / length;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    return {(t * x * x + c) * v.x + (t * x * y - s * z) * v.y + (t * x * z + s * y) * v.z,
            (t * x * y + s * z) * v.x + (t * y * y + c) * v.y + (t * y * z - s * x) * v.z,
            (t * x * z - s * y) * v.x + (t * y * z + s * x) * v.y + (t * z * z + c) * v.z};
}

bool readScriptUuid(BitStream& stream, Uuid& out)
{
    return stream.read(out);
}
