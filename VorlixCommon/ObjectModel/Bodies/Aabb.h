#pragma once
// A float box in world units with two states beside the finite one: empty (nothing; the corners
// mean nothing) and infinite (everything). A zero-filled box is empty.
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

    // The process-wide empty box; code that must not store an empty box compares against it.
    static const Aabb NullAabb;

    // An infinite box stays as it is; an empty one becomes the point.
    void extend(const btVector3& point);
    // Empty boxes add nothing; an infinite one makes this infinite (its corners are kept).
    void merge(const Aabb& other);

    // Equal states, and for finite boxes equal corners: all empty boxes are equal, whatever their
    // corners hold, and so are all infinite ones.
    friend bool operator==(const Aabb& a, const Aabb& b)
    {
        if (a.state != b.state) return false;
        return a.state != Finite || (a.min == b.min && a.max == b.max);
    }
    friend bool operator!=(const Aabb& a, const Aabb& b) { return !(a == b); }
};
