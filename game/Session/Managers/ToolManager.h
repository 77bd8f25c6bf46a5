#pragma once
// The tools players hold and their database.
#include <cstdint>

class ToolManager {
public:
    virtual ~ToolManager() = default;
    virtual void loadToolDatabase() = 0;
    virtual void cleanup() = 0;
    virtual void onGameTick(std::uint32_t ticks) = 0;
    virtual void synchronizedUpdate(float dt) = 0;
    virtual void update(float dt) = 0;
    virtual void synchronize(float dt) = 0;
};
