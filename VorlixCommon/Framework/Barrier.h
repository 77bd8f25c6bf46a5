#pragma once
// A reusable counting barrier. Phases are told apart by a generation counter, so the barrier is
// used phase after phase without a reset; waiters woken spuriously keep waiting.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class Barrier {
public:
    explicit Barrier(std::uint32_t threshold);
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    // Only for an idle barrier (no phase open), from a thread that takes no part in a phase. On an
    // open phase the assertion is reported and the new threshold still applies.
    void setThreshold(std::uint32_t threshold);
    // Blocks until m_uThreshold parties have called wait in the current phase.
    void wait();

    std::uint32_t getThreshold() const;
    std::uint32_t getCount() const;
    std::uint32_t getGeneration() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::uint32_t m_uThreshold;
    std::uint32_t m_uCount;      // parties still missing; equals m_uThreshold when idle
    std::uint32_t m_uGeneration; // completed phases, wraps
};
