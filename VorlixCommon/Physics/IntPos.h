#pragma once
// Key of terrain cells: two signed values, ordered by y, then x.
#include <cstdint>
#include <tuple>

struct IntPos {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const IntPos&, const IntPos&) = default;
    friend bool operator<(const IntPos& a, const IntPos& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); }
};
