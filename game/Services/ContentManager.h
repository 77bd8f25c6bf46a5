#pragma once
// Installed mod content: loads the items a session names and tells listeners what came and went.
#include <cstddef>
#include <vector>

#include "game/Application/GameInfo.h"

class ContentManager {
public:
    virtual ~ContentManager() = default;
    virtual void start() = 0;
    virtual void cleanup() = 0;
    virtual void dispatchContentAdded() = 0;
    virtual void dispatchContentRemoved() = 0;
    // Non-zero on failure.
    virtual int loadContent(const std::vector<ContentId>& content) = 0;
    virtual void unloadContent(const std::vector<ContentId>& content) = 0;
    virtual std::size_t loadedCount() const = 0;
};
