#pragma once
// Shared content: subscriptions, downloads and the items a session requires.
#include <vector>

#include "game/Application/GameInfo.h"

class WorkshopManager {
public:
    virtual ~WorkshopManager() = default;
    virtual void start() = 0;
    virtual void startSecondStep() = 0;
    virtual void update() = 0;
    // 0 all available, 2 or 3 missing, other values while downloading (percent in progress).
    virtual int checkRequiredItems(const std::vector<ContentId>& content, float& percent) = 0;
    virtual void releaseSessionItems() = 0;
};
