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
    // 0 all available, 1 while they are fetched (progress is the share present, 0 to 1), 2 or 3
    // missing. Dependencies of the items present are appended to the list.
    virtual int checkRequiredItems(std::vector<ContentId>& content, float& progress) = 0;
    virtual void releaseSessionItems() = 0;
};
