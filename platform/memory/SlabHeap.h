#pragma once
// A heap for many small blocks of a few sizes, as a physics world's bodies, broadphase entries,
// pairs and contact caches are. Blocks of one size class are carved from slabs of their own, one
// after another in the order they are asked for, out of one reservation of address space that
// the kernel is asked to back with huge pages. The objects of a thousand bodies then lie in a
// few runs of memory instead of between every other block of the process, and walking them costs
// a fraction of the translation misses.
//
// Memory is committed as slabs are first touched and is never handed back: a freed block waits
// on its class's free list for the next block of that class. Blocks larger than the largest
// class, or aligned to more than 16 bytes, are not served (allocate returns null and the caller
// uses the general heap). Every call may come from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform::memory {

class SlabHeap {
public:
    static constexpr std::size_t kAlignment = 16;
    static constexpr std::size_t kLargestBlock = 9216;
    static constexpr std::size_t kSlabBytes = 256 * 1024;

    // Reserves `reserveBytes` of address space (rounded down to whole slabs). Nothing is
    // committed yet; a reservation the system refuses leaves a heap that serves nothing.
    explicit SlabHeap(std::size_t reserveBytes);
    ~SlabHeap();
    SlabHeap(const SlabHeap&) = delete;
    SlabHeap& operator=(const SlabHeap&) = delete;

    // A block of at least `size` bytes aligned to `alignment`, or null when this heap does not
    // serve such a block or has used up its reservation.
    void* allocate(std::size_t size, std::size_t alignment);
    // Whether the block came from this heap.
    bool owns(const void* block) const;
    // Takes back a block this heap gave out.
    void release(void* block);

    // The bytes of the blocks given out and not yet released, in their class's size.
    std::size_t bytesInUse() const { return m_inUse.load(std::memory_order_relaxed); }
    // The bytes of slabs taken from the reservation so far.
    std::size_t bytesReserved() const;
    bool usable() const { return m_base != nullptr; }

    // The class a block of `size` bytes falls in, and the size every block of that class has;
    // -1 for a block too large for any class.
    static int classOf(std::size_t size);
    static std::size_t classSize(int sizeClass);

private:
    struct SizeClass {
        std::mutex lock;
        void* freeList = nullptr;
        char* next = nullptr;
        char* end = nullptr;
    };
    static constexpr int kClassCount = 96;

    char* m_base = nullptr;
    std::size_t m_slabCount = 0;
    std::atomic<std::size_t> m_slabsTaken{0};
    std::atomic<std::size_t> m_inUse{0};
    // The class of each slab, by its number in the reservation.
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_slabClass;
    SizeClass m_classes[kClassCount];
};

}  // namespace platform::memory
