#pragma once
// The registration operations of the older API's object tables, one per table.
#include <lua.hpp>

#include <cstdint>

class LuaVM;

bool registerLegacyCharacterTable(LuaVM& vm);
bool registerLegacyShapeTable(LuaVM& vm);
bool registerLegacyBodyTable(LuaVM& vm);
bool registerLegacyControllerTable(LuaVM& vm);
bool registerLegacyContainerTable(LuaVM& vm);
bool registerLegacyHarvestableTable(LuaVM& vm);
bool registerLegacyWorldTable(LuaVM& vm);
bool registerLegacyNetworkTable(LuaVM& vm);
bool registerLegacyProjectileTable(LuaVM& vm);
bool registerLegacyGameTable(LuaVM& vm);

// A character value as a host hands it to a script.
void pushLegacyCharacter(lua_State* L, std::int32_t id, std::uint64_t steamId);
