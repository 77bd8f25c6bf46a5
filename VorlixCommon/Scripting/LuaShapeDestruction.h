#pragma once
// The removal of a part that a script asks for, carried out by the host's request handling on a
// later tick.
#include <cstdint>
#include <functional>

struct ShapeDestructionRequest {
    std::int32_t bodyId = -1;
    std::int32_t childShapeId = -1;
    // Removes the part whatever its quality level.
    std::uint8_t force = 0;
};

// Installed by the host session; without it destroyPart queues nothing.
extern std::function<void(const ShapeDestructionRequest&)> g_luaShapeDestructionQueue;
