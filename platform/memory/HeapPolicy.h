#pragma once

namespace platform::memory {

// Keeps freed heap memory in the process for reuse. By default the C library hands every large
// block back to the kernel as soon as it is freed, and the next block of that size comes back as
// fresh pages that fault in one by one: the server builds and drops bodies of many thousand
// blocks (a split makes a new body and fills it), and on a virtual machine those faults cost
// more than the work itself. Called once, at the start of the process.
void keepFreedMemory();

}  // namespace platform::memory
