/*
 * Keeps one replaceable clock for the process: readings come from the installed function, or from
 * the platform's ticks while it is empty.
 */
#include "game/Application/AppClock.h"

#include "platform/clock/Clock.h"

namespace {
AppClockFunction& clockOverride()
{
    static AppClockFunction clock;
    return clock;
}
}  // namespace

std::int64_t appClockNanoseconds()
{
    const AppClockFunction& clock = clockOverride();
    if (clock) return clock();
    return static_cast<std::int64_t>(platform::clockTicks());
}

void setAppClock(AppClockFunction clock) { clockOverride() = std::move(clock); }
