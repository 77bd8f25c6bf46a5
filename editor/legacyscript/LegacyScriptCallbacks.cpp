/*
 * Connects callback names to the code that calls them in a script instance. Two fixed tables hold
 * each name with its hash, and a part callback found by hash also brings a handler. The handlers
 * all go through callWith, which prepares the method, lets a small push function add the
 * arguments, runs it and restores the Lua stack.
 */
#include "editor/legacyscript/LegacyScriptCallbacks.h"

#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "editor/legacyscript/LegacyLuaVM.h"

namespace {

bool callWith(LegacyLuaVM& vm, int scriptRef, const char* name, void (*push)(lua_State*, const LegacyPartCallbackArgs&),
              const LegacyPartCallbackArgs& args)
{
    lua_State* L = vm.state();
    const int top = lua_gettop(L);
    // An instance without this method gives false, the same answer as a failed call. pushMethod
    // has already removed what it pushed.
    if (!vm.pushMethod(name, scriptRef))
        return false;
    // Arguments must go on after pushMethod, because call counts everything above the function. A
    // null push leaves the instance table as the only argument.
    if (push)
        push(L, args);
    const bool ok = vm.call(0);
    // Returns the stack to its height on entry, whether or not the call succeeded.
    lua_settop(L, top);
    return ok;
}

bool onInteract(LegacyLuaVM& vm, int scriptRef, const char* name, const LegacyPartCallbackArgs& args)
{
    return callWith(vm, scriptRef, name, nullptr, args);
}

bool onActive(LegacyLuaVM& vm, int scriptRef, const char* name, const LegacyPartCallbackArgs& args)
{
    return callWith(
        vm, scriptRef, name, [](lua_State* L, const LegacyPartCallbackArgs& a) { lua_pushboolean(L, a.active); }, args);
}

bool onPower(LegacyLuaVM& vm, int scriptRef, const char* name, const LegacyPartCallbackArgs& args)
{
    return callWith(
        vm, scriptRef, name, [](lua_State* L, const LegacyPartCallbackArgs& a) { lua_pushnumber(L, a.power); }, args);
}

bool onProjectile(LegacyLuaVM& vm, int scriptRef, const char* name, const LegacyPartCallbackArgs& args)
{
    return callWith(
        vm, scriptRef, name,
        [](lua_State* L, const LegacyPartCallbackArgs& a) {
            // The push order is the script's parameter order: after self come the position, the
            // two numbers and the name.
            pushVec3(L, {a.hitPosition[0], a.hitPosition[1], a.hitPosition[2]});
            lua_pushnumber(L, a.hitNumbers[0]);
            lua_pushnumber(L, a.hitNumbers[1]);
            lua_pushlstring(L, a.projectileName.data(), a.projectileName.size());
        },
        args);
}

// The hash is computed from the same name that is stored, so the two cannot disagree.
constexpr LegacySystemCallback systemCallback(const char* name) { return {name, hashName64(name), {0, 0, 0}}; }
constexpr LegacyPartCallback part(const char* name, LegacyPartCallbackHandler handler, bool server)
{
    return {1, name, hashName64(name), handler, server ? 1u : 0u};
}

}  // namespace

const std::array<LegacySystemCallback, 5> g_legacySystemCallbacks = {
    systemCallback("onCreate"), systemCallback("onDestroy"), systemCallback("onRefresh"), systemCallback("onUpdate"),
    systemCallback("onPhysicsUpdate")};

// Both projectile callbacks share one handler, since the name passed to it selects the method. The
// last argument of part marks the server side.
const std::array<LegacyPartCallback, 5> g_legacyPartCallbacks = {
    part("client_onInteract", onInteract, false), part("server_onActive", onActive, true),
    part("server_onPower", onPower, true), part("client_onProjectile", onProjectile, false),
    part("server_onProjectile", onProjectile, true)};

// Searches the part callbacks only, so the hash of a system callback such as onUpdate gives null.
// The result points into the static table and is not to be freed.
const LegacyPartCallback* findLegacyPartCallback(std::uint64_t hash)
{
    for (const LegacyPartCallback& callback : g_legacyPartCallbacks) {
        if (callback.hash == hash)
            return &callback;
    }
    return nullptr;
}
