#pragma once
// Gives the physics library's allocations (rigid bodies, collision objects, broadphase entries,
// pairs, collision algorithms, contact caches and the arrays that hold them) a slab heap of
// their own, on huge pages where the kernel has them: a world of many thousand bodies is walked
// every time bodies are added, stepped or taken out, and in the general heap its objects lie
// between every other block of the process.
#include <cstddef>

// Routes the library's allocations from now on. Called once, first thing in main, before any
// physics object exists; a block the library made before is still freed correctly. Does nothing
// in builds whose sanitizers watch the general heap, so that they keep watching these blocks.
void usePhysicsHeap();
// The bytes of the library's blocks held in that heap now, for memory counts that read the
// general heap's statistics; zero before usePhysicsHeap.
std::size_t physicsHeapBytes();
// True once usePhysicsHeap has put the heap in place: never in sanitized builds, nor where the
// address space for it cannot be reserved.
bool physicsHeapInUse();
