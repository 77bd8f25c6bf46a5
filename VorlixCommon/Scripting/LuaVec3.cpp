// vd.vec3 and the Vec3 value.
#include <cmath>
#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

void printVec3(const void* data, std::ostream& out)
{
    const auto* v = static_cast<const LuaVec3*>(data);
    out << "{<Vec3>, x = " << v->x << ", y = " << v->y << ", z = " << v->z << "}";
}

// The order and width of these three writes form the layout that deserializeVec3 reads back, so
// the two functions must change together.
void serializeVec3(const void* data, BitStream& stream)
{
    const auto* v = static_cast<const LuaVec3*>(data);
    stream.write(v->x);
    stream.write(v->y);
    stream.write(v->z);
}

bool deserializeVec3(lua_State* L, BitStream& stream)
{
    LuaVec3 v{};
    // Three 32-bit floats need 96 bits. Testing the total first refuses a short stream before any
    // component is consumed, and a false return leaves nothing pushed on the Lua stack.
    if (stream.getNumberOfUnreadBits() < 96 || !stream.read(v.x) || !stream.read(v.y) || !stream.read(v.z))
        return false;
    pushVec3(L, v);
    return true;
}

const LuaUserdataDescriptor kVec3Descriptor{"Vec3", LuaTypeId::Vec3, printVec3, serializeVec3, deserializeVec3};

int vecNew(lua_State* L)
{
    luaCheckArgCount(L, 3);
    // Elements of a braced list are evaluated left to right, so the arguments are converted in the
    // order x, y, z.
    pushVec3(L, {luaToFiniteNumber(L, 1), luaToFiniteNumber(L, 2), luaToFiniteNumber(L, 3)});
    return 1;
}

// The member pointer is a template argument, so each instance is an ordinary Lua C function for
// one component and can sit directly in the property and function tables below.
template <float LuaVec3::*Member>
int vecGet(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, checkVec3(L, 1)->*Member);
    return 1;
}

template <float LuaVec3::*Member>
int vecSet(lua_State* L)
{
    luaCheckArgCount(L, 2);
    LuaVec3* v = checkVec3(L, 1);
    // This writes into the userdata itself, so every Lua variable that refers to the same Vec3
    // sees the new component. The arithmetic functions push a new value instead and leave their
    // operands alone.
    v->*Member = luaToFiniteNumber(L, 2);
    return 0;
}

