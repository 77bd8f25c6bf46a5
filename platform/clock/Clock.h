#pragma once
#include <cstdint>

namespace platform {

// High-resolution monotonic clock.
// Ticks are nanoseconds, so the frequency is fixed.
std::uint64_t clockTicks();
constexpr std::uint64_t clockFrequency() { return 1000000000ull; }
double clockSeconds();

}  // namespace platform
