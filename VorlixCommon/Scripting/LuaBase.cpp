/*
 * Installs the base script globals and the vd table, and turns Lua values into text for print and
 * the stack dump. registerBaseFunctions adds the C functions first and then runs small Lua chunks
 * that define further globals. The text functions share the recursive luaValueToText, which
 * carries the list of tables being printed so that cycles end.
 */
#include "VorlixCommon/Scripting/LuaBase.h"

#include <cstdio>
#include <sstream>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Version.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaLimits.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace {

// A class copies its base's entries once, so later changes to the base do not reach it. __index is
// set after the copy, because the copy brings the base's own __index along and would send lookups
// there. Calling the class makes an empty instance; no constructor runs.
constexpr const char* kClassChunk = R"lua(
function class(base)
  local c = {}
  if base then
    for key, value in pairs(base) do c[key] = value end
  end
  c.__index = c
  setmetatable(c, { __call = function(cls) return setmetatable({}, cls) end })
  return c
end
return _G
)lua";

constexpr const char* kOverloadMetaMethodsChunk = R"lua(
function overloadMetaMethods(from, to)
  setmetatable(to, getmetatable(from))
end
)lua";

// Empties the table in place, so other references to it see it empty too. Assigning nil to
// existing keys is allowed during a pairs walk.
constexpr const char* kCleanTableChunk = R"lua(
function cleanTable(t)
  for key in pairs(t) do t[key] = nil end
end
)lua";

int luaDofile(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const std::string path = luaToString(L, 1);
    LuaVM* vm = LuaVM::fromState(L);
    if (vm->fileDepth() >= LuaLimits::kMaxFileDepth) {
        if (LuaLimits* limits = LuaLimits::fromState(L))
            limits->raiseFileDepth(L);
    }
    const int top = lua_gettop(L);
    // The file runs as whoever called: a content can never run a file as the game or as
    // another content, whatever function it was handed.
    vm->doFile(path, vm->callerEnvironment(L));
    // Whatever is left on the stack by the file is dropped; the caller gets no results.
    lua_settop(L, top);
    return 0;
}

int luaPrint(lua_State* L)
{
    LuaVM* vm = LuaVM::fromState(L);
    const bool developer = vm && vm->options().developerMode;
    if (vm && !vm->admitContentLine(L))
        return 0;
    logWrite(luaArgsToText(L), LogColour::Highlight, developer ? LogFlag::Lua : LogFlag::Print);
    return 0;
}

int luaIsServerMode(lua_State* L)
{
    luaCheckArgCount(L, 0);
    LuaVM* vm = LuaVM::fromState(L);
    lua_pushboolean(L, vm && vm->context().serverCallback ? 1 : 0);
    return 1;
}

// Registered as class until kClassChunk defines the real one, and stays if that chunk fails to
// run.
int luaClassPlaceholder(lua_State*)
{
    return 0;
}

void pushVersion(lua_State* L)
{
    lua_pushstring(L, logConcat("0.3.1.", g_buildNumber).c_str());
}

void pushIsHost(lua_State* L)
{
    LuaVM* vm = LuaVM::fromState(L);
    lua_pushboolean(L, vm && vm->options().isHost ? 1 : 0);
}

// Failures are swallowed and only the message is popped. On success all results stay on the stack,
// such as the _G that kClassChunk returns, so the caller has to restore the top.
void runChunk(lua_State* L, const char* chunk)
{
    if (luaL_loadstring(L, chunk) != 0) {
        lua_pop(L, 1);
        return;
    }
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        lua_pop(L, 1);
}

// True only when the walk meets the keys 1, 2, 3 and so on in exactly this order, so an empty
// table counts as an array and {[2] = "x"} does not. The index must be absolute, as the pushed
// keys would shift a relative one.
bool isArrayLike(lua_State* L, int index)
{
    double expected = 1;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TNUMBER || lua_tonumber(L, -1) != expected) {
            lua_pop(L, 1);
            return false;
        }
        expected += 1;
    }
    return true;
}

}  // namespace