float dot(const LuaVec3& a, const LuaVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The operand order decides the sign: cross of (1,0,0) and (0,1,0) is (0,0,1), and swapping them
// gives (0,0,-1).
LuaVec3 cross(const LuaVec3& a, const LuaVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

int vecNormalize(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const LuaVec3 v = *checkVec3(L, 1);
    // The dot product of a vector with itself is its squared length, so one division gives the
    // factor for all three components: (3,4,0) has 25, a length of 5 and a factor of 0.2, which
    // gives (0.6,0.8,0).
    const float inverse = 1.0f / std::sqrt(dot(v, v));
    pushVec3(L, {v.x * inverse, v.y * inverse, v.z * inverse});
    return 1;
}

int vecDot(lua_State* L)
{
    luaCheckArgCount(L, 2);
    lua_pushnumber(L, dot(*checkVec3(L, 1), *checkVec3(L, 2)));
    return 1;
}

int vecCross(lua_State* L)
{
    luaCheckArgCount(L, 2);
    pushVec3(L, cross(*checkVec3(L, 1), *checkVec3(L, 2)));
    return 1;
}

int vecLength(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const LuaVec3 v = *checkVec3(L, 1);
    lua_pushnumber(L, std::sqrt(dot(v, v)));
    return 1;
}

// Leaves out the square root, which is enough for comparing distances: (3,4,0) gives 25 here and 5
// from vecLength.
int vecLength2(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const LuaVec3 v = *checkVec3(L, 1);
    lua_pushnumber(L, dot(v, v));
    return 1;
}

int vecLerp(lua_State* L)
{
    luaCheckArgCount(L, 3);
    const LuaVec3 a = *checkVec3(L, 1), b = *checkVec3(L, 2);
    const float t = luaToFiniteNumber(L, 3);
    // The weights are not clamped. Between 0 and 8, t = 0.25 gives 2 and t = 2 runs on to 16. This
    // form returns exactly b at t = 1.
    pushVec3(L, {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z});
    return 1;
}

int vecRotateX(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const LuaVec3 v = *checkVec3(L, 1);
    const float angle = luaToFiniteNumber(L, 2), c = std::cos(angle), s = std::sin(angle);
    // The angle is in radians, as std::cos and std::sin take it. A quarter turn carries +y to +z.
    pushVec3(L, {v.x, v.y * c - v.z * s, v.y * s + v.z * c});
    return 1;
}

int vecRotateY(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const LuaVec3 v = *checkVec3(L, 1);
    const float angle = luaToFiniteNumber(L, 2), c = std::cos(angle), s = std::sin(angle);
    // The sine signs are the other way round from the X and Z versions, which keeps the same
    // handedness: a quarter turn carries +z to +x, and +x to -z.
    pushVec3(L, {v.x * c + v.z * s, v.y, v.z * c - v.x * s});
    return 1;
}

int vecRotateZ(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const LuaVec3 v = *checkVec3(L, 1);
    const float angle = luaToFiniteNumber(L, 2), c = std::cos(angle), s = std::sin(angle);
    // A quarter turn carries +x to +y, and z passes through unchanged.
    pushVec3(L, {v.x * c - v.y * s, v.x * s + v.y * c, v.z});
    return 1;
}

int vecRotate(lua_State* L)
{
    luaCheckArgCount(L, 3);
    const LuaVec3 v = *checkVec3(L, 1);
    const float angle = luaToFiniteNumber(L, 2);
    pushVec3(L, rotateVector(v, angle, *checkVec3(L, 3)));
    return 1;
}

// Pushes the quaternion that turns the direction of a onto the direction of b. The lengths need
// not be 1, because m, the product of both lengths, scales every term alike.
int vecGetRotation(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const LuaVec3 a = *checkVec3(L, 1), b = *checkVec3(L, 2);
    const float d = dot(a, b);
    const float m = std::sqrt(dot(a, a) * dot(b, b));
    // Exactly opposite vectors have a zero cross product and m + d is zero as well, so the general
    // formula below has nothing to normalise. This branch builds a half turn, with w = 0, about an
    // axis perpendicular to a.
    if (d / m == -1.0f) {
        const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
        LuaVec3 axis{0, 0, 1};
        // Picks a coordinate axis along which a has its smallest component, so that it is not
        // parallel to a and the cross product has a usable length. For a = (1,0,0) neither test
        // holds, the z axis stays, and n is (0,-1,0).
        if (ay > ax && az > ax) axis = {1, 0, 0};
        else if (ay <= ax && az > ay) axis = {0, 1, 0};
        LuaVec3 n = cross(a, axis);
        const float inverse = 1.0f / std::sqrt(dot(n, n));
        pushQuat(L, {n.x * inverse, n.y * inverse, n.z * inverse, 0.0f});
        return 1;
    }
    const LuaVec3 c = cross(a, b);
    // The cross product has length m·sin and w is m·(1 + cos), whose ratio is the tangent of half
    // the angle, so normalising gives the quaternion without trigonometric calls. From (1,0,0) to
    // (0,1,0): c = (0,0,1), w = 1, result about (0, 0, 0.707, 0.707).
    const float w = m + d;
    const float inverse = 1.0f / std::sqrt(dot(c, c) + w * w);
    pushQuat(L, {c.x * inverse, c.y * inverse, c.z * inverse, w * inverse});
    return 1;
}

// Each row gives a component its getter and setter, so v.x can be read and assigned from Lua. The
// null row ends the table.
const LuaProperty kVec3Properties[] = {{"x", vecGet<&LuaVec3::x>, vecSet<&LuaVec3::x>},
                                       {"y", vecGet<&LuaVec3::y>, vecSet<&LuaVec3::y>},
                                       {"z", vecGet<&LuaVec3::z>, vecSet<&LuaVec3::z>},
                                       {nullptr, nullptr, nullptr}};

int vecIndex(lua_State* L) { return luaPropertyIndex(L, kVec3Properties); }
int vecNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kVec3Properties); }

// Lua passes a unary metamethod its operand twice, so the argument count is not checked here.
int vecUnm(lua_State* L)
{
    const LuaVec3 v = *checkVec3(L, 1);
    pushVec3(L, {-v.x, -v.y, -v.z});
    return 1;
}

int vecAdd(lua_State* L)
{
    const LuaVec3 a = *checkVec3(L, 1), b = *checkVec3(L, 2);
    pushVec3(L, {a.x + b.x, a.y + b.y, a.z + b.z});
    return 1;
}

int vecSub(lua_State* L)
{
    const LuaVec3 a = *checkVec3(L, 1), b = *checkVec3(L, 2);
    pushVec3(L, {a.x - b.x, a.y - b.y, a.z - b.z});
    return 1;
}

