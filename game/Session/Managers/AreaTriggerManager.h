#pragma once
// The session's trigger volumes and what they report.
#include <cstdint>

class AreaTriggerManager {
public:
    virtual ~AreaTriggerManager() = default;
};
