#pragma once
// The one loop every parallel pass of a physics step goes through.
#include <cstdint>
#include <functional>

// 3: parallel loops run on the task layer's pool; any other value runs them on the calling
// thread. The first PhysicsBase sets it to 3; tests set it to compare serial and parallel steps.
extern std::int32_t g_physicsTaskApi;
// Live PhysicsBase objects.
extern std::int32_t g_physicsBaseCount;

constexpr std::int32_t kPhysicsTaskApiParallel = 3;

// Runs body(first, last) over [0, n) in blocks of at most `grain` items. In parallel mode a
// count not above the grain runs inline; otherwise blocks start at 0, grain, 2*grain ... and the
// call returns when every block is done. In any other mode the body runs once over [0, n).
void parallelRange(std::int32_t n, std::int32_t grain, const std::function<void(std::int32_t first, std::int32_t last)>& body);

// Counts the loops that were handed to the pool (tests check the inline rule with it).
std::uint64_t parallelRangeDispatchCount();
