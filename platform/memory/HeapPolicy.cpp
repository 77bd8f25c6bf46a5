#include "platform/memory/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::memory {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    // Blocks up to the library's largest mapping threshold come from the heap, and up to this
    // much free memory at its top stays mapped.
    constexpr int kMapAbove = 32 * 1024 * 1024;
    constexpr int kTrimAbove = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMapAbove);
    mallopt(M_TRIM_THRESHOLD, kTrimAbove);
#endif
}

}  // namespace platform::memory
