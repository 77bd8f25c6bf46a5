/*
 * Defines the program-wide allocation counters, both starting at zero.
 */
#include "VorlixCommon/Framework/AllocationCounters.h"

std::atomic<std::int32_t> g_allocationsMade{0};
std::atomic<std::int32_t> g_allocationsLive{0};
