/*
 * Large drops call malloc_trim(0), which keeps no spare room at the heap's top.
 */
#include "VorlixCommon/Framework/FreedMemory.h"

#include <malloc.h>

namespace FreedMemory {

void objectsDropped(std::size_t objects)
{
    if (objects >= kObjectsBeforeTrim)
        malloc_trim(0);
}

}  // namespace FreedMemory
