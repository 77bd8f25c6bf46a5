#pragma once
// The tile-corner helper's 46 combinations of corner levels (0 to 3 each, a corner's height is
// 8 x its level), in the order the helper offers them.
#include <array>
#include <string>

namespace ordwright {

struct TileCorners {
    int ne = 0;
    int nw = 0;
    int sw = 0;
    int se = 0;

    static constexpr int kCount = 46;
    static const std::array<TileCorners, kCount>& table();
    // "NE: 2 NW: 1 SW: 0 SE: 0 (5)"; empty outside the table.
    static std::string label(int index);
    // The first table row equal to this record; 0 when none is.
    int findIndex() const;

    bool operator==(const TileCorners&) const = default;
};

}  // namespace ordwright
