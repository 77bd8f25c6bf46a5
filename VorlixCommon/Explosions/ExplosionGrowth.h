#pragma once
// The growth loop that explosion boxes and merge boxes share: while a direction is open, visit
// x, y, z in turn, the + side of an axis first, one layer per open direction per pass. A face at
// its limit is clamped to it and closes (on the + side the - side of that axis then waits for the
// next pass); a face whose test fails closes after onBlocked has seen it.
#include "VorlixCommon/Framework/Vec3i.h"

template <typename Box, typename TryFace, typename OnBlocked>
void growExplosionBox(Box& box, const Vec3i& minLimit, const Vec3i& maxLimit, TryFace&& tryFace,
                      OnBlocked&& onBlocked)
{
    while (!box.m_setOpenPositive.empty() || !box.m_setOpenNegative.empty()) {
        for (int axis = 0; axis < 3; ++axis) {
            if (box.m_setOpenPositive.contains(axis)) {
                if (box.m_max[axis] >= maxLimit[axis]) {
                    box.m_max[axis] = maxLimit[axis];
                    box.m_setOpenPositive.erase(axis);
                    continue;
                }
                if (!tryFace(axis, true)) {
                    onBlocked(axis, true);
                    box.m_setOpenPositive.erase(axis);
                }
            }
            if (box.m_setOpenNegative.contains(axis)) {
                if (box.m_min[axis] <= minLimit[axis]) {
                    box.m_min[axis] = minLimit[axis];
                    box.m_setOpenNegative.erase(axis);
                } else if (!tryFace(axis, false)) {
                    onBlocked(axis, false);
                    box.m_setOpenNegative.erase(axis);
                }
            }
        }
    }
}
