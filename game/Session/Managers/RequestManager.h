#pragma once
// The server's handling of client requests.
#include <cstdint>

class RequestManager {
public:
    virtual ~RequestManager() = default;
    virtual void bindEffects() = 0;
    virtual void onGameTick(std::uint32_t ticks) = 0;
};
