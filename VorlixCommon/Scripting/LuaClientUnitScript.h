#pragma once
// The script type "ClientUnit": the client-side script instances of script-driven units. Each
// instance reaches its unit through its field `clientUnit`, a ClientUnit value holding the unit's
// id. The client unit manager keeps the instances' references.
#include <lua.hpp>

#include <cstdint>

class LuaManager;

// What the script type needs of the client unit manager; the manager installs an implementation
// in g_pLuaClientUnitLinks while it lives. Without one no unit is known.
class LuaClientUnitLinks {
public:
    virtual ~LuaClientUnitLinks() = default;
    // False, changing nothing, when no unit has the id.
    virtual bool setScriptRef(std::uint32_t unitId, std::int32_t scriptRef) = 0;
    // -2 (no reference) when no unit has the id.
    virtual std::int32_t getScriptRef(std::uint32_t unitId) const = 0;
};
extern LuaClientUnitLinks* g_pLuaClientUnitLinks;

bool setupClientUnitScript(LuaManager& manager, std::uint32_t unitId, std::int32_t scriptRef, std::uint32_t instanceId);
std::int32_t getClientUnitScriptRef(std::uint32_t unitId);
// Enters the type into the manager, and the ClientUnit value type (property id, getId, __eq by id,
// its id as its serialised form) into the manager's VM.
bool registerClientUnitScriptType(LuaManager& manager);
void luaPushClientUnit(lua_State* L, std::uint32_t unitId);
