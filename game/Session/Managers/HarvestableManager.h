#pragma once
// The session's harvestable objects (plants, ores) and their respawning.
#include <cstdint>

class HarvestableManager {
public:
    virtual ~HarvestableManager() = default;
};
