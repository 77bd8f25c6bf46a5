#pragma once
// The 46 corner combinations (NE, NW, SW, SE) a tile may carry, as shown to the user and logged by
// their index; the tile file stores the four values themselves.
#include <array>
#include <cstdint>
#include <string>

namespace tilebuilder {

using CornerValues = std::array<std::uint32_t, 4>;

const std::array<CornerValues, 46>& cornerPermutations();
// The first row equal to the values; 0 when none is.
std::uint32_t getCornerPermutationIndex(std::uint32_t ne, std::uint32_t nw, std::uint32_t sw, std::uint32_t se);
std::string formatCornerPermutation(std::uint32_t ne, std::uint32_t nw, std::uint32_t sw, std::uint32_t se,
                                    std::uint32_t index);

}  // namespace tilebuilder
