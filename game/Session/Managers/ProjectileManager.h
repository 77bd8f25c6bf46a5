#pragma once
// Projectiles in flight and their definitions.
#include <cstdint>
#include <string>

class ProjectileManager {
public:
    virtual ~ProjectileManager() = default;
    virtual void loadDefinitionFile(const std::string& path) = 0;
    virtual void onGameTick(std::uint32_t ticks) = 0;
    // Simulation step, once per tick of the frame.
    virtual void advanceTick(std::uint32_t tick) = 0;
    virtual void preRender(float dt) = 0;
    virtual void clear() = 0;
};
