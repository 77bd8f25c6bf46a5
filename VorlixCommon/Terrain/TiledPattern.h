#pragma once
// A built-in 64 x 64 texel pattern (three bytes per texel, 4 world units per texel, so it repeats
// every 256 units) that darkens ground colours so large plains do not look uniform.
#include <array>
#include <cstdint>

namespace terrain {

constexpr int kTiledPatternSide = 64;

// The table, row-major with rows along y; made once on first use.
const std::array<std::uint8_t, kTiledPatternSide * kTiledPatternSide * 3>& tiledPatternTable();

}  // namespace terrain

// 1 - g / 255 for the first byte g of the texel at ((x + 2^24) / 4 mod 64, (y + 2^24) / 4 mod 64),
// integer division; always in [0, 1].
float sampleTiledPattern64(int x, int y);
