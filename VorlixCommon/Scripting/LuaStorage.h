#pragma once
// The store of one scripted object: kept by the host under {id, any world, channel 40 + kind},
// saved with the game and never sent to clients.
#include <lua.hpp>

#include <cstdint>

#include "VorlixCommon/Scripting/ScriptBlobStore.h"

struct LuaStorage {
    std::uint32_t id = 0;
    // 1 for scripted parts.
    std::uint8_t kind = 1;
};

ScriptBlobKey storageBlobKey(const LuaStorage& storage);
std::uint8_t storageBlobFlags(const LuaStorage& storage);
void luaPushStorage(lua_State* L, const LuaStorage& storage);
