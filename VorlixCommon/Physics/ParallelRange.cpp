#include "VorlixCommon/Physics/ParallelRange.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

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

namespace {

// What the threads of one claimed loop share. Helpers hold it by a shared pointer: one that
// starts only after the loop is done finds nothing left to claim and touches nothing else.
struct ClaimState {
    std::atomic<std::int32_t> next{0};
    std::atomic<std::int32_t> done{0};
    std::int32_t n = 0;
    std::int32_t chunk = 1;
    const std::function<void(std::int32_t, std::int32_t)>* body = nullptr;

    void claimAll()
    {
        for (std::int32_t first = next.fetch_add(chunk, std::memory_order_relaxed); first < n;
             first = next.fetch_add(chunk, std::memory_order_relaxed)) {
            const std::int32_t last = std::min(first + chunk, n);
            (*body)(first, last);
            done.fetch_add(last - first, std::memory_order_release);
        }
    }
};

}  // namespace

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
    auto state = std::make_shared<ClaimState>();
    state->n = n;
    state->chunk = chunk > 0 ? chunk : std::max<std::int32_t>(1, n / (threads * kChunksPerThread));
    state->body = &body;
    // The calling thread works too and waits only for items in hand, never for a helper that has
    // not started yet (on a busy machine one may not start for milliseconds).
    for (std::int32_t helper = 1; helper < threads; ++helper) platform::tasks::startJob([state] { state->claimAll(); });
    state->claimAll();
    for (int spins = 0; state->done.load(std::memory_order_acquire) < n; ++spins) {
        if (spins > 64) std::this_thread::yield();
    }
}

std::uint64_t parallelRangeDispatchCount()
{
    return s_dispatchCount.load(std::memory_order_relaxed);
}
