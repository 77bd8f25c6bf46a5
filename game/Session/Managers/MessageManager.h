#pragma once
// Delivers broadcast messages to their receivers.
#include <cstdint>

class MessageManager {
public:
    virtual ~MessageManager() = default;
    // Hands the broadcasts waiting for local delivery to their receivers.
    virtual void dispatchBroadcasts() = 0;
    virtual bool hasPendingBroadcasts() const = 0;
    // 0 until the server is known.
    virtual std::uint64_t getServerId() const = 0;
    virtual void setServerId(std::uint64_t serverId) = 0;
};
