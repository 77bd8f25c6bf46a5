/*
 * Arithmetic for the main loop's pacing, free of state and clock reads.
 */
#include "game/Application/FramePacing.h"

#include <algorithm>
#include <cmath>

double frameRateCap(std::optional<float> setting)
{
    double cap = setting ? static_cast<double>(*setting) : static_cast<double>(300.0f);
    if (cap > 1000.0) cap = 1000.0;
    // Negated so that NaN, which passes the test above unchanged, also becomes 300.
    if (!(cap > 0.0)) cap = 300.0;
    if (cap < kMinimumFrameRateCap) cap = kMinimumFrameRateCap;
    return cap;
}

double clampFrameTime(double elapsedSeconds) { return elapsedSeconds > kFrameTimeClamp ? kFrameTimeClamp : elapsedSeconds; }

double frameWaitSleepSeconds(double remainingSeconds)
{
    const double sleep = remainingSeconds - kFrameWaitSpinMargin;
    if (!(sleep >= kFrameWaitShortestSleep)) return 0.0;
    // With 0.0205 s left, 0.020 remains after the margin and is cut to 0.010.
    return std::min(sleep, kFrameWaitSlice);
}
