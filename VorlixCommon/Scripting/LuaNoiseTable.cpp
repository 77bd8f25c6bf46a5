// vd.noise: deterministic noise, random ranges and weapon spread.
#include <algorithm>
#include <cmath>
#include <random>

#include "VorlixCommon/Constants/StartupConstants.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaPlainTables.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/ScriptNoise.h"

namespace {

// Binds the noise functions to Lua and adds random draws built on two shared sources. vorlixRand
// feeds randomRange and the roll in gunSpread, while scriptRandomEngine feeds the normal
// distributions, so each draw moves the source on for later callers. Every binding checks its
// argument count before reading the values. The vector helpers serve gunSpread, which tilts a
// direction and then turns it about its original line.
constexpr float kPi = 3.14159265358979f;

// Keeps the low 32 bits instead of clamping, so 4294967295 becomes -1.
std::int32_t toInt32(lua_State* L, int index)
{
    return std::int32_t(std::uint32_t(std::int64_t(luaToInteger(L, index))));
}

int noiseSimplex1d(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, ScriptNoise::simplex1d(luaToFiniteNumber(L, 1)));
    return 1;
}

int noiseSimplex2d(lua_State* L)
{
    luaCheckArgCount(L, 2);
    lua_pushnumber(L, ScriptNoise::simplex2d(luaToFiniteNumber(L, 1), luaToFiniteNumber(L, 2)));
    return 1;
}

int noiseInt2d(lua_State* L)
{
    luaCheckArgCount(L, 3);
    lua_pushnumber(L, ScriptNoise::intNoise2d(toInt32(L, 1), toInt32(L, 2), toInt32(L, 3)));
    return 1;
}

int noiseFloat2d(lua_State* L)
{
    luaCheckArgCount(L, 3);
    lua_pushnumber(L, ScriptNoise::floatNoise2d(luaToFiniteNumber(L, 1), luaToFiniteNumber(L, 2), toInt32(L, 3)));
    return 1;
}

int noiseOctave2d(lua_State* L)
{
    luaCheckArgCount(L, 4);
    lua_pushnumber(L, ScriptNoise::octaveNoise2d(luaToFiniteNumber(L, 1), luaToFiniteNumber(L, 2), toInt32(L, 3),
                                                 toInt32(L, 4)));
    return 1;
}

int noiseRandomRange(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const float a = luaToFiniteNumber(L, 1), b = luaToFiniteNumber(L, 2);
    // A draw of 0 gives a and one of 32767 gives b, up to rounding: with a = 10 and b = 20, a draw
    // of 16384 gives about 15. b may be smaller than a, as the difference then just turns
    // negative.
    lua_pushnumber(L, (b - a) * (float(vorlixRand()) * 3.051851e-5f) + a);
    return 1;
}

int noiseNormal(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const double mean = luaToFiniteDouble(L, 1), deviation = luaToFiniteDouble(L, 2);
    // The distribution is undefined for a deviation of 0 or below: 0 means no spread at all.
    if (deviation < 0.0)
        return luaL_argerror(L, 2, "deviation of 0 or more expected");
    // Returns without drawing, so the engine's sequence does not move on.
    if (deviation == 0.0) {
        lua_pushnumber(L, mean);
        return 1;
    }
    // Made anew for each call, so no spare value the distribution may hold back carries over to a
    // call with another mean or deviation.
    std::normal_distribution<double> distribution(mean, deviation);
    lua_pushnumber(L, distribution(scriptRandomEngine));
    return 1;
}

// Turns v about k by angle in radians: the part along k stays, the part across it rotates. k has
// to be of unit length. Turning (1,0,0) about (0,0,1) by a quarter turn gives (0,1,0).
LuaVec3 rodrigues(const LuaVec3& v, const LuaVec3& k, float angle)
{
    const float kv = k.x * v.x + k.y * v.y + k.z * v.z;
    const float c = std::cos(angle), s = std::sin(angle);
    const LuaVec3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    return {k.x * kv + c * (v.x - k.x * kv) + s * kxv.x, k.y * kv + c * (v.y - k.y * kv) + s * kxv.y,
            k.z * kv + c * (v.z - k.z * kv) + s * kxv.z};
}

// Needs a vector of non-zero length, since the inverse is infinite otherwise.
LuaVec3 normalised(const LuaVec3& v)
{
    const float inverse = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}

// The spread is in degrees, and its sign does not matter because both uses take its absolute
// value. The result keeps the length of the direction given, since that vector itself is rotated
// and not its normalised copy.
int noiseGunSpread(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const LuaVec3 direction = *checkVec3(L, 1);
    const double spread = luaToFiniteDouble(L, 2);
    double draw = 0.0;
    if (spread != 0.0) {
        // A fifth of the spread is the standard deviation, and the clamp cuts the rare outliers: a
        // spread of 5 gives a deviation of 1 degree and never more than 5 either way.
        std::normal_distribution<double> distribution(0.0, std::fabs(0.2 * spread));
        draw = std::clamp(distribution(scriptRandomEngine), -std::fabs(spread), std::fabs(spread));
    }
    const float tilt = float(draw * double(kPi) / 180.0);
    // Half a turn is enough, because the tilt can be negative and so covers the other half.
    const float roll = float(vorlixRand()) * (kPi / float(kVorlixRandMax));
    const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    // Picks the axis along which the direction is smallest. A reference parallel to the direction
    // would give a zero cross product and no tilt axis; for (0,0,1) the choice is (0,1,0).
    LuaVec3 reference{0, 0, 1};
    if (ay > ax && az > ax) reference = {1, 0, 0};
    else if (ay <= ax && az > ay) reference = {0, 1, 0};
    const LuaVec3 n = normalised(direction);
    const LuaVec3 k = normalised({direction.y * reference.z - direction.z * reference.y,
                                  direction.z * reference.x - direction.x * reference.z,
                                  direction.x * reference.y - direction.y * reference.x});
    // The tilt has to come first: rolling the untilted direction about its own line would change
    // nothing.
    pushVec3(L, rodrigues(rodrigues(direction, k, tilt), n, roll));
    return 1;
}

const luaL_Reg kNoiseFunctions[] = {{"simplexNoise1d", noiseSimplex1d},
                                    {"simplexNoise2d", noiseSimplex2d},
                                    {"intNoise2d", noiseInt2d},
                                    {"floatNoise2d", noiseFloat2d},
                                    {"octaveNoise2d", noiseOctave2d},
                                    {"randomRange", noiseRandomRange},
                                    {"randomNormalDistribution", noiseNormal},
                                    {"gunSpread", noiseGunSpread},
                                    {nullptr, nullptr}};

}  // namespace

bool registerNoiseTable(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    // In Lua 5.1 the dotted name makes or reuses the nested table, and the call leaves it on the
    // stack, hence the pop.
    luaL_register(L, "vd.noise", kNoiseFunctions);
    lua_pop(L, 1);
    return true;
}
