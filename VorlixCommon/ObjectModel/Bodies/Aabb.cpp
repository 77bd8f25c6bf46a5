/*
 * Grows a box by a point or another box, deciding by state first, because the corners of empty or
 * infinite boxes must not enter the minimum and maximum.
 */
#include "VorlixCommon/ObjectModel/Bodies/Aabb.h"

const Aabb Aabb::NullAabb{};

void Aabb::extend(const btVector3& point)
{
    if (state == Infinite) return;
    if (state == Empty) {
        min = max = point;
        state = Finite;
        return;
    }
    min.setMin(point);
    max.setMax(point);
}

void Aabb::merge(const Aabb& other)
{
    if (other.state == Empty || state == Infinite) return;
    if (state == Empty) {
        *this = other;
        return;
    }
    if (other.state == Infinite) {
        state = Infinite;
        return;
    }
    min.setMin(other.min);
    max.setMax(other.max);
}
