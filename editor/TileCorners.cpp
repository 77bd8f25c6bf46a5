/*
 * Offers a fixed list of corner-level combinations and translates between a row, its index and its
 * text. table owns the rows, and label and findIndex both read them, so an index is a position in
 * that list and changes meaning if rows are reordered.
 */
#include "editor/TileCorners.h"

namespace ordwright {

// ne changes fastest, then nw, then sw, and se is 0 in every row. Row 5 is {2, 1, 0, 0}.
const std::array<TileCorners, TileCorners::kCount>& TileCorners::table()
{
    // {ne, nw, sw, se}
    static const std::array<TileCorners, kCount> rows = {{
        {0, 0, 0, 0},
        {1, 0, 0, 0},
        {2, 0, 0, 0},
        {3, 0, 0, 0},
        {1, 1, 0, 0},
        {2, 1, 0, 0},
        {3, 1, 0, 0},
        {1, 2, 0, 0},
        {2, 2, 0, 0},
        {3, 2, 0, 0},
        {1, 3, 0, 0},
        {2, 3, 0, 0},
        {3, 3, 0, 0},
        {1, 0, 1, 0},
        {2, 0, 1, 0},
        {3, 0, 1, 0},
        {1, 1, 1, 0},
        {2, 1, 1, 0},
        {3, 1, 1, 0},
        {1, 2, 1, 0},
        {2, 2, 1, 0},
        {3, 2, 1, 0},
        {1, 3, 1, 0},
        {2, 3, 1, 0},
        {3, 3, 1, 0},
        {2, 0, 2, 0},
        {3, 0, 2, 0},
        {1, 1, 2, 0},
        {2, 1, 2, 0},
        {3, 1, 2, 0},
        {1, 2, 2, 0},
        {2, 2, 2, 0},
        {3, 2, 2, 0},
        {1, 3, 2, 0},
        {2, 3, 2, 0},
        {3, 3, 2, 0},
        {3, 0, 3, 0},
        {1, 1, 3, 0},
        {2, 1, 3, 0},
        {3, 1, 3, 0},
        {1, 2, 3, 0},
        {2, 2, 3, 0},
        {3, 2, 3, 0},
        {1, 3, 3, 0},
        {2, 3, 3, 0},
        {3, 3, 3, 0},
    }};
    return rows;
}

std::string TileCorners::label(int index)
{
    if (index < 0 || index >= kCount)
        return {};
    const TileCorners& c = table()[static_cast<std::size_t>(index)];
    return "NE: " + std::to_string(c.ne) + " NW: " + std::to_string(c.nw) + " SW: " + std::to_string(c.sw) +
           " SE: " + std::to_string(c.se) + " (" + std::to_string(index) + ")";
}

// Index 0 also answers a miss, so {0, 1, 0, 0}, which is in no row, reads as the flat row.
int TileCorners::findIndex() const
{
    const auto& rows = table();
    for (int i = 0; i < kCount; ++i) {
        if (rows[static_cast<std::size_t>(i)] == *this)
            return i;
    }
    return 0;
}

}  // namespace ordwright