int vecMul(lua_State* L)
{
    const LuaVec3 a = *checkVec3(L, 1);
    // lua_isnumber also accepts strings that convert to a number, so those scale the vector too;
    // anything else must be a Vec3 and multiplies component by component. The left operand must be
    // the vector: 2 * v reaches this function with 2 as argument 1 and raises an error.
    if (lua_isnumber(L, 2)) {
        const float s = luaToFiniteNumber(L, 2);
        pushVec3(L, {a.x * s, a.y * s, a.z * s});
    } else {
        const LuaVec3 b = *checkVec3(L, 2);
        pushVec3(L, {a.x * b.x, a.y * b.y, a.z * b.z});
    }
    return 1;
}

int vecDiv(lua_State* L)
{
    const LuaVec3 a = *checkVec3(L, 1);
    if (lua_isnumber(L, 2)) {
        // Dividing by a number multiplies by its reciprocal, so (2,4,6) / 2 uses 0.5 and gives
        // (1,2,3). The Vec3 case divides each component by its counterpart.
        const float inverse = 1.0f / luaToFiniteNumber(L, 2);
        pushVec3(L, {a.x * inverse, a.y * inverse, a.z * inverse});
    } else {
        const LuaVec3 b = *checkVec3(L, 2);
        pushVec3(L, {a.x / b.x, a.y / b.y, a.z / b.z});
    }
    return 1;
}

int vecLt(lua_State* L)
{
    const LuaVec3 a = *checkVec3(L, 1), b = *checkVec3(L, 2);
    bool less;
    // Orders lexicographically, not by length: (1,9,9) is less than (2,0,0) because x decides
    // first, and z counts only when x and y are equal.
    if (a.x != b.x) less = a.x < b.x;
    else if (a.y != b.y) less = a.y < b.y;
    else less = a.z < b.z;
    lua_pushboolean(L, less ? 1 : 0);
    return 1;
}

int vecEq(lua_State* L)
{
    const LuaVec3 a = *checkVec3(L, 1), b = *checkVec3(L, 2);
    // Compares exactly, without a tolerance, so results that differ only by rounding are unequal.
    lua_pushboolean(L, a.x == b.x && a.y == b.y && a.z == b.z ? 1 : 0);
    return 1;
}

const luaL_Reg kVec3Functions[] = {
    {"new", vecNew}, {"getX", vecGet<&LuaVec3::x>}, {"setX", vecSet<&LuaVec3::x>}, {"getY", vecGet<&LuaVec3::y>},
    {"setY", vecSet<&LuaVec3::y>}, {"getZ", vecGet<&LuaVec3::z>}, {"setZ", vecSet<&LuaVec3::z>},
    {"normalize", vecNormalize}, {"dot", vecDot}, {"cross", vecCross}, {"length", vecLength},
    {"length2", vecLength2}, {"lerp", vecLerp}, {"rotateX", vecRotateX}, {"rotateY", vecRotateY},
    {"rotateZ", vecRotateZ}, {"rotate", vecRotate}, {"getRotation", vecGetRotation}, {nullptr, nullptr}};

// Functions callable as v:name(). The constructor, the component accessors, lerp and getRotation
// are reachable only through vd.vec3.
const luaL_Reg kVec3Methods[] = {{"normalize", vecNormalize}, {"dot", vecDot}, {"cross", vecCross},
                                 {"length", vecLength}, {"length2", vecLength2}, {"rotateX", vecRotateX},
                                 {"rotateY", vecRotateY}, {"rotateZ", vecRotateZ}, {"rotate", vecRotate},
                                 {nullptr, nullptr}};

const luaL_Reg kVec3Metamethods[] = {{"__newindex", vecNewIndex}, {"__index", vecIndex}, {"__unm", vecUnm},
                                     {"__add", vecAdd}, {"__sub", vecSub}, {"__div", vecDiv},
                                     {"__mul", vecMul}, {"__lt", vecLt}, {"__eq", vecEq}, {nullptr, nullptr}};

}  // namespace

LuaVec3* pushVec3(lua_State* L, const LuaVec3& value)
{
    return pushLuaValue(L, LuaUserdataName::Vec3, value);
}

LuaVec3* checkVec3(lua_State* L, int index)
{
    // Raises a Lua error when the value is not a Vec3 userdata, so callers dereference the result
    // without a null test.
    return static_cast<LuaVec3*>(luaL_checkudata(L, index, LuaUserdataName::Vec3));
}

bool registerVec3Table(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    vm.registerUserdataType(kVec3Descriptor, kVec3Metamethods, kVec3Methods);
    luaL_register(L, "vd.vec3", kVec3Functions);
    // luaL_register leaves the library table on the stack, and this pop restores the depth found
    // on entry.
    lua_pop(L, 1);
    return true;
}
