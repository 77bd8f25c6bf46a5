#pragma once
// What a blob store operation gives back in place of throwing.
#include <cstdint>

enum class BlobResult : std::int32_t {
    Success = 0,
    NotFound = 1,
    Failed = 2,
};
