#pragma once
// The client's view of script-driven units.
#include <cstdint>

class ClientUnitManager {
public:
    virtual ~ClientUnitManager() = default;
    virtual void initialize() = 0;
    virtual void cleanup() = 0;
    virtual void onGameTick(std::uint32_t ticks) = 0;
    virtual void update(float dt) = 0;
    virtual void synchronize() = 0;
};
