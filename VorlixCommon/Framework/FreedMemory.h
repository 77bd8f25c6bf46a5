#pragma once
// Objects let go of by the thousand (a stopped script content's effects and area triggers, an
// unloaded world's) leave their blocks mapped in the C heap's arenas, among blocks still in use
// that keep the heap from shrinking by itself. The place that drops them tells how many it
// dropped; past a few thousand their memory is handed back to the system.
#include <cstddef>

namespace FreedMemory {

// Objects dropped at once past which the heap is trimmed; the game's own come and go a few at a
// time.
constexpr std::size_t kObjectsBeforeTrim = 4096;

// Hands the heap's free pages back to the system when `objects` reach kObjectsBeforeTrim.
void objectsDropped(std::size_t objects);

}  // namespace FreedMemory
