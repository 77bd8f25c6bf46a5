#include "VorlixCommon/Physics/ParallelRange.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "VorlixCommon/Physics/SpinLock.h"
#include "platform/crash/CrashReporter.h"
#include "platform/tasks/TaskLayer.h"

std::int32_t g_physicsTaskApi = 0;
std::int32_t g_physicsBaseCount = 0;

namespace {
std::atomic<std::uint64_t> s_dispatchCount{0};

// A thread claims about this many chunks of a loop's items in all: small enough that the
// threads finish close together, large enough that claiming stays a small share of the work.
constexpr std::int32_t kChunksPerThread = 8;

thread_local std::int32_t t_loopPlace = 0;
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

constexpr std::int32_t kMostParticipants = 64;

// What the threads of one claimed loop share. The items are split into one even share per
// participant; each works through its own share first, a chunk at a time, then helps with the
// shares of the others. A participant keeps its place from loop to loop, so the same thread
// tends to touch the same bodies in every pass of a step and finds them in its own cache.
struct ClaimState {
    struct alignas(64) Share {
        std::atomic<std::int32_t> next{0};
        std::int32_t end = 0;
    };
    Share shares[kMostParticipants];
    alignas(64) std::atomic<std::int32_t> done{0};
    std::atomic<std::uint64_t> joined{0};  // participants that took part, by place
    std::int32_t n = 0;
    std::int32_t participants = 1;
    std::int32_t chunk = 1;
    const std::function<void(std::int32_t, std::int32_t)>* body = nullptr;

    // Share p is [starts[p], starts[p + 1]); without starts the shares are even.
    void setUp(std::int32_t count, std::int32_t threads, std::int32_t chunkSize, const std::int32_t* starts)
    {
        n = count;
        participants = threads;
        chunk = chunkSize;
        done.store(0, std::memory_order_relaxed);
        joined.store(1, std::memory_order_relaxed);
        for (std::int32_t p = 0; p < threads; ++p) {
            const std::int32_t first = starts ? starts[p] : static_cast<std::int32_t>(std::int64_t(count) * p / threads);
            const std::int32_t end = starts ? starts[p + 1] : static_cast<std::int32_t>(std::int64_t(count) * (p + 1) / threads);
            shares[p].next.store(first, std::memory_order_relaxed);
            shares[p].end = end;
        }
    }

    // Participant p: its own share, then everyone else's, from the next one on.
    void claimAll(std::int32_t p)
    {
        const std::int32_t outerPlace = t_loopPlace;
        t_loopPlace = p;
        for (std::int32_t k = 0; k < participants; ++k) {
            Share& share = shares[(p + k) % participants];
            // Items are counted done once per share: every thread counting each chunk on the one
            // shared counter made them queue for its cache line.
            std::int32_t finished = 0;
            for (std::int32_t first = share.next.fetch_add(chunk, std::memory_order_relaxed); first < share.end;
                 first = share.next.fetch_add(chunk, std::memory_order_relaxed)) {
                const std::int32_t last = std::min(first + chunk, share.end);
                (*body)(first, last);
                finished += last - first;
            }
            if (finished > 0) done.fetch_add(finished, std::memory_order_release);
        }
        t_loopPlace = outerPlace;
    }
};

// Threads that help the physics loops, each with a fixed place: helper h is participant h of
// every loop it joins. The loops of one step follow each other a few microseconds apart, and
// waking a sleeping thread costs more than most of them take, so a helper that has just worked
// keeps looking for the next loop for a short while before it sleeps. A helper that no loop
// wanted sleeps at once: spinning, it would take turns on its processor with threads that work.
//
// Loops are offered in slots that live as long as the process, so a helper never holds a loop
// that may be gone: it enters a slot, checks that the slot still offers the loop it saw, and
// the offering thread reuses a slot only once nobody is inside.
class HelperTeam {
public:
    static HelperTeam& instance()
    {
        // Leaked on purpose: helpers may still be looking for work while the process exits.
        static HelperTeam* s_team = new HelperTeam(std::min<unsigned>(platform::tasks::processorCount(), kMostParticipants));
        return *s_team;
    }

    // Runs the loop with the helpers; false when every slot is taken (the caller runs it alone).
    bool run(std::int32_t n, std::int32_t threads, std::int32_t chunk, const std::int32_t* starts,
             const std::function<void(std::int32_t, std::int32_t)>& body)
    {
        Slot* slot = nullptr;
        for (Slot& candidate : m_slots) {
            bool expected = false;
            if (candidate.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
                slot = &candidate;
                break;
            }
        }
        if (!slot) return false;
        ClaimState& state = slot->state;
        state.body = &body;
        state.setUp(n, threads, chunk, starts);
        const std::uint64_t ticket = slot->ticket.load(std::memory_order_relaxed) + 1;  // odd: open
        slot->ticket.store(ticket, std::memory_order_seq_cst);
        m_generation.fetch_add(1, std::memory_order_seq_cst);
        wake(threads);
        // The calling thread is participant 0. It waits only for items in hand, never for a
        // helper that has not started yet (on a busy machine one may not start for milliseconds).
        state.claimAll(0);
        for (int spins = 0; state.done.load(std::memory_order_acquire) < n; ++spins) {
            if (spins > 64) std::this_thread::yield();
        }
        slot->ticket.store(ticket + 1, std::memory_order_seq_cst);
        for (int spins = 0; slot->inside.load(std::memory_order_seq_cst) > 0; ++spins) {
            if (spins > 64) std::this_thread::yield();
            else spinPause();
        }
        slot->taken.store(false, std::memory_order_release);
        return true;
    }

