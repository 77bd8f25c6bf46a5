#include "VorlixCommon/Physics/PhysicsHeap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/memory/SlabHeap.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLIX_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VORLIX_SANITIZED_HEAP 1
#endif
#endif

namespace {

// Address space only: pages are committed as slabs are used.
constexpr std::size_t kReserveBytes = std::size_t(16) << 30;

std::atomic<platform::memory::SlabHeap*> g_heap{nullptr};

// Blocks the slab heap does not serve come from the general heap in the library's own default
// layout: the start of the general block is kept just below the aligned block, so that one
// release path frees these and the blocks the library's default allocator made before.
void* generalAllocate(std::size_t size, std::size_t alignment)
{
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    char* real = static_cast<char*>(std::malloc(size + sizeof(void*) + (alignment - 1)));
    if (!real) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(real + sizeof(void*));
    char* block = reinterpret_cast<char*>((start + alignment - 1) & ~std::uintptr_t(alignment - 1));
    reinterpret_cast<void**>(block)[-1] = real;
    return block;
}

void* physicsAllocate(std::size_t size, int alignment)
{
    const std::size_t align = alignment > 0 ? std::size_t(alignment) : 1;
    if (platform::memory::SlabHeap* heap = g_heap.load(std::memory_order_acquire)) {
        if (void* block = heap->allocate(size, align)) return block;
    }
    return generalAllocate(size, align);
}

void physicsFree(void* block)
{
    if (!block) return;
    platform::memory::SlabHeap* heap = g_heap.load(std::memory_order_acquire);
    if (heap && heap->owns(block)) {
        heap->release(block);
        return;
    }
    std::free(reinterpret_cast<void**>(block)[-1]);
}

}  // namespace

void usePhysicsHeap()
{
#if !defined(VORLIX_SANITIZED_HEAP)
    if (g_heap.load(std::memory_order_acquire)) return;
    // Never destroyed: objects the library frees at exit, after static destruction has begun,
    // are still this heap's.
    auto* heap = new platform::memory::SlabHeap(kReserveBytes);
    if (!heap->usable()) {
        delete heap;
        return;
    }
    g_heap.store(heap, std::memory_order_release);
    btAlignedAllocSetCustomAligned(physicsAllocate, physicsFree);
#endif
}

std::size_t physicsHeapBytes()
{
    const platform::memory::SlabHeap* heap = g_heap.load(std::memory_order_acquire);
    return heap ? heap->bytesInUse() : 0;
}

bool physicsHeapInUse()
{
    return g_heap.load(std::memory_order_acquire) != nullptr;
}
