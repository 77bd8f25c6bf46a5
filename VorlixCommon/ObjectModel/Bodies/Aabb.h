#pragma once
// A float box in world units.
#include <cstdint>

#include <LinearMath/btVector3.h>

struct Aabb {
    enum State : std::uint8_t {
        Empty = 0,
        Infinite = 1,
        Finite = 2,
    };
    btVector3 min{0, 0, 0};
    btVector3 max{0, 0, 0};
    State state = Empty;
};
