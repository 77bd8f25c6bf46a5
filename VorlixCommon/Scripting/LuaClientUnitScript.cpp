/*
 * Connects script instances to units on the client. Registration enters the script type into the
 * manager and the handle type into the manager's current VM, so a VM must exist by then. For a new
 * instance, setup first stores its reference with the unit through g_pLuaClientUnitLinks, then
 * gives the instance its clientUnit handle. Events arrive as call records, whose payload is
 * decoded and passed to the script's callback. Handles and records carry ids and references, not
 * pointers to units.
 */
#include "VorlixCommon/Scripting/LuaClientUnitScript.h"

#include <cstring>
#include <ostream>
#include <sstream>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/LuaVM.h"

LuaClientUnitLinks* g_pLuaClientUnitLinks = nullptr;

namespace {

constexpr const char* kClientUnit = "ClientUnit";
constexpr std::uint32_t kClientUnitTypeId = 20003;
// The links interface answers -2 for an unknown unit too, so callers see one value for both cases.
constexpr std::int32_t kNoClientUnitRef = -2;

// client_onEvent: the event number as the one argument.
bool invokeClientUnitEvent(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    // A payload of any other size is refused before the Lua stack is touched.
    if (record.payload == nullptr || record.payloadSize != ScriptPayload::kIntegerSize) return false;
    std::int32_t value = 0;
    // Queued payloads lie after a 34-byte header, so they may be unaligned for an int32; hence the
    // copy.
    std::memcpy(&value, record.payload, sizeof(value));
    LuaVM& vm = *manager.getCurrentVM();
    lua_State* L = vm.state();
    const int top = lua_gettop(L);
    if (!vm.prepareCallback(callback, record.scriptRef, record.env)) {
        // Drops whatever the failed preparation left, so the stack is as high as on entry.
        lua_settop(L, top);
        return false;
    }
    lua_pushinteger(L, value);
    const bool ok = vm.call(0);
    lua_settop(L, top);
    return ok;
}

const ScriptCallback* clientUnitScriptCallbacks()
{
    // Built once and kept for the program's life, since the script type stores the bare pointer to
    // it.
    static const std::array<ScriptCallback, 2> callbacks = [] {
        std::array<ScriptCallback, 2> list = clientUnitCallbacks;
        // Works on a copy of clientUnitCallbacks; only entry 0 gets this invoker, entry 1 stays as
        // copied.
        list[0].invoke = invokeClientUnitEvent;
        return list;
    }();
    return callbacks.data();
}

int clientUnitGetId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, double(std::uint32_t(luaHandleId(L, 1, kClientUnit))));
    return 1;
}

const LuaProperty kProperties[] = {{"id", clientUnitGetId, nullptr}, {nullptr, nullptr, nullptr}};
LUA_HANDLE_TYPE_FUNCTIONS(clientUnit, kClientUnit)

int clientUnitToString(lua_State* L)
{
    std::ostringstream text;
    clientUnitPrint(luaL_checkudata(L, 1, kClientUnit), text);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

const LuaUserdataDescriptor kClientUnitDescriptor = {kClientUnit, kClientUnitTypeId, clientUnitPrint,
                                                     luaSerializeHandle, clientUnitDeserialize};
const luaL_Reg kClientUnitMeta[] = {{"__index", clientUnitIndex},
                                    {"__newindex", clientUnitNewIndex},
                                    {"__eq", clientUnitEq},
                                    {"__tostring", clientUnitToString},
                                    {nullptr, nullptr}};
const luaL_Reg kClientUnitMethods[] = {{"getId", clientUnitGetId}, {nullptr, nullptr}};

}  // namespace

bool setupClientUnitScript(LuaManager& manager, std::uint32_t unitId, std::int32_t scriptRef, std::uint32_t)
{
    // An unknown unit stops here, before the instance's table is changed.
    if (g_pLuaClientUnitLinks == nullptr || !g_pLuaClientUnitLinks->setScriptRef(unitId, scriptRef))
        return false;
    lua_State* L = manager.getCurrentVM()->state();
    LUA_STACK_GUARD(L);
    luaSetInstanceField(L, scriptRef, "clientUnit", luaPushClientUnit, unitId);
    return true;
}

std::int32_t getClientUnitScriptRef(std::uint32_t unitId)
{
    return g_pLuaClientUnitLinks != nullptr ? g_pLuaClientUnitLinks->getScriptRef(unitId) : kNoClientUnitRef;
}

bool registerClientUnitScriptType(LuaManager& manager)
{
    static ScriptType type;
    type.name = "ClientUnit";
    type.scriptTypeID = ScriptTypeId::ClientUnit;
    type.setup = setupClientUnitScript;
    type.scriptRefOf = getClientUnitScriptRef;
    type.callbacks = clientUnitScriptCallbacks();
    manager.registerScriptType(type);
    // The instances' `clientUnit` values; the type has no API table of its own.
    LuaVM& vm = *manager.getCurrentVM();
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kClientUnitDescriptor, kClientUnitMeta, kClientUnitMethods);
    return true;
}

void luaPushClientUnit(lua_State* L, std::uint32_t unitId) { luaPushHandle(L, kClientUnit, std::int32_t(unitId)); }
