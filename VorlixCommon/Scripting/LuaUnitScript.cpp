/*
 * Registers the script type for units, whose two hooks forward to g_pLuaUnitLinks and answer false
 * or -1 while no links are installed.
 */
#include "VorlixCommon/Scripting/LuaUnitScript.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Scripting/LuaManager.h"

LuaUnitLinks* g_pLuaUnitLinks = nullptr;

namespace {

bool setupUnitScript(LuaManager&, std::uint32_t unitId, std::int32_t scriptRef, std::uint32_t)
{
    return g_pLuaUnitLinks != nullptr && g_pLuaUnitLinks->setUnitScriptRef(unitId, scriptRef);
}

std::int32_t unitScriptRef(std::uint32_t unitId)
{
    return g_pLuaUnitLinks != nullptr ? g_pLuaUnitLinks->getUnitScriptRef(unitId) : -1;
}

}  // namespace

bool registerUnitScriptType(LuaManager& manager)
{
    // Static, so the registered object outlasts this call. Unlike the Tool type it sets no
    // callbacks.
    static ScriptType type;
    type.name = "Unit";
    type.scriptTypeID = ScriptTypeId::Unit;
    type.setup = setupUnitScript;
    type.scriptRefOf = unitScriptRef;
    manager.registerScriptType(type);
    return true;
}
