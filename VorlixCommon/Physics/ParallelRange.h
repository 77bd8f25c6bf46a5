#pragma once
// The loops every parallel pass of a physics step goes through.
#include <cstdint>
#include <functional>
#include <vector>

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

// Work is estimated in nanoseconds of one thread's time. Waking a pool thread, handing it work and
// waiting for it to finish costs a few microseconds on a quiet machine and far more on a busy one,
// so a thread is taken on only for this much work of its own.
constexpr std::int64_t kWorkPerThreadNs = 25'000;

// The threads a loop of `workNs` is worth spreading over: 1 (inline) below two threads' worth,
// otherwise one per kWorkPerThreadNs, at most the pool's concurrency. Always 1 outside parallel mode.
std::int32_t threadsForWork(std::int64_t workNs);

// Runs body(first, last) over [0, n) on up to `threads` threads (as threadsForWork gives): the
// calling thread and helper threads that the physics keeps for these loops, one per processor.
// The items are split into even shares, one per thread; a thread works through its own share a
// few items at a time and then takes from the others', so that one costly item or one thread held
// up elsewhere does not keep the others waiting. The calling thread never waits for a helper that
// has not started. With one thread, or outside parallel mode, the body runs once over [0, n) on
// the calling thread. A chunk of 0 lets the loop choose how many items a thread claims at once.
void parallelClaim(std::int32_t n, std::int32_t threads, const std::function<void(std::int32_t first, std::int32_t last)>& body,
                   std::int32_t chunk = 0);

// As parallelClaim, with the shares given: thread p starts on [starts[p], starts[p + 1]), and
// starts.back() items in all. Loops whose items belong with what a thread touched in an earlier
// loop give it those items, so that it finds them in its own cache.
void parallelClaimShares(const std::vector<std::int32_t>& starts, const std::function<void(std::int32_t first, std::int32_t last)>& body,
                         std::int32_t chunk = 0);

// The calling thread's place in the claimed loop it is working in: 0 for the thread that started
// the loop, and outside any loop; h for helper h.
std::int32_t currentLoopPlace();

// Wakes the threads that loops of `threads` threads (as threadsForWork gives) will want, so that
// they are up when the first such loop comes: a sleeping thread takes far longer to wake than a
// loop of a small scene takes. Nothing outside parallel mode.
void wakeLoopHelpers(std::int32_t threads);

// Counts the loops that were handed to the pool (tests check the inline rule with it).
std::uint64_t parallelRangeDispatchCount();
