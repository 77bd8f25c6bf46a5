/*
 * Serves small blocks from one anonymous mapping cut into equal slabs, each given for good to one
 * size class. A request is rounded up to its class, then takes the class's last freed block, or
 * else the next piece of its current slab, or else a new slab. Each class has its own lock, while
 * the slab counter shared by all classes is atomic. Release finds the class from the block's
 * address alone, so blocks carry no header.
 */
#include "platform/memory/SlabHeap.h"

#include <sys/mman.h>

namespace platform::memory {

namespace {

// Sizes to 1,024 bytes step by 16 (64 classes), and on to 9,216 by 256 (32 classes).
constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kSmallLimit = 1024;
constexpr std::size_t kLargeStep = 256;
constexpr int kSmallClasses = int(kSmallLimit / kSmallStep);

}  // namespace

int SlabHeap::classOf(std::size_t size)
{
    // Without this, zero would compute to -1, the answer for a block too large.
    if (size == 0) size = 1;
    if (size <= kSmallLimit) return int((size + kSmallStep - 1) / kSmallStep) - 1;
    // 1,025 bytes gives 64 + 1 - 1 = class 64, whose blocks are 1,280 bytes; 9,216 gives class 95,
    // the last.
    if (size <= kLargestBlock) return kSmallClasses + int((size - kSmallLimit + kLargeStep - 1) / kLargeStep) - 1;
    return -1;
}

std::size_t SlabHeap::classSize(int sizeClass)
{
    if (sizeClass < kSmallClasses) return std::size_t(sizeClass + 1) * kSmallStep;
    return kSmallLimit + std::size_t(sizeClass - kSmallClasses + 1) * kLargeStep;
}

SlabHeap::SlabHeap(std::size_t reserveBytes)
{
    m_slabCount = reserveBytes / kSlabBytes;
    if (m_slabCount == 0) return;
    void* reserved = mmap(nullptr, m_slabCount * kSlabBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        m_slabCount = 0;
        return;
    }
    // Only advice: where the kernel gives no huge pages the heap works on small ones.
    madvise(reserved, m_slabCount * kSlabBytes, MADV_HUGEPAGE);
    m_slabClass = std::make_unique<std::atomic<std::uint8_t>[]>(m_slabCount);
    m_base = static_cast<char*>(reserved);
}

SlabHeap::~SlabHeap()
{
    if (m_base) munmap(m_base, m_slabCount * kSlabBytes);
}

void* SlabHeap::allocate(std::size_t size, std::size_t alignment)
{
    if (!m_base || alignment > kAlignment) return nullptr;
    const int sizeClass = classOf(size);
    if (sizeClass < 0) return nullptr;
    const std::size_t blockBytes = classSize(sizeClass);
    SizeClass& heap = m_classes[sizeClass];
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> hold(heap.lock);
        if (heap.freeList) {
            block = heap.freeList;
            // A free block's first bytes hold the link to the next one; the smallest class, 16
            // bytes, has room for it.
            heap.freeList = *static_cast<void**>(block);
        } else {
            // Measured as a distance: a class that has no slab yet has null bounds.
            if (static_cast<std::size_t>(heap.end - heap.next) < blockBytes) {
                const std::size_t slab = m_slabsTaken.fetch_add(1, std::memory_order_relaxed);
                if (slab >= m_slabCount) {
                    // Pulls the counter back to the limit, so that repeated failures don't keep
                    // raising it.
                    m_slabsTaken.store(m_slabCount, std::memory_order_relaxed);
                    return nullptr;
                }
                // Stored before any block of the slab is given out, because release reads it
                // before it can know which lock to take.
                m_slabClass[slab].store(std::uint8_t(sizeClass), std::memory_order_release);
                // The old slab's tail, too short for a block, stays unused: 9,216-byte blocks fit
                // 28 times and leave 4,096 bytes.
                heap.next = m_base + slab * kSlabBytes;
                heap.end = heap.next + kSlabBytes;
            }
            block = heap.next;
            heap.next += blockBytes;
        }
    }
    m_inUse.fetch_add(blockBytes, std::memory_order_relaxed);
    return block;
}

bool SlabHeap::owns(const void* block) const
{
    const char* at = static_cast<const char*>(block);
    return m_base && at >= m_base && at < m_base + m_slabCount * kSlabBytes;
}

void SlabHeap::release(void* block)
{
    if (!block) return;
    // The block must be one of this heap's: the index is not checked here, so a caller with mixed
    // blocks asks owns first.
    const std::size_t slab = std::size_t(static_cast<char*>(block) - m_base) / kSlabBytes;
    const int sizeClass = m_slabClass[slab].load(std::memory_order_acquire);
    SizeClass& heap = m_classes[sizeClass];
    {
        std::lock_guard<std::mutex> hold(heap.lock);
        *static_cast<void**>(block) = heap.freeList;
        heap.freeList = block;
    }
    m_inUse.fetch_sub(classSize(sizeClass), std::memory_order_relaxed);
}

std::size_t SlabHeap::bytesReserved() const
{
    const std::size_t taken = m_slabsTaken.load(std::memory_order_relaxed);
    // The counter can stand above the limit for a moment while an allocate is failing.
    return (taken < m_slabCount ? taken : m_slabCount) * kSlabBytes;
}

}  // namespace platform::memory