    // Wakes the helpers that loops of this many threads want.
    void wake(std::int32_t threads)
    {
        const std::int32_t wanted = std::min<std::int32_t>(threads, static_cast<std::int32_t>(m_helpers.size()));
        for (std::int32_t h = 1; h < wanted; ++h) {
            Helper& helper = *m_helpers[static_cast<std::size_t>(h)];
            if (helper.sleeping.load(std::memory_order_seq_cst)) {
                helper.bell.fetch_add(1, std::memory_order_seq_cst);
                helper.bell.notify_one();
            }
        }
    }

private:
    static constexpr int kSlots = 16;
    struct Slot {
        std::atomic<bool> taken{false};
        std::atomic<std::uint64_t> ticket{0};  // odd while a loop is offered
        std::atomic<std::int32_t> inside{0};
        ClaimState state;
    };
    struct alignas(64) Helper {
        std::atomic<bool> sleeping{false};
        std::atomic<std::uint32_t> bell{0};  // rung to wake the helper
    };

    explicit HelperTeam(unsigned processors)
    {
        for (unsigned h = 0; h < std::max(processors, 1u); ++h) m_helpers.push_back(std::make_unique<Helper>());
        for (unsigned h = 1; h < processors; ++h) std::thread([this, h] {
            platform::crash::installThreadSignalStack();
            helper(static_cast<std::int32_t>(h));
        }).detach();
    }

    // Joins every offered loop that wants this place; true if it joined one.
    bool joinOffers(std::int32_t place)
    {
        bool joinedAny = false;
        const std::uint64_t bit = std::uint64_t(1) << place;
        for (Slot& slot : m_slots) {
            const std::uint64_t ticket = slot.ticket.load(std::memory_order_acquire);
            if (!(ticket & 1)) continue;
            slot.inside.fetch_add(1, std::memory_order_seq_cst);
            if (slot.ticket.load(std::memory_order_seq_cst) == ticket && place < slot.state.participants &&
                !(slot.state.joined.fetch_or(bit, std::memory_order_acq_rel) & bit)) {
                slot.state.claimAll(place);
                joinedAny = true;
            }
            slot.inside.fetch_sub(1, std::memory_order_seq_cst);
        }
        return joinedAny;
    }

    void helper(std::int32_t place)
    {
        using Clock = std::chrono::steady_clock;
        constexpr auto kLookFor = std::chrono::microseconds(200);
        Helper& self = *m_helpers[static_cast<std::size_t>(place)];
        Clock::time_point lookUntil = Clock::now();
        for (;;) {
            const std::uint64_t seen = m_generation.load(std::memory_order_seq_cst);
            if (joinOffers(place)) {
                lookUntil = Clock::now() + kLookFor;
                continue;
            }
            bool changed = false;
            for (int spins = 0; !changed; ++spins) {
                changed = m_generation.load(std::memory_order_acquire) != seen;
                if ((spins & 63) == 0 && Clock::now() > lookUntil) break;
                spinPause();
            }
            if (changed) continue;
            const std::uint32_t bell = self.bell.load(std::memory_order_seq_cst);
            self.sleeping.store(true, std::memory_order_seq_cst);
            if (m_generation.load(std::memory_order_seq_cst) == seen) self.bell.wait(bell, std::memory_order_seq_cst);
            self.sleeping.store(false, std::memory_order_seq_cst);
            // Woken: a loop that wants this helper is offered or about to be.
            lookUntil = Clock::now() + kLookFor;
        }
    }

    Slot m_slots[kSlots];
    std::vector<std::unique_ptr<Helper>> m_helpers;
    alignas(64) std::atomic<std::uint64_t> m_generation{0};
};

}  // namespace

namespace {

// The loop on the helpers, or on the calling thread alone when every offer slot is taken.
void claimOnHelpers(std::int32_t n, std::int32_t threads, std::int32_t chunk, const std::int32_t* starts,
                    const std::function<void(std::int32_t, std::int32_t)>& body)
{
    s_dispatchCount.fetch_add(1, std::memory_order_relaxed);
    const std::int32_t chunkSize = chunk > 0 ? chunk : std::max<std::int32_t>(1, n / (threads * kChunksPerThread));
    if (!HelperTeam::instance().run(n, threads, chunkSize, starts, body)) body(0, n);
}

}  // namespace

void parallelClaim(std::int32_t n, std::int32_t threads, const std::function<void(std::int32_t, std::int32_t)>& body,
                   std::int32_t chunk)
{
    if (n <= 0) return;
    threads = std::min({threads, n, kMostParticipants});
    if (g_physicsTaskApi != kPhysicsTaskApiParallel || threads <= 1) {
        body(0, n);
        return;
    }
    claimOnHelpers(n, threads, chunk, nullptr, body);
}

void parallelClaimShares(const std::vector<std::int32_t>& starts, const std::function<void(std::int32_t, std::int32_t)>& body,
                         std::int32_t chunk)
{
    if (starts.size() < 2) return;
    const std::int32_t n = starts.back();
    const std::int32_t threads = static_cast<std::int32_t>(starts.size()) - 1;
    if (n <= 0) return;
    if (g_physicsTaskApi != kPhysicsTaskApiParallel || threads <= 1 || threads > kMostParticipants) {
        body(0, n);
        return;
    }
    claimOnHelpers(n, threads, chunk, starts.data(), body);
}

std::int32_t currentLoopPlace()
{
    return t_loopPlace;
}

void wakeLoopHelpers(std::int32_t threads)
{
    if (g_physicsTaskApi != kPhysicsTaskApiParallel || threads <= 1) return;
    HelperTeam::instance().wake(threads);
}

std::uint64_t parallelRangeDispatchCount()
{
    return s_dispatchCount.load(std::memory_order_relaxed);
}
