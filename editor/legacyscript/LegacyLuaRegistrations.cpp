/*
 * Binds each older object table name to the function that registers it, in one list ended by a
 * null pair. The list reaches the script machine through LegacyLuaVM.
 */
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"

#include "editor/legacyscript/LegacyLuaFrame.h"

bool registerLegacyGameTable(LuaVM& vm)
{
    static const luaL_Reg kFunctions[] = {{nullptr, nullptr}};
    // The three nulls and the empty list leave this table without a value type, metamethods,
    // methods or functions.
    legacy::registerTable(vm, nullptr, nullptr, nullptr, "vd.Game", kFunctions);
    return true;
}

const LuaRegistration g_legacyObjectLuaRegistrations[] = {
    {"vd.Character", registerLegacyCharacterTable},
    {"vd.Shape", registerLegacyShapeTable},
    {"vd.Body", registerLegacyBodyTable},
    {"vd.Controller", registerLegacyControllerTable},
    {"vd.Container", registerLegacyContainerTable},
    {"vd.Harvestable", registerLegacyHarvestableTable},
    {"vd.World", registerLegacyWorldTable},
    {"vd.Network", registerLegacyNetworkTable},
    {"vd.Projectile", registerLegacyProjectileTable},
    {"vd.Game", registerLegacyGameTable},
    {nullptr, nullptr}};
