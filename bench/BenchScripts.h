// The script type the scripting benchmarks create their instances under: each instance's script
// table is kept by object id, as a game object keeps its own.
#pragma once

#include <cstdint>
#include <map>

#include "VorlixCommon/Scripting/LuaManager.h"

namespace bench {

constexpr std::uint8_t kBenchType = 3;

inline std::map<std::uint32_t, std::int32_t>& scriptRefs()
{
    static std::map<std::uint32_t, std::int32_t> refs;
    return refs;
}

inline bool keepScriptRef(LuaManager&, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t)
{
    scriptRefs()[objectId] = scriptRef;
    return true;
}

inline std::int32_t scriptRefOf(std::uint32_t objectId)
{
    const auto found = scriptRefs().find(objectId);
    return found == scriptRefs().end() ? -1 : found->second;
}

}  // namespace bench
