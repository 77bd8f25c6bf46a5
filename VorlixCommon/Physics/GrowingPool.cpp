/*
 * Serves elements from a list of btPoolAllocator chunks, adding a chunk only when the existing
 * ones are full and the cap leaves room. Allocation and release both try the chunk at m_hint
 * before scanning the rest, and both leave the hint on the chunk they used. No lock is taken here,
 * so threads sharing a pool must serialise their calls.
 */
#include "VorlixCommon/Physics/GrowingPool.h"

#include <algorithm>

// A free btPoolAllocator element holds the pointer to the next free one in its own bytes, hence
// the pointer-sized minimum.
GrowingPool::GrowingPool(std::int32_t elementSize, std::int32_t chunkCount, std::int32_t maxCount)
    : m_elementSize(std::max<std::int32_t>(elementSize, static_cast<std::int32_t>(sizeof(void*)))),
      m_chunkCount(std::max<std::int32_t>(1, chunkCount)),
      m_maxCount(std::max<std::int32_t>(0, maxCount))
{
}

void* GrowingPool::allocate()
{
    if (m_usedCount >= m_maxCount) return nullptr;
    if (m_hint < m_chunks.size() && m_chunks[m_hint]->getFreeCount() > 0) {
        ++m_usedCount;
        return m_chunks[m_hint]->allocate(m_elementSize);
    }
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks[i]->getFreeCount() == 0) continue;
        m_hint = i;
        ++m_usedCount;
        return m_chunks[i]->allocate(m_elementSize);
    }
    // Every chunk is full and the cap is not reached: one more, no larger than what is left.
    const std::int32_t count = std::min(m_chunkCount, m_maxCount - m_reservedCount);
    // With every chunk full, m_usedCount equals m_reservedCount, so count is at least 1: chunks of
    // 4 under a cap of 10 come out as 4, 4 and 2.
    m_chunks.push_back(std::make_unique<btPoolAllocator>(m_elementSize, count));
    m_reservedCount += count;
    m_hint = m_chunks.size() - 1;
    ++m_usedCount;
    return m_chunks.back()->allocate(m_elementSize);
}

std::ptrdiff_t GrowingPool::chunkOf(const void* element) const
{
    if (!element) return -1;
    void* mutableElement = const_cast<void*>(element);
    if (m_hint < m_chunks.size() && m_chunks[m_hint]->validPtr(mutableElement)) return static_cast<std::ptrdiff_t>(m_hint);
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks[i]->validPtr(mutableElement)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

bool GrowingPool::owns(const void* element) const { return chunkOf(element) >= 0; }

bool GrowingPool::release(void* element)
{
    const std::ptrdiff_t chunk = chunkOf(element);
    if (chunk < 0) return false;
    m_hint = static_cast<std::size_t>(chunk);
    m_chunks[m_hint]->freeMemory(element);
    --m_usedCount;
    return true;
}
