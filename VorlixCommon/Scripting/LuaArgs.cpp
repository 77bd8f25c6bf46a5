/*
 * Reads script arguments strictly and turns a mismatch into a Lua error that names the expected
 * and the actual type. The readers pass type failures to luaArgTypeError, which asks luaTypeName,
 * and through it luaTypeId, about userdata. The side guards read the VM's current call context
 * instead, and serverOnly and clientOnly first run sandboxPresent so that a VM is certain to
 * exist.
 */
#include "VorlixCommon/Scripting/LuaArgs.h"

#include <cmath>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaVM.h"

std::int64_t luaTypeId(lua_State* L, int index)
{
    // lua_getmetatable pushes nothing when there is no metatable, so this exit has nothing to pop;
    // the other path pops both the metatable and the field.
    if (!lua_getmetatable(L, index))
        return -1;
    lua_getfield(L, -1, "__typeid");
    const std::int64_t id = lua_type(L, -1) == LUA_TNUMBER ? std::int64_t(lua_tonumber(L, -1)) : -1;
    lua_pop(L, 2);
    return id;
}

// An id without a case, including -1 for no id, reads as "userdata", so an error message still has
// a name to show.
const char* luaTypeName(lua_State* L, int index)
{
    switch (luaTypeId(L, index)) {
    case 10001: return "Uuid";
    case 10003: return "Vec3";
    case 10004: return "Quat";
    case 10005: return "Color";
    case 10006: return "RaycastResult";
    case 10021: return "Shape";
    case 10022: return "Body";
    case 10023: return "Interactable";
    case 10025: return "Harvestable";
    case 10026: return "Network";
    case 10029: return "Storage";
    case 10030: return "Player";
    case 10031: return "Character";
    case 10032: return "Joint";
    default: return "userdata";
    }
}

int luaArgTypeError(lua_State* L, int index, const char* expected)
{
    const char* actual = lua_type(L, index) == LUA_TUSERDATA ? luaTypeName(L, index) : luaL_typename(L, index);
    const char* message = lua_pushfstring(L, "%s expected, got %s", expected, actual);
    return luaL_argerror(L, index, message);
}

std::int64_t luaToInteger(lua_State* L, int index)
{
    // A numeric string such as "5" is refused, although Lua itself would convert it. A fraction is
    // not refused.
    if (lua_type(L, index) != LUA_TNUMBER)
        luaArgTypeError(L, index, "integer");
    return std::int64_t(lua_tointeger(L, index));
}

double luaToFiniteDouble(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        luaArgTypeError(L, index, "number");
    const double value = lua_tonumber(L, index);
    if (!std::isfinite(value)) {
        // lua_tostring changes a number into a string in place, so it works on a copy and leaves
        // the argument as it was.
        lua_pushvalue(L, index);
        luaL_argerror(L, index, lua_pushfstring(L, "finite number expected, got %s", lua_tostring(L, -1)));
    }
    return value;
}

float luaToFiniteNumber(lua_State* L, int index)
{
    // A number beyond the float range is refused although it is a finite double: the value is
    // kept as a float from here on.
    if (lua_type(L, index) != LUA_TNUMBER)
        luaArgTypeError(L, index, "number");
    // 1e39 fits a double but becomes infinity here, so the test has to follow the narrowing.
    const float value = float(lua_tonumber(L, index));
    if (!std::isfinite(value)) {
        lua_pushvalue(L, index);
        luaL_argerror(L, index, lua_pushfstring(L, "finite number expected, got %s", lua_tostring(L, -1)));
    }
    return value;
}

bool luaToBoolean(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TBOOLEAN)
        return lua_toboolean(L, index) != 0;
    // lua_isnumber also accepts numeric strings, so "0" is false and "2" is true. NaN is unequal
    // to 0.0 and counts as true; nil is refused.
    if (lua_isnumber(L, index)) {
        const double value = lua_tonumber(L, index);
        return !(value == 0.0);
    }
    luaArgTypeError(L, index, "boolean");
    return false;
}

std::string luaToString(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING)
        luaArgTypeError(L, index, "string");
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

void luaCheckTable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        luaArgTypeError(L, index, "table");
}

void luaCheckArgCount(lua_State* L, int count)
{
    // An explicit nil counts: f(nil) passes one argument, f() none.
    const int got = lua_gettop(L);
    if (got != count)
        luaL_error(L, "Expected %d arguments (got %d)", count, got);
}

void luaCheckArgCountAtLeast(lua_State* L, int count)
{
    const int got = lua_gettop(L);
    if (got < count)
        luaL_error(L, "Expected at least %d arguments (got %d)", count, got);
}

void luaCheckArgCountAtMost(lua_State* L, int count)
{
    const int got = lua_gettop(L);
    if (got > count)
        luaL_error(L, "Expected at most %d arguments (got %d)", count, got);
}

void luaCheckArgCountRange(lua_State* L, int least, int most)
{
    luaCheckArgCountAtLeast(L, least);
    luaCheckArgCountAtMost(L, most);
}

bool sandboxPresent(lua_State* L)
{
    LuaVM* vm = LuaVM::fromState(L);
    if (!vm || !vm->context().sandboxPresent)
        luaL_error(L, "Sandbox violation: callback while no sandbox is present.");
    return true;
}

bool serverOnly(lua_State* L)
{
    sandboxPresent(L);
    const LuaCallContext& context = LuaVM::fromState(L)->context();
    // A server callback still has to run where isServer is set; a client callback is refused even
    // there.
    if (context.serverCallback) {
        if (!context.isServer)
            luaL_error(L, "Sandbox violation: calling server function from client.");
        return true;
    }
    luaL_error(L, "Sandbox violation: calling %s function from %s callback.", "server", "client");
    return false;
}

bool clientOnly(lua_State* L)
{
    sandboxPresent(L);
    // Only the kind of callback counts; isServer is not asked.
    if (!LuaVM::fromState(L)->context().serverCallback)
        return true;
    luaL_error(L, "Sandbox violation: calling %s function from %s callback.", "client", "server");
    return false;
}

// Runs from the guard's destructor once the tops differ: entry at 3 and exit at 5 logs "was: 3 is
// now: 5". The stack dump comes before the assertion, so it is already written if that one stops
// the program.
void LuaStackGuard::report()
{
    const int top = lua_gettop(m_pState);
    logWrite(formatLogText(logSourceName(m_file), m_line,
                           logConcat("LUA_STACK_ASSERT: Lua stack top was: ", m_iStack, " is now: ", top)),
             LogColour::Error, LogFlag::Error | LogFlag::Lua);
    luaDumpStack(m_pState);
    if (lua_gettop(m_pState) != m_iStack)
        ::assertFailed("m_iStack == top", "LuaVM", m_line);
}
