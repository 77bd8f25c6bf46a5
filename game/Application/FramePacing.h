#pragma once
// Frame-rate cap and frame-time clamp of the main loop.
#include <optional>

// The frame time handed to the states never exceeds 0.075 s; the single-precision constant is
// widened, so the clamp reads 0.07500000298023224.
constexpr double kFrameTimeClamp = static_cast<double>(0.075f);

// The lowest cap honoured. The loop pumps the window, hears a quit and reads input once per
// frame, so a cap near zero ("FrameRateCap": 0.001 asks for one frame in 1000 s) would leave the
// game unable to draw or quit; below 10 frames per second every input waits more than 0.1 s.
constexpr double kMinimumFrameRateCap = 10.0;

// While it waits for the cap the loop sleeps in slices of at most this long, so that a quit
// arriving meanwhile is noticed quickly, and stops sleeping this long before the frame is due:
// a sleep may overshoot by the scheduler's slack, so the last stretch only yields.
constexpr double kFrameWaitSlice = 0.010;
constexpr double kFrameWaitSpinMargin = 0.0005;
// A shorter sleep is not worth a trip through the scheduler.
constexpr double kFrameWaitShortestSleep = 0.0001;

// Frames per second from the "FrameRateCap" setting: 300 when absent, at most 1000, 300 for
// values of 0 or less (or not a number), and at least kMinimumFrameRateCap otherwise.
double frameRateCap(std::optional<float> setting);
double clampFrameTime(double elapsedSeconds);

// How long one poll of the cap wait sleeps when `remainingSeconds` are left before the next
// frame is due; 0 means give up the time slice instead.
double frameWaitSleepSeconds(double remainingSeconds);
