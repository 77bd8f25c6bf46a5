#pragma once
// Argument reading, argument counts, the side guards of API functions and the stack-balance guard.
// Every refusal raises a script error in the calling state; none returns to the function body.
#include <lua.hpp>

#include <cstdint>
#include <string>

#include "VorlixCommon/Framework/Assert.h"

namespace LuaUserdataName {
inline constexpr const char* Uuid = "Uuid";
inline constexpr const char* Vec3 = "Vec3";
inline constexpr const char* Quat = "Quat";
inline constexpr const char* Color = "Color";
}  // namespace LuaUserdataName

// __typeid of the value's metatable, -1 without one.
std::int64_t luaTypeId(lua_State* L, int index);
// The fixed name of a userdata type id, "userdata" for every other.
const char* luaTypeName(lua_State* L, int index);
// Raises "<expected> expected, got <actual>" as an argument error.
int luaArgTypeError(lua_State* L, int index, const char* expected);

std::int64_t luaToInteger(lua_State* L, int index);
float luaToFiniteNumber(lua_State* L, int index);
double luaToFiniteDouble(lua_State* L, int index);
bool luaToBoolean(lua_State* L, int index);
std::string luaToString(lua_State* L, int index);
void luaCheckTable(lua_State* L, int index);
// Nil or missing.
inline bool luaIsAbsent(lua_State* L, int index) { return lua_isnoneornil(L, index); }

void luaCheckArgCount(lua_State* L, int count);
void luaCheckArgCountAtLeast(lua_State* L, int count);
void luaCheckArgCountAtMost(lua_State* L, int count);
void luaCheckArgCountRange(lua_State* L, int least, int most);

bool sandboxPresent(lua_State* L);
bool serverOnly(lua_State* L);
bool clientOnly(lua_State* L);

// Logs the stack-top line and the stack dump when the scope ends with another stack top. It
// guards every call into a script, so it only notes where it stands: the file's short name is
// made only for a report.
class LuaStackGuard {
public:
    // file: a source path (its name without directory and extension is logged) or a name.
    LuaStackGuard(lua_State* L, const char* file, int line)
        : m_pState(L), m_iStack(lua_gettop(L)), m_file(file), m_line(line)
    {
    }
    ~LuaStackGuard()
    {
        if (lua_gettop(m_pState) != m_iStack)
            report();
    }
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

private:
    void report();

    lua_State* m_pState;
    int m_iStack;
    const char* m_file;
    int m_line;
};

#define LUA_STACK_GUARD_NAME2(a, b) a##b
#define LUA_STACK_GUARD_NAME(a, b) LUA_STACK_GUARD_NAME2(a, b)
#define LUA_STACK_GUARD(L) ::LuaStackGuard LUA_STACK_GUARD_NAME(stackGuard_, __LINE__)((L), __FILE__, __LINE__)
