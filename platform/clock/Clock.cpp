/*
 * Reads the steady clock in nanoseconds and scales it to seconds: 1,500,000,000 ticks are 1.5
 * seconds.
 */
#include "platform/clock/Clock.h"

#include <chrono>

namespace platform {

std::uint64_t clockTicks()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
}

double clockSeconds()
{
    return static_cast<double>(clockTicks()) / static_cast<double>(clockFrequency());
}

}  // namespace platform
