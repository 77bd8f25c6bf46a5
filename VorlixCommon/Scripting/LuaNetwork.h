#pragma once
// The "Network" value of a script instance: who the instance is, so that its messages reach the
// other half of the same instance.
#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct LuaNetwork {
    std::uint32_t objectId = 0;
    std::int32_t scriptRef = -1;
    std::uint32_t instanceId = 0;
    std::uint16_t worldId = 0;
    std::uint8_t scriptTypeID = 0;
};

void luaPushNetwork(lua_State* L, const LuaNetwork& network);

// The script data packet: name length (u32, big-endian), the name, the type byte, then the
// script values of the argument at valueIndex (none when valueIndex is 0).
std::vector<std::uint8_t> buildScriptDataPacket(lua_State* L, const std::string& name, std::uint8_t scriptTypeID,
                                                int valueIndex);
