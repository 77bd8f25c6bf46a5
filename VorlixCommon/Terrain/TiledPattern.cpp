/*
 * Fills a grey 64 x 64 table from a coarse and a fine layer of wrapping value noise, and samples
 * it as a darkening amount. The table is built on the first request and only read afterwards.
 * Sampling maps each world coordinate to a texel, wraps it into the table and inverts the grey, so
 * lighter texels darken less.
 */
#include "VorlixCommon/Terrain/TiledPattern.h"

#include "VorlixCommon/Terrain/Noise2D.h"

namespace terrain {

namespace {

// Value noise on a lattice of `period` points per side that wraps at the table's edge, so the
// pattern tiles without a seam.
float periodicNoise(int x, int y, int period, std::int32_t seed)
{
    // period must divide kTiledPatternSide for the seam to close. With period 8 the step is 8
    // texels, so x = 63 lies 7/8 of the way from lattice point 7 to point 8, which wraps to point
    // 0.
    const int step = kTiledPatternSide / period;
    const int lx = x / step, ly = y / step;
    const float fx = float(x % step) / float(step), fy = float(y % step) / float(step);
    const auto at = [&](int px, int py) {
        px = ((px % period) + period) % period;
        py = ((py % period) + period) % period;
        return latticeValue(mixHash32(px + 57 * py + seed));
    };
    const auto smooth = [](float t) { return 3.0f * t * t - 2.0f * t * t * t; };
    const float sx = smooth(fx), sy = smooth(fy);
    const float bottom = at(lx, ly) * (1.0f - sx) + at(lx + 1, ly) * sx;
    const float top = at(lx, ly + 1) * (1.0f - sx) + at(lx + 1, ly + 1) * sx;
    return bottom * (1.0f - sy) + top * sy;
}

std::array<std::uint8_t, kTiledPatternSide * kTiledPatternSide * 3> makeTable()
{
    std::array<std::uint8_t, kTiledPatternSide * kTiledPatternSide * 3> table{};
    for (int y = 0; y < kTiledPatternSide; ++y) {
        for (int x = 0; x < kTiledPatternSide; ++x) {
            // Broad patches with a finer grain on top; mostly light, so the darkening is gentle.
            const float v = 0.65f * periodicNoise(x, y, 8, 1979) + 0.35f * periodicNoise(x, y, 32, 4111);
            int g = int(200.0f + 55.0f * v);
            // Clamped before the cast to a byte, where a value such as 256 would wrap to 0.
            g = g < 0 ? 0 : (g > 255 ? 255 : g);
            std::uint8_t* texel = &table[std::size_t((y * kTiledPatternSide + x) * 3)];
            texel[0] = texel[1] = texel[2] = std::uint8_t(g);
        }
    }
    return table;
}

}  // namespace

const std::array<std::uint8_t, kTiledPatternSide * kTiledPatternSide * 3>& tiledPatternTable()
{
    static const auto table = makeTable();
    return table;
}

}  // namespace terrain

float sampleTiledPattern64(int x, int y)
{
    // The bias makes the truncating division round down for coordinates from -2^24 up: x = -1
    // gives 16777215 / 4 = 4194303, texel 63, where -1 / 4 would give texel 0. It is a multiple of
    // 256, so the pattern does not shift, and 64 bits keep the sum from overflowing.
    constexpr std::int64_t kBias = std::int64_t(1) << 24;
    const auto texel = [](int v) {
        const std::int64_t t = (std::int64_t(v) + kBias) / 4;
        return int(((t % terrain::kTiledPatternSide) + terrain::kTiledPatternSide) % terrain::kTiledPatternSide);
    };
    const int column = texel(x), row = texel(y);
    const std::uint8_t g = terrain::tiledPatternTable()[std::size_t((row * terrain::kTiledPatternSide + column) * 3)];
    return 1.0f - float(g) / 255.0f;
}
