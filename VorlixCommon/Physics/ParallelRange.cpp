#include "VorlixCommon/Physics/ParallelRange.h"

#include <algorithm>
#include <atomic>

#include "platform/tasks/TaskLayer.h"

std::int32_t g_physicsTaskApi = 0;
std::int32_t g_physicsBaseCount = 0;

namespace {
std::atomic<std::uint64_t> s_dispatchCount{0};
}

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

std::uint64_t parallelRangeDispatchCount()
{
    return s_dispatchCount.load(std::memory_order_relaxed);
}
