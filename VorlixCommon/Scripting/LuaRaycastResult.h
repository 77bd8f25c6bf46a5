#pragma once
// What a script keeps of a raycast: the fields of the physics layer's result it may read.
#include <lua.hpp>

#include <cstdint>

struct RaycastResult;

struct LuaRaycastRecord {
    bool valid = false;
    float originWorld[3] = {};
    float directionWorld[3] = {};
    float normalWorld[3] = {};
    float normalLocal[3] = {};
    float pointWorld[3] = {};
    float pointLocal[3] = {};
    std::uint8_t type = 1;
    std::int32_t id = 0;
    std::int32_t shapeIndex = -1;
    float fraction = 0.0f;
};

LuaRaycastRecord toLuaRaycastRecord(const RaycastResult& result);
void luaPushRaycastResult(lua_State* L, const LuaRaycastRecord& record);
// The name of a hit kind, "unknown" for a kind without one.
const char* raycastTypeName(std::uint8_t type);
