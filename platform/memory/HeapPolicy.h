#pragma once

namespace platform::memory {

// Keeps freed heap memory in the process for reuse. By default the C library hands every large
// block back to the kernel as soon as it is freed, and the next block of that size comes back as
// fresh pages that fault in one by one: the server builds and drops bodies of many thousand
// blocks (a split makes a new body and fills it), and on a virtual machine those faults cost
// more than the work itself. Called once, at the start of the process.
void keepFreedMemory();

// A mass release under way (a stopped script content's blocks, freed a collector step at a time
// over a few ticks): while one or more are, the free memory that forms at the top of any
// thread's heap goes back to the system as it forms, as it does without keepFreedMemory. A
// thread's heap but the first hands its top back only then: trimming the heap reaches only the
// free blocks below the top. Calls nest; the last end restores what keepFreedMemory set.
void startMassRelease();
void endMassRelease();

}  // namespace platform::memory
