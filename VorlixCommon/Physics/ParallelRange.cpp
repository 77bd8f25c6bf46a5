#include "VorlixCommon/Physics/ParallelRange.h"

#include <algorithm>
#include <atomic>

#include "platform/tasks/TaskLayer.h"

std::int32_t g_physicsTaskApi = 0;
std::int32_t g_physicsBaseCount = 0;

namespace {
std::atomic<std::uint64_t> s_dispatchCount{0};

// A thread claims about this many chunks of a loop's items in all: small enough that the
// threads finish close together, large enough that claiming stays a small share of the work.
constexpr std::int32_t kChunksPerThread = 8;
}  // namespace

void parallelRange(std::int32_t n, std::int32_t grain, const std::function<void(std::int32_t, std::int32_t)>& body)
{
    if (n <= 0) return;
    if (g_physicsTaskApi != kPhysicsTaskApiParallel || n <= grain || grain <= 0) {
        body(0, n);
        return;
    }
    s_dispatchCount.fetch_add(1, std::memory_order_relaxed);
    const std::size_t blocks = static_cast<std::size_t>((n + grain - 1) / grain);
    platform::tasks::parallelFor(0, blocks, [&](std::size_t block) {
        const std::int32_t first = static_cast<std::int32_t>(block) * grain;
        body(first, std::min(first + grain, n));
    });
}

std::int32_t threadsForWork(std::int64_t workNs)
{
    if (g_physicsTaskApi != kPhysicsTaskApiParallel) return 1;
    const std::int64_t worth = workNs / kWorkPerThreadNs;
    const std::int64_t pool = static_cast<std::int64_t>(platform::tasks::currentConcurrency());
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min(worth, pool)));
}

void parallelClaim(std::int32_t n, std::int32_t threads, const std::function<void(std::int32_t, std::int32_t)>& body,
                   std::int32_t chunk)
{
    if (n <= 0) return;
    threads = std::min(threads, n);
    if (g_physicsTaskApi != kPhysicsTaskApiParallel || threads <= 1) {
        body(0, n);
        return;
    }
    s_dispatchCount.fetch_add(1, std::memory_order_relaxed);
    if (chunk <= 0) chunk = std::max<std::int32_t>(1, n / (threads * kChunksPerThread));
    std::atomic<std::int32_t> next{0};
    platform::tasks::parallelFor(0, static_cast<std::size_t>(threads), [&](std::size_t) {
        for (std::int32_t first = next.fetch_add(chunk, std::memory_order_relaxed); first < n;
             first = next.fetch_add(chunk, std::memory_order_relaxed)) {
            body(first, std::min(first + chunk, n));
        }
    });
}

std::uint64_t parallelRangeDispatchCount()
{
    return s_dispatchCount.load(std::memory_order_relaxed);
}
