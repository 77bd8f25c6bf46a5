// vd.quat and the Quat value.
#include <cstring>
#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

// The output is for people only. The stream's current precision applies to the four numbers, so
// the text need not give back the exact value, unlike the raw floats serializeQuat writes.
void printQuat(const void* data, std::ostream& out)
{
    const auto* q = static_cast<const LuaQuat*>(data);
    out << "{<Quat>, x = " << q->x << ", y = " << q->y << ", z = " << q->z << ", w = " << q->w << "}";
}

// Writes the four floats in the order x, y, z, w. The order and width are a contract with
// deserializeQuat; change both together or stored and sent values come back with their members
// swapped.
void serializeQuat(const void* data, BitStream& stream)
{
    const auto* q = static_cast<const LuaQuat*>(data);
    stream.write(q->x);
    stream.write(q->y);
    stream.write(q->z);
    stream.write(q->w);
}

bool deserializeQuat(lua_State* L, BitStream& stream)
{
    LuaQuat q{};
    // 128 bits are four 32-bit floats. A short stream is turned down before anything is read, and
    // a failure returns with nothing pushed on the Lua stack.
    if (stream.getNumberOfUnreadBits() < 128 || !stream.read(q.x) || !stream.read(q.y) || !stream.read(q.z) ||
        !stream.read(q.w))
        return false;
    pushQuat(L, q);
    return true;
}

const LuaUserdataDescriptor kQuatDescriptor{"Quat", LuaTypeId::Quat, printQuat, serializeQuat, deserializeQuat};

int quatNew(lua_State* L)
{
    luaCheckArgCount(L, 4);
    pushQuat(L, {luaToFiniteNumber(L, 1), luaToFiniteNumber(L, 2), luaToFiniteNumber(L, 3), luaToFiniteNumber(L, 4)});
    return 1;
}

// One instance per member serves twice: as the getter in kQuatProperties, for q.x, and as a plain
// function in kQuatFunctions, for vd.quat.getX(q).
template <float LuaQuat::*Member>
int quatGet(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, checkQuat(L, 1)->*Member);
    return 1;
}

template <float LuaQuat::*Member>
int quatSet(lua_State* L)
{
    luaCheckArgCount(L, 2);
    // The pointer leads into the userdata itself, so the write changes the script's value in place
    // and shows through every variable that refers to the same Quat.
    LuaQuat* q = checkQuat(L, 1);
    q->*Member = luaToFiniteNumber(L, 2);
    return 0;
}

const LuaProperty kQuatProperties[] = {{"x", quatGet<&LuaQuat::x>, quatSet<&LuaQuat::x>},
                                       {"y", quatGet<&LuaQuat::y>, quatSet<&LuaQuat::y>},
                                       {"z", quatGet<&LuaQuat::z>, quatSet<&LuaQuat::z>},
                                       {"w", quatGet<&LuaQuat::w>, quatSet<&LuaQuat::w>},
                                       {nullptr, nullptr, nullptr}};

int quatIndex(lua_State* L) { return luaPropertyIndex(L, kQuatProperties); }
int quatNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kQuatProperties); }

// Rotates v by the matrix form of q. Dividing by the squared length in s makes the scale of q
// irrelevant, so q need not be normalised. For q = (0, 0, 2, 2), s is 2 / 8 = 0.25, which gives
// m00 = 0, m10 = 1 and m20 = 0: (1, 0, 0) turns to (0, 1, 0), as with the unit quaternion.
LuaVec3 rotateByQuat(const LuaQuat& q, const LuaVec3& v)
{
    const float s = 2.0f / (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const float m00 = 1 - s * (q.y * q.y + q.z * q.z), m01 = s * (q.x * q.y - q.w * q.z), m02 = s * (q.x * q.z + q.w * q.y);
    const float m10 = s * (q.x * q.y + q.w * q.z), m11 = 1 - s * (q.x * q.x + q.z * q.z), m12 = s * (q.y * q.z - q.w * q.x);
    const float m20 = s * (q.x * q.z - q.w * q.y), m21 = s * (q.y * q.z + q.w * q.x), m22 = 1 - s * (q.x * q.x + q.y * q.y);
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
}

// Handles Quat * Vec3 as a rotation and Quat * Quat as a product. The left operand must be the
// Quat: Lua also calls this for 2 * q, where the check of argument 1 raises an error.
int quatMul(lua_State* L)
{
    const LuaQuat q = *checkQuat(L, 1);
    // The type is tested by name first because checkQuat raises on a mismatch and could not be
    // used to try one type after the other.
    if (lua_type(L, 2) == LUA_TUSERDATA && std::strcmp(luaTypeName(L, 2), LuaUserdataName::Vec3) == 0) {
        pushVec3(L, rotateByQuat(q, *checkVec3(L, 2)));
        return 1;
    }
    const LuaQuat r = *checkQuat(L, 2);
    // Hamilton product: the result turns by r first and then by q, so operand order matters. Two
    // quarter turns about z, each (0, 0, 0.707, 0.707), give z = 0.5 + 0.5 = 1 and w = 0.5 - 0.5 =
    // 0, a half turn.
    pushQuat(L, {q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y, q.w * r.y + q.y * r.w + q.z * r.x - q.x * r.z,
                 q.w * r.z + q.z * r.w + q.x * r.y - q.y * r.x, q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z});
    return 1;
}

// Compares the members exactly, with no tolerance. q and its negation are unequal here although
// they describe the same rotation.
int quatEq(lua_State* L)
{
    const LuaQuat a = *checkQuat(L, 1), b = *checkQuat(L, 2);
    lua_pushboolean(L, a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w ? 1 : 0);
    return 1;
}

const luaL_Reg kQuatFunctions[] = {{"new", quatNew},
                                   {"getX", quatGet<&LuaQuat::x>}, {"setX", quatSet<&LuaQuat::x>},
                                   {"getY", quatGet<&LuaQuat::y>}, {"setY", quatSet<&LuaQuat::y>},
                                   {"getZ", quatGet<&LuaQuat::z>}, {"setZ", quatSet<&LuaQuat::z>},
                                   {"getW", quatGet<&LuaQuat::w>}, {"setW", quatSet<&LuaQuat::w>},
                                   {nullptr, nullptr}};

const luaL_Reg kQuatMetamethods[] = {{"__newindex", quatNewIndex}, {"__index", quatIndex}, {"__mul", quatMul},
                                     {"__eq", quatEq}, {nullptr, nullptr}};

}  // namespace

LuaQuat* pushQuat(lua_State* L, const LuaQuat& value)
{
    return pushLuaValue(L, LuaUserdataName::Quat, value);
}

// Raises a Lua error instead of returning null, which is why callers dereference the result
// directly.
LuaQuat* checkQuat(lua_State* L, int index)
{
    return static_cast<LuaQuat*>(luaL_checkudata(L, index, LuaUserdataName::Quat));
}

bool registerQuatTable(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    vm.registerUserdataType(kQuatDescriptor, kQuatMetamethods, nullptr);
    luaL_register(L, "vd.quat", kQuatFunctions);
    // luaL_register leaves the library table on the stack; it is popped to bring the stack back to
    // the height it had on entry.
    lua_pop(L, 1);
    return true;
}
