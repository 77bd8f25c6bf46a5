#pragma once
// The program's two allocation counters: allocations made, and allocations still live. Counted
// factories (compound shapes, the Bullet objects of proxies and physics worlds, constraints, map
// storage, file read buffers) add to both; counted deletions subtract from the live one.
// Compound shapes are also made on background loading tasks, so both are atomic.
#include <atomic>
#include <cstdint>

extern std::atomic<std::int32_t> g_allocationsMade;
extern std::atomic<std::int32_t> g_allocationsLive;

inline void countAllocation()
{
    g_allocationsMade.fetch_add(1, std::memory_order_relaxed);
    g_allocationsLive.fetch_add(1, std::memory_order_relaxed);
}

inline void countDeallocation()
{
    g_allocationsLive.fetch_sub(1, std::memory_order_relaxed);
}
