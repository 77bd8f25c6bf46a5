#pragma once
// Frame-rate cap and frame-time clamp of the main loop.
#include <optional>

// The frame time handed to the states never exceeds 0.075 s; the single-precision constant is
// widened, so the clamp reads 0.07500000298023224.
constexpr double kFrameTimeClamp = static_cast<double>(0.075f);

// Frames per second from the "FrameRateCap" setting: 300 when absent, at most 1000, and 300 for
// values of 0 or less (or not a number).
double frameRateCap(std::optional<float> setting);
double clampFrameTime(double elapsedSeconds);
