#pragma once
// Inventories and chests of every player and part.
#include <cstdint>

class ContainerManager2 {
public:
    virtual ~ContainerManager2() = default;
    virtual void onGameTick(std::uint32_t ticks) = 0;
    // The local player's own inventory exists afterwards.
    virtual void ensureOwnContainer() = 0;
    virtual bool hasOwnContainer() const = 0;
};
