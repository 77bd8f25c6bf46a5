#pragma once
// An explosion a host script sets off; the session's explosion handling carries it out.
#include <cstdint>
#include <functional>
#include <string>

#include "VorlixCommon/Framework/Uuid.h"

// What a script may ask of an explosion: the volume's work grows with the cube of its radius, and
// a request carries its level in 8 bits.
inline constexpr float kMaxScriptExplosionRadius = 32.0f;
inline constexpr std::int32_t kMaxScriptExplosionLevel = 255;

struct LuaExplosionRequest {
    float position[3] = {};
    std::int32_t level = 0;
    float destructionRadius = 0.0f;
    float impulseRadius = 0.0f;
    float impulseStrength = 0.0f;
    // Looked up as given, then prefixed with the calling content's key.
    std::string effectName;
    Uuid contentKey;
    std::int32_t sparedShapeId = -1;
};

// Installed by the host session. Returns false when a named effect exists neither as given nor
// under the content's key. Without a handler explode does nothing.
extern std::function<bool(const LuaExplosionRequest&)> g_luaExplosionHandler;
