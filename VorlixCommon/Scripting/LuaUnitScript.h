#pragma once
// The script type "Unit": the host's script instances of script-driven units. The unit manager
// keeps each instance's reference with its unit.
#include <cstdint>

class LuaManager;

// What the script type needs of the unit manager, installed in g_pLuaUnitLinks while it lives.
// Without one no unit is known.
class LuaUnitLinks {
public:
    virtual ~LuaUnitLinks() = default;
    // False, changing nothing, when no unit has the id.
    virtual bool setUnitScriptRef(std::uint32_t unitId, std::int32_t scriptRef) = 0;
    // -1 (no instance) when no unit has the id.
    virtual std::int32_t getUnitScriptRef(std::uint32_t unitId) const = 0;
};
extern LuaUnitLinks* g_pLuaUnitLinks;

bool registerUnitScriptType(LuaManager& manager);
