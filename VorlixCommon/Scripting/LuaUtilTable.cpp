// vd.util: interpolation and an always-positive integer modulo.
#include <cstdint>

#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaPlainTables.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace {

// This form gives exactly a at t = 0 and b at t = 1. t is not clamped, so values outside 0 to 1
// extrapolate; lerp(10, 20, 0.25) is 12.5.
double lerp(double a, double b, double t) { return (1 - t) * a + t * b; }
// Blends the two lerps along the control points: 0, 1, 0 at t = 0.5 gives 0.5.
double bezier2(double p0, double p1, double p2, double t) { return (1 - t) * lerp(p0, p1, t) + t * lerp(p1, p2, t); }

double stepFactor(double edge0, double edge1, double x)
{
    // Edges 10 and 20 with x = 15 give 0.5. Equal edges divide by zero, which in doubles yields an
    // infinity that the clamps turn into 0 below the edge and 1 above it.
    double c = (x - edge0) / (edge1 - edge0);
    // With x on two equal edges c is NaN; the comparison is then false and picks 1.0.
    c = c < 1.0 ? c : 1.0;
    return c > 0.0 ? c : 0.0;
}

int utilClamp(lua_State* L)
{
    luaCheckArgCount(L, 3);
    const double value = luaToFiniteDouble(L, 1), low = luaToFiniteDouble(L, 2), high = luaToFiniteDouble(L, 3);
    // The lower bound is applied last and wins if the bounds are crossed: clamp(5, 10, 0) gives
    // 10.
    const double m = value <= high ? value : high;
    lua_pushnumber(L, low <= m ? m : low);
    return 1;
}

int utilLerp(lua_State* L)
{
    luaCheckArgCount(L, 3);
    lua_pushnumber(L, lerp(luaToFiniteDouble(L, 1), luaToFiniteDouble(L, 2), luaToFiniteDouble(L, 3)));
    return 1;
}

int utilBezier2(lua_State* L)
{
    luaCheckArgCount(L, 4);
    lua_pushnumber(L, bezier2(luaToFiniteDouble(L, 1), luaToFiniteDouble(L, 2), luaToFiniteDouble(L, 3),
                              luaToFiniteDouble(L, 4)));
    return 1;
}

int utilBezier3(lua_State* L)
{
    luaCheckArgCount(L, 5);
    const double p0 = luaToFiniteDouble(L, 1), p1 = luaToFiniteDouble(L, 2), p2 = luaToFiniteDouble(L, 3),
                 p3 = luaToFiniteDouble(L, 4), t = luaToFiniteDouble(L, 5);
    // Blends two quadratic curves that share p1 and p2.
    lua_pushnumber(L, (1 - t) * bezier2(p0, p1, p2, t) + t * bezier2(p1, p2, p3, t));
    return 1;
}

int utilPositiveModulo(lua_State* L)
{
    luaCheckArgCount(L, 2);
    // The C++ remainder takes the sign of a, hence the second step below: for -7 and 3, -1 becomes
    // 2.
    const std::int64_t a = luaToInteger(L, 1), b = luaToInteger(L, 2);
    // A zero divisor would trap the process; it is the script's error instead.
    if (b == 0)
        return luaL_argerror(L, 2, "non-zero divisor expected");
    // 64-bit arithmetic: INT_MIN % -1 cannot trap and gives 0.
    lua_pushnumber(L, double(((a % b) + b) % b));
    return 1;
}

int utilSmoothstep(lua_State* L)
{
    luaCheckArgCount(L, 3);
    const double c = stepFactor(luaToFiniteDouble(L, 1), luaToFiniteDouble(L, 2), luaToFiniteDouble(L, 3));
    // Flat at both ends; c = 0.25 gives 0.15625.
    lua_pushnumber(L, c * c * (3 - 2 * c));
    return 1;
}

int utilSmootherstep(lua_State* L)
{
    luaCheckArgCount(L, 3);
    const double c = stepFactor(luaToFiniteDouble(L, 1), luaToFiniteDouble(L, 2), luaToFiniteDouble(L, 3));
    // Also has zero curvature at both ends; c = 0.25 gives about 0.1035.
    lua_pushnumber(L, c * c * c * (c * (6 * c - 15) + 10));
    return 1;
}

const luaL_Reg kUtilFunctions[] = {{"clamp", utilClamp},
                                   {"lerp", utilLerp},
                                   {"bezier2", utilBezier2},
                                   {"bezier3", utilBezier3},
                                   {"positiveModulo", utilPositiveModulo},
                                   {"smoothstep", utilSmoothstep},
                                   {"smootherstep", utilSmootherstep},
                                   {nullptr, nullptr}};

}  // namespace

bool registerUtilTable(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    luaL_register(L, "vd.util", kUtilFunctions);
    // luaL_register leaves the table on the stack.
    lua_pop(L, 1);
    return true;
}
