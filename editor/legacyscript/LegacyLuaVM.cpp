/*
 * Runs scripts of the older API in a Lua machine built from two registration lists, common tables
 * first and object tables second. The constructor stores the wrapper's address in the Lua
 * registry, and fromState reads it back inside C functions that get only a lua_State. A script
 * call takes three steps in order: pushMethod, pushing any further arguments, then call. The first
 * and last share m_iFunctionIndex, which is -1 while nothing is prepared. A failing script passes
 * through tracebackHandler before its stack unwinds.
 */
#include "editor/legacyscript/LegacyLuaVM.h"

#include <filesystem>
#include <system_error>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Scripting/LuaBase.h"
#include "VorlixCommon/Scripting/LuaLimits.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "editor/legacyscript/LegacySession.h"

namespace {

constexpr const char* kLegacyVMPtr = "LegacyVMPtr";
constexpr const char* kClientCommunicationPtr = "ClientCommunicationPtr";

// The value tables keep their older capitalised names here; the lower-case names are the newer
// API's and are not part of this machine.
template <const char* Older, const char* Newer>
bool renameValueTable(LuaVM& vm)
{
    // Needs the global vd table and fails without it. Both exits leave the Lua stack at the height
    // it had on entry.
    lua_State* L = vm.state();
    lua_getglobal(L, "vd");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The value is stored under the older name before the newer one is set to nil, so the table
    // stays reachable throughout.
    lua_getfield(L, -1, Newer);
    lua_setfield(L, -2, Older);
    lua_pushnil(L);
    lua_setfield(L, -2, Newer);
    lua_pop(L, 1);
    return true;
}

// These are named arrays because a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char kVec3[] = "Vec3", kVec3Newer[] = "vec3";
constexpr char kQuat[] = "Quat", kQuatNewer[] = "quat";
constexpr char kUuid[] = "Uuid", kUuidNewer[] = "uuid";
constexpr char kColor[] = "Color", kColorNewer[] = "color";
constexpr char kRayCastResult[] = "RayCastResult", kRayCastResultNewer[] = "raycastResult";

// The raycast result type is the newer machine's (its type id is free here), under its older name.
bool registerRayCastResultTable(LuaVM& vm)
{
    // The rename runs only after a successful registration, since it moves the entry which that
    // registration makes.
    return registerRaycastResultTable(vm) && renameValueTable<kRayCastResult, kRayCastResultNewer>(vm);
}

}  // namespace

// The json, noise and util tables are the machine's own (every LuaVM has them).
const LuaRegistration g_legacyCommonLuaRegistrations[] = {
    {"vd.dataManager", registerDataManagerTable},
    {"vd.Vec3", renameValueTable<kVec3, kVec3Newer>},
    {"vd.Quat", renameValueTable<kQuat, kQuatNewer>},
    {"vd.Uuid", renameValueTable<kUuid, kUuidNewer>},
    {"vd.Color", renameValueTable<kColor, kColorNewer>},
    {"vd.RayCastResult", registerRayCastResultTable},
    {nullptr, nullptr}};

namespace {
const LuaRegistration* const kLegacyLists[] = {g_legacyCommonLuaRegistrations, g_legacyObjectLuaRegistrations,
                                               nullptr};
}

LegacyLuaVM::LegacyLuaVM(std::string name, LegacySession* session, LuaVMOptions options)
    : m_strName(std::move(name)), m_pSession(session), m_vm(kLegacyLists, options)
{
    lua_State* L = m_vm.state();
    // The registry holds a bare address and owns nothing. It stays right because this class cannot
    // be copied or moved.
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kLegacyVMPtr);
    lua_pushlightuserdata(L, session ? &session->clientCommunication : nullptr);
    lua_setfield(L, LUA_REGISTRYINDEX, kClientCommunicationPtr);
    context().reset();
    // Set after the reset so that the side chosen here stands. Any name other than exactly
    // "server" counts as a client.
    context().isServer = m_strName == "server";
}

LegacyLuaVM* LegacyLuaVM::fromState(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kLegacyVMPtr);
    // An absent registry entry reads as nil, for which lua_touserdata gives null.
    auto* vm = static_cast<LegacyLuaVM*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return vm;
}

bool LegacyLuaVM::pushMethod(const char* name, int scriptRef)
{
    lua_State* L = state();
    lua_rawgeti(L, LUA_REGISTRYINDEX, scriptRef);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    // Puts the function below its instance table, the order lua_pcall expects. With the function
    // at 5 and the instance at 6, the stored index is 5. Both failure paths above pop what they
    // pushed and leave the index alone.
    lua_insert(L, -2);
    m_iFunctionIndex = lua_gettop(L) - 1;
    m_strMethod = name;
    return true;
}

bool LegacyLuaVM::call(int results)
{
    lua_State* L = state();
    if (m_iFunctionIndex == -1) {
        logWrite("LuaVM - trying to make a lua call with no function set.", LogColour::Error,
                 LogFlag::Error | LogFlag::Lua);
        return false;
    }
    const int function = m_iFunctionIndex;
    // Cleared before the script runs, so a nested pushMethod and call can use the field and a
    // second call without preparation is refused.
    m_iFunctionIndex = -1;
    // Counts the instance table too: function at 5 and top at 7 means two arguments, the instance
    // and one more.
    const int arguments = lua_gettop(L) - function;
    lua_pushcfunction(L, tracebackHandler);
    // The handler takes the function's slot and moves the function and arguments up by one, so its
    // index stays valid during the call.
    lua_insert(L, function);
    LuaLimits* limits = LuaLimits::fromState(L);
    if (limits)
        limits->beginCall();
    const int status = lua_pcall(L, arguments, results, function);
    if (limits)
        limits->endCall();
    // Takes out the handler from beneath the results, or from beneath the single error value that
    // is popped below.
    lua_remove(L, function);
    if (status == 0)
        return true;
    lua_pop(L, 1);
    luaDumpStack(L);
    return false;
}

int LegacyLuaVM::tracebackHandler(lua_State* L)
{
    LegacyLuaVM* vm = fromState(L);
    LuaLimits* limits = LuaLimits::fromState(L);
    if (limits)
        limits->setHandlingError(true);
    // Only real strings are read as text. For a table or nil lua_tostring gives null, which
    // std::string must not be built from, so the type name is reported instead.
    const std::string message = lua_type(L, 1) == LUA_TSTRING
                                    ? std::string(lua_tostring(L, 1))
                                    : "(error object is a " + std::string(luaL_typename(L, 1)) + " value)";
    logWrite("Lua called '" + (vm ? vm->m_strMethod : std::string()) + "' -> " + message, LogColour::Error,
             LogFlag::Error | LogFlag::Lua);
    // Level 1 leaves this handler out of the trace and starts at the function that raised the
    // error.
    luaL_traceback(L, L, "---- Lua Callstack Traceback ----", 1);
    logWrite(lua_tostring(L, -1), LogColour::Highlight, LogFlag::Lua);
    lua_pop(L, 1);
    if (limits)
        limits->setHandlingError(false);
    return 0;
}

bool legacyFileTime(const std::string& path, std::int64_t& fileTime)
{
    const std::string expanded = g_vorlixDirectoryManager ? g_vorlixDirectoryManager->expandPath(path) : path;
    std::error_code error;
    // The error_code overload reports a missing file without throwing, and fileTime then keeps its
    // old value.
    const auto time = std::filesystem::last_write_time(expanded, error);
    if (error)
        return false;
    fileTime = std::int64_t(time.time_since_epoch().count());
    return true;
}
