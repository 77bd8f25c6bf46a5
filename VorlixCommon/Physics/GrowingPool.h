#pragma once
// Fixed-size elements handed out from chunks that are made as they are needed, up to a cap on
// the number of elements. A world's contact pool may hold a quarter of a million manifolds, of
// which an ordinary world uses a few hundred: made at once, the pool alone was most of a world's
// memory. A chunk, once made, stays until the pool goes.
#include <LinearMath/btPoolAllocator.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GrowingPool {
public:
    // Elements of elementSize bytes, chunkCount to a chunk, at most maxCount in all.
    GrowingPool(std::int32_t elementSize, std::int32_t chunkCount, std::int32_t maxCount);

    // An element's memory, or null when maxCount elements are out.
    void* allocate();
    // Takes back an element of this pool: false (and nothing done) for memory that is not one.
    bool release(void* element);
    bool owns(const void* element) const;

    std::int32_t usedCount() const { return m_usedCount; }
    std::int32_t maxCount() const { return m_maxCount; }
    // Elements the chunks made so far hold.
    std::int32_t reservedCount() const { return m_reservedCount; }

private:
    // The index of the chunk that holds the element, or -1.
    std::ptrdiff_t chunkOf(const void* element) const;

    std::int32_t m_elementSize;
    std::int32_t m_chunkCount;
    std::int32_t m_maxCount;
    std::int32_t m_usedCount = 0;
    std::int32_t m_reservedCount = 0;
    std::vector<std::unique_ptr<btPoolAllocator>> m_chunks;
    // The chunk the last element came from or went back to: the first to look in.
    std::size_t m_hint = 0;
};