void registerBaseFunctions(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "vd");
    lua_newtable(L);
    lua_rawset(L, -3);
    static const LuaValueEntry values[] = {{"version", pushVersion}, {"isHost", pushIsHost}, {nullptr, nullptr}};
    vm.registerValueTable("vd", values);
    static const luaL_Reg vdFunctions[] = {{"isServerMode", luaIsServerMode}, {nullptr, nullptr}};
    // luaL_register finds the global vd table made above and adds to it.
    luaL_register(L, "vd", vdFunctions);
    lua_pop(L, 1);
    static const luaL_Reg globals[] = {
        {"dofile", luaDofile}, {"class", luaClassPlaceholder}, {"print", luaPrint}, {nullptr, nullptr}};
    luaL_register(L, nullptr, globals);
    lua_pop(L, 1);
    const int top = lua_gettop(L);
    runChunk(L, kClassChunk);
    lua_settop(L, top);
    runChunk(L, kOverloadMetaMethodsChunk);
    runChunk(L, kCleanTableChunk);
    lua_settop(L, top);
}

void luaValueToText(lua_State* L, std::ostream& out, int index, std::vector<std::string>& visited, bool brackets,
                    bool quotes)
{
    // Makes a relative index absolute, since the pushes below would shift it: -1 with five values
    // becomes 5. Pseudo-indices are left alone and drop out at the next test.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    if (index > lua_gettop(L) || index <= 0)
        return;
    if (!lua_checkstack(L, 4))
        return;
    switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TNUMBER: {
        if (brackets) out << '[';
        if (lua_isnil(L, index)) {
            out << "nil";
        } else if (lua_type(L, index) == LUA_TBOOLEAN) {
            out << (lua_toboolean(L, index) ? "true" : "false");
        } else {
            // Converted on a copy: lua_tostring alters the slot itself, and a changed key would
            // break the lua_next walk of the calling level.
            lua_pushvalue(L, index);
            out << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        if (brackets) out << ']';
        break;
    }
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        if (quotes) out << '"';
        out.write(text, std::streamsize(length));
        if (quotes) out << '"';
        break;
    }
    case LUA_TTABLE: {
        if (brackets) out << '[';
        char address[32];
        std::snprintf(address, sizeof address, "%p", lua_topointer(L, index));
        bool seen = false;
        // Only tables still open further up are listed, so a cycle prints as "table" while a table
        // met twice side by side is written out both times.
        for (const std::string& entry : visited)
            seen = seen || entry == address;
        if (seen) {
            out << "table";
        } else {
            visited.emplace_back(address);
            const bool array = isArrayLike(L, index);
            out << '{';
            bool first = true;
            lua_pushnil(L);
            while (lua_next(L, index) != 0) {
                if (!first) out << ", ";
                first = false;
                const int value = lua_gettop(L);
                // An array prints its values alone, as {1, 2}; other tables print their keys, with
                // brackets around numbers but not around strings: {[5] = "x", a = 1}.
                if (!array) {
                    luaValueToText(L, out, value - 1, visited, true, false);
                    out << " = ";
                }
                luaValueToText(L, out, value, visited, false, true);
                lua_pop(L, 1);
            }
            out << '}';
            visited.pop_back();
        }
        if (brackets) out << ']';
        break;
    }
    case LUA_TUSERDATA: {
        const std::int64_t typeId = luaTypeId(L, index);
        LuaVM* vm = LuaVM::fromState(L);
        const LuaUserdataDescriptor* descriptor = vm ? vm->getUserdataDescriptor(typeId) : nullptr;
        if (!descriptor)
            out << "{<Undefined typeID:" << typeId << ">, Unknown userdata}";
        else if (descriptor->print)
            descriptor->print(lua_touserdata(L, index), out);
        else
            out << "{<" << descriptor->name << ">, has no print function>}";
        break;
    }
    default:
        out << luaL_typename(L, index);
        break;
    }
}

std::string luaValueToText(lua_State* L, int index, bool brackets, bool quotes)
{
    std::ostringstream out;
    std::vector<std::string> visited;
    luaValueToText(L, out, index, visited, brackets, quotes);
    return out.str();
}

std::string luaArgsToText(lua_State* L)
{
    std::string text;
    const int top = lua_gettop(L);
    for (int i = 1; i <= top; ++i) {
        if (i > 1) text += ' ';
        text += luaValueToText(L, i);
    }
    return text;
}

std::string luaStackText(lua_State* L)
{
    // The bottom of the stack, index 1, comes first and the top last.
    std::string text = "---- Lua Stack ----\n";
    const int top = lua_gettop(L);
    if (top == 0)
        return text + "<Empty>";
    for (int i = 1; i <= top; ++i) {
        if (i > 1) text += " \n";
        text += "<" + std::to_string(i) + ">:\t" + luaValueToText(L, i);
    }
    return text;
}

void luaDumpStack(lua_State* L)
{
    logWrite(luaStackText(L), LogColour::Highlight, LogFlag::Lua);
}
