/*
 * Registers the script type "Tool" with the script manager and supplies the functions that type is
 * made of. Setup binds a new instance's reference to its tool and then gives the instance its
 * `tool` field, and a lookup leads back from a tool id to that reference. A table of callbacks
 * adds an invoke function by position, which turns a call record into a Lua call, with or without
 * one value as argument.
 */
#include "VorlixCommon/Scripting/LuaToolScript.h"

#include <array>
#include <cstring>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Tools/IToolImpl.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"

namespace {

bool invokeToolPlain(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    return manager.callLuaCallback(record, callback);
}

template <bool AsBoolean>
bool invokeToolValue(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    // A payload of any other size ends here with false, before four bytes are copied from it.
    if (record.payload == nullptr || record.payloadSize != ToolScriptPayload::kIntegerBytes) return false;
    std::int32_t value = 0;
    std::memcpy(&value, record.payload, sizeof(value));
    LuaVM& vm = *manager.getCurrentVM();
    lua_State* L = vm.state();
    const int top = lua_gettop(L);
    // Must come before the push below: what lies above the prepared function becomes its
    // arguments.
    if (!vm.prepareCallback(callback, record.scriptRef, record.env)) {
        lua_settop(L, top);
        return false;
    }
    if (AsBoolean)
        lua_pushboolean(L, value != 0);
    else
        lua_pushinteger(L, value);
    const bool ok = vm.call(0);
    // Restores the height from before the preparation, whether the call succeeded or failed.
    lua_settop(L, top);
    return ok;
}

std::array<ScriptCallback, 7> makeToolCallbacks()
{
    std::array<ScriptCallback, 7> callbacks = toolCallbacks;
    // Pairs with toolCallbacks by index, so both orders must agree. Index 4 alone passes a
    // boolean: a payload of 1 arrives as true. The seventh entry keeps its invoke from
    // toolCallbacks.
    const ScriptCallbackInvoke invokes[] = {invokeToolPlain,        invokeToolPlain,        invokeToolValue<false>,
                                            invokeToolValue<false>, invokeToolValue<true>, invokeToolPlain};
    for (std::size_t i = 0; i < 6; ++i) callbacks[i].invoke = invokes[i];
    return callbacks;
}

const std::array<ScriptCallback, 7>& toolScriptCallbacks()
{
    // Static, because registerToolScriptType hands out a bare pointer to this array.
    static const std::array<ScriptCallback, 7> callbacks = makeToolCallbacks();
    return callbacks;
}

}  // namespace

bool setupToolScript(LuaManager& manager, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t)
{
    // The reference is bound first; if that fails, the instance is left without its field.
    if (g_vorlixToolManagerBase == nullptr || !g_vorlixToolManagerBase->setToolScriptRef(objectId, scriptRef))
        return false;
    // The instance reaches its tool through its field `tool`.
    lua_State* L = manager.getCurrentVM()->state();
    LUA_STACK_GUARD(L);
    luaSetInstanceField(L, scriptRef, "tool", luaPushTool, objectId);
    return true;
}

std::int32_t getToolScriptRef(std::uint32_t objectId)
{
    const auto tool = g_vorlixToolManagerBase != nullptr ? g_vorlixToolManagerBase->getTool(objectId) : nullptr;
    if (!tool || !tool->getImplementation()) return -1;
    const std::int32_t ref = tool->getImplementation()->getScriptRef();
    // Translates the tool's own "none" value into the -1 used for a missing tool.
    return ref == IToolImpl::kNoScriptRef ? -1 : ref;
}

bool registerToolScriptType(LuaManager& manager)
{
    static ScriptType type;
    type.name = "Tool";
    type.scriptTypeID = ScriptTypeId::Tool;
    type.setup = setupToolScript;
    type.scriptRefOf = getToolScriptRef;
    type.callbacks = toolScriptCallbacks().data();
    manager.registerScriptType(type);
    return true;
}
