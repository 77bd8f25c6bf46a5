#pragma once
// The world the client shows, and the callbacks it gives that world's physics.
#include <cstdint>
#include "VorlixCommon/Framework/MathTypes.h"

class World;

class ClientWorld {
public:
    virtual ~ClientWorld() = default;
    virtual void initialize() = 0;
    // Shows the world (none at session end) and makes it the world manager's current world.
    virtual void init(World* world, const Vec3f& spawn) = 0;
    virtual void onGameTick(std::uint32_t ticks) = 0;
    virtual void preRender(float dt) = 0;
    virtual void update(float dt) = 0;
    virtual void cleanup() = 0;
    // (1, 0, 0) without a world.
    virtual Vec3f getWorldVector() const = 0;
};
