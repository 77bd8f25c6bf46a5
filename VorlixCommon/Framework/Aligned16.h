#pragma once

// Classes derived from this one are allocated 16-byte aligned (make_shared and new honour the
// alignment, and the matching aligned free releases them).
struct alignas(16) Aligned16Base {};
