#include "platform/memory/HeapPolicy.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::memory {

namespace {

// Blocks up to the library's largest mapping threshold come from the heap, and up to this much
// free memory at its top stays mapped: more than a thread's heap can hold, so those never shrink.
constexpr int kMapAbove = 32 * 1024 * 1024;
constexpr int kTrimAbove = 256 * 1024 * 1024;
// The library's own default.
constexpr int kTrimWhileReleasing = 128 * 1024;

std::atomic<bool> g_keeping{false};
std::atomic<int> g_releases{0};

}  // namespace

void keepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMapAbove);
    mallopt(M_TRIM_THRESHOLD, g_releases.load() > 0 ? kTrimWhileReleasing : kTrimAbove);
    g_keeping = true;
#endif
}

void startMassRelease()
{
#if defined(__GLIBC__)
    if (g_releases.fetch_add(1) == 0 && g_keeping)
        mallopt(M_TRIM_THRESHOLD, kTrimWhileReleasing);
#endif
}

void endMassRelease()
{
#if defined(__GLIBC__)
    if (g_releases.fetch_sub(1) == 1 && g_keeping)
        mallopt(M_TRIM_THRESHOLD, kTrimAbove);
#endif
}

}  // namespace platform::memory
