#include "TileEditorCommon/CornerPermutations.h"

namespace tilebuilder {

const std::array<CornerValues, 46>& cornerPermutations()
{
    // Row 0 is all zero; then by SW, NW and NE ascending, SE always 0, NE from 1, and NE at least
    // SW where NW is 0.
    static const std::array<CornerValues, 46> table = [] {
        std::array<CornerValues, 46> rows{};
        std::size_t i = 1;
        for (std::uint32_t sw = 0; sw <= 3; ++sw)
            for (std::uint32_t nw = 0; nw <= 3; ++nw)
                for (std::uint32_t ne = 1; ne <= 3; ++ne)
                    if (nw != 0 || ne >= sw) rows[i++] = {ne, nw, sw, 0};
        return rows;
    }();
    return table;
}

std::uint32_t getCornerPermutationIndex(std::uint32_t ne, std::uint32_t nw, std::uint32_t sw, std::uint32_t se)
{
    const auto& rows = cornerPermutations();
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        if (rows[i] == CornerValues{ne, nw, sw, se}) return i;
    return 0;
}

std::string formatCornerPermutation(std::uint32_t ne, std::uint32_t nw, std::uint32_t sw, std::uint32_t se,
                                    std::uint32_t index)
{
    return "NE: " + std::to_string(std::int32_t(ne)) + " NW: " + std::to_string(std::int32_t(nw)) +
           " SW: " + std::to_string(std::int32_t(sw)) + " SE: " + std::to_string(std::int32_t(se)) + " (" +
           std::to_string(index) + ")";
}

}  // namespace tilebuilder
