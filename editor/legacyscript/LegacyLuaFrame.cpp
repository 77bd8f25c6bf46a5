/*
 * Checks the calls that scripts make into native functions and turns each failed check into a Lua
 * error that does not return. A table function usually runs its checks first, then reads a 32-bit
 * id from the userdata with idOf and hands values back through pushIdUserdata. Member reads and
 * writes come in through getUserdataValue and setUserdataValue, which reshape the Lua stack so
 * that getters and setters see an ordinary call. The sandbox checks compare the VM's current call
 * context with what a function demands. The remaining functions print, write, read and register
 * the types that are just an id.
 */
#include "editor/legacyscript/LegacyLuaFrame.h"

#include <cstdarg>
#include <cstring>
#include <ostream>
#include <string>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaNetwork.h"
#include "editor/legacyscript/LegacyLuaVM.h"

namespace legacy {

namespace {

// Keeps what follows the last separator: "editor\legacyscript\A.cpp" gives "A.cpp". A path without
// a separator comes back whole, and null gives an empty string.
std::string sourceFileName(const char* path)
{
    std::string name = path ? path : "";
    // Backslashes become slashes first, so that one search finds the last separator of either
    // kind.
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

const char* sideName(Side side) { return side == Side::Server ? "server" : "client"; }

}  // namespace

void raise(lua_State* L, const Site& site, const char* format, ...)
{
    const std::string file = sourceFileName(site.file);
    // The header is pushed as a Lua string of its own and joined with the message below, so the
    // error value is a single string.
    lua_pushfstring(L, "\n<%s:%d:%s> \n", file.c_str(), site.line, site.signature);
    va_list arguments;
    va_start(arguments, format);
    // Lua's own formatter runs here, not printf. It knows only a few forms such as %s, %d and %f,
    // without widths, so the callers' formats must keep to those.
    lua_pushvfstring(L, format, arguments);
    va_end(arguments);
    lua_concat(L, 2);
    lua_error(L);
    // lua_error is declared to return int although it never returns; this line lets the function
    // keep its noreturn promise.
    __builtin_unreachable();
}

void raiseMissing(lua_State* L, const char* typeName)
{
    // luaL_error puts the script's position in front when it is known, where raise gives the
    // native source position.
    luaL_error(L, "%s does not exist", typeName);
    __builtin_unreachable();
}

// The match is exact, so surplus values are refused as well. A trailing nil counts: f(a, nil) has
// two arguments.
void checkArgCount(lua_State* L, int expected, const Site& site)
{
    const int got = lua_gettop(L);
    if (got != expected)
        raise(L, site, "Expected %d arguments (got %d)", expected, got);
}

// Both ends are allowed: with 1 and 3, calls with one, two or three values pass.
void checkArgRange(lua_State* L, int least, int most, const Site& site)
{
    const int got = lua_gettop(L);
    if (got < least)
        raise(L, site, "Expected at least %d arguments (got %d)", least, got);
    if (got > most)
        raise(L, site, "Expected at most %d arguments (got %d)", most, got);
}

void* getUserdata(lua_State* L, int index, std::uint32_t typeId, const Site& site)
{
    // The id is kept in 64 bits, so a negative result cannot turn into a valid unsigned type id
    // when compared.
    const std::int64_t found = luaTypeId(L, index);
    // Only a full userdata carries a metatable of a registered type, but a light one shares the
    // metatable of every light userdata, which a script cannot set: check the kind as well.
    if (found != std::int64_t(typeId) || lua_type(L, index) != LUA_TUSERDATA)
        raise(L, site, "Expected userdata with typeid %d (got %d)", int(typeId), int(found));
    return lua_touserdata(L, index);
}

std::int32_t idOf(lua_State* L, int index, std::uint32_t typeId, const Site& site)
{
    std::int32_t id = 0;
    // Copies the leading bytes instead of casting the pointer, which also suits blocks that are
    // longer than an id.
    std::memcpy(&id, getUserdata(L, index, typeId, site), sizeof(id));
    return id;
}

void pushIdUserdata(lua_State* L, const char* typeName, std::int32_t id)
{
    void* data = lua_newuserdata(L, sizeof(id));
    std::memcpy(data, &id, sizeof(id));
    // The type must already be registered under this name. Otherwise nil is pushed here and the
    // new value ends up without a metatable, hence without a type.
    luaL_getmetatable(L, typeName);
    lua_setmetatable(L, -2);
}

int getUserdataValue(lua_State* L, const LuaUserdataMemberReg* members)
{
    checkArgCount(L, 2, LEGACY_SITE("getUserdataValue"));
    // Number keys are refused, because lua_tostring would accept them and change the value on the
    // stack into a string.
    if (lua_type(L, 2) != LUA_TSTRING)
        raise(L, LEGACY_SITE("getUserdataValue"), "Expected a string key (got %s)", luaL_typename(L, 2));
    const char* key = lua_tostring(L, 2);
    for (const LuaUserdataMemberReg* member = members; member && member->name; ++member) {
        if (std::strcmp(member->name, key) == 0) {
            // Takes the key off so that the getter finds the userdata alone, as in a direct call,
            // and passes its own check for one argument.
            lua_pop(L, 1);
            return member->getter(L);
        }
    }
    // For a name that is no member, the key is looked up raw in the value's metatable. An unknown
    // name gives nil, not an error.
    lua_getmetatable(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

int setUserdataValue(lua_State* L, const LuaUserdataMemberReg* members)
{
    checkArgCount(L, 3, LEGACY_SITE("setUserdataValue"));
    if (lua_type(L, 2) != LUA_TSTRING)
        raise(L, LEGACY_SITE("setUserdataValue"), "Expected a string key (got %s)", luaL_typename(L, 2));
    const char* key = lua_tostring(L, 2);
    for (const LuaUserdataMemberReg* member = members; member && member->name; ++member) {
        // A member without a setter is passed over, so a read-only name ends in the same error as
        // an unknown one.
        if (member->setter && std::strcmp(member->name, key) == 0) {
            // Removing the key moves the value down: userdata, "power", 3 becomes userdata, 3,
            // which is what a setter expects from a direct call.
            lua_remove(L, 2);
            return member->setter(L);
        }
    }
    return luaL_error(L, "Unknown member '%s' on userdata", key);
}

int compareUserdataId(lua_State* L, std::uint32_t typeId)
{
    checkArgCount(L, 2, LEGACY_SITE("compareUserdataID"));
    // Both sides must have the type asked for; another type raises instead of comparing as
    // unequal.
    const std::int32_t a = idOf(L, 1, typeId, LEGACY_SITE("compareUserdataID"));
    const std::int32_t b = idOf(L, 2, typeId, LEGACY_SITE("compareUserdataID"));
    lua_pushboolean(L, a == b);
    return 1;
}

void checkServerFunction(lua_State* L, const Site& site)
{
    LegacyLuaVM* vm = LegacyLuaVM::fromState(L);
    const LuaCallContext* context = vm ? &vm->context() : nullptr;
    // No VM and no context count as no sandbox. This test has to come first, since the ones below
    // read the context.
    if (!context || !context->sandboxPresent)
        raise(L, site, "Callback Sandbox Violation! callback while to cpp while no sandbox is present.");
    if (!context->serverCallback)
        raise(L, site, "Callback Sandbox Violation! calling %s function from %s callback.", "server", "client");
    // The side of the callback and the kind of VM are separate facts, so a server callback alone
    // is not enough.
    if (!context->isServer)
        raise(L, site, "Callback Sandbox Violation! calling server function from client VM.");
}

void checkSide(lua_State* L, Side side, const Site& site)
{
    LegacyLuaVM* vm = LegacyLuaVM::fromState(L);
    const LuaCallContext* context = vm ? &vm->context() : nullptr;
    if (!context || !context->sandboxPresent)
        raise(L, site, "Callback Sandbox Violation! callback while to cpp while no sandbox is present.");
    // The context stores the side as a flag; as a Side it can be compared with the demand and
    // named in the message.
    const Side running = context->serverCallback ? Side::Server : Side::Client;
    if (running != side)
        raise(L, site, "Callback Sandbox Violation! calling %s function from %s callback.", sideName(side),
              sideName(running));
    // Only the server side has this extra demand. A client function passes on any VM as long as a
    // client callback is running.
    if (side == Side::Server && !context->isServer)
        raise(L, site, "Callback Sandbox Violation! calling server function from client VM.");
}

void checkIdentity(lua_State* L, const LuaNetwork& network, const Site& site)
{
    // Expects a state that belongs to a VM, because the pointer is used at once. The four fields
    // are then compared in turn, and the first that differs names the error.
    const LuaCallContext& context = LegacyLuaVM::fromState(L)->context();
    if (network.scriptRef != context.scriptRef)
        raise(L, site, "Callback Sandbox Violation! mismatching scriptRef.");
    if (network.objectId != context.objectId)
        raise(L, site, "Callback Sandbox Violation! mismatching id.");
    if (network.scriptTypeID != context.scriptTypeID)
        raise(L, site, "Callback Sandbox Violation! mismatching scriptTypeID.");
    if (network.instanceId != context.instanceId)
        raise(L, site, "Callback Sandbox Violation! mismatching instanceID.");
}

void requireServerVm(lua_State* L)
{
    LegacyLuaVM* vm = LegacyLuaVM::fromState(L);
    const char* name = vm ? vm->name().c_str() : "";
    // Decides by the VM's name and not by the running callback, so it needs no sandbox. A state
    // without a VM fails with an empty name.
    if (!vm || vm->name() != "server")
        luaL_error(L, "function is not available on '%s'", name);
}

void printId(const char* typeName, const void* data, std::ostream& out)
{
    std::int32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    out << "{<" << typeName << ">, id = " << id << "}";
}

void writeId(const void* data, BitStream& stream)
{
    std::int32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    stream.write(id);
}

bool readId(lua_State* L, BitStream& stream, const char* typeName)
{
    std::int32_t id = 0;
    // When the stream has no id left to read, nothing is pushed, so the caller must look for a
    // value on the stack only after true.
    if (!stream.read(id))
        return false;
    pushIdUserdata(L, typeName, id);
    return true;
}

void registerTable(LuaVM& vm, const LuaUserdataDescriptor* descriptor, const luaL_Reg* metamethods,
                   const luaL_Reg* methods, const char* dottedName, const luaL_Reg* functions)
{
    lua_State* L = vm.state();
    // A null descriptor skips the type, so a table that has only functions can be registered too.
    if (descriptor)
        vm.registerUserdataType(*descriptor, metamethods, methods);
    // A dotted name makes Lua find or create the nested tables, so "vd.World" becomes field World
    // of the global vd. The call leaves that table on the stack, and the pop below restores the
    // balance.
    luaL_register(L, dottedName, functions);
    lua_pop(L, 1);
}

}  // namespace legacy
