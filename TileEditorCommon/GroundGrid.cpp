/*
 * Computes normals, triangle indices, darkened colours and level sizes for a ground grid, in
 * functions that share no state.
 */
#include "TileEditorCommon/GroundGrid.h"

#include <cmath>
#include <initializer_list>

namespace tilebuilder {

glm::vec3 groundNormal(float dx, float dy)
{
    // A dx of 3 and dy of 0 give (-12, 0, 16) with length 20, so (-0.6, 0, 0.8); the constant 16
    // keeps the length above zero.
    const float nx = -4.0f * dx, ny = -4.0f * dy, nz = 16.0f;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    return {nx / length, ny / length, nz / length};
}

void splitGroundQuads(const float* heights, int quadsX, int quadsY, std::uint32_t* indices)
{
    const int perRow = quadsX + 1;
    std::size_t i = 0;
    for (int row = 0; row < quadsY; ++row) {
        for (int col = 0; col < quadsX; ++col) {
            const std::uint32_t a = std::uint32_t(row * perRow + col);
            const std::uint32_t b = a + 1, c = a + std::uint32_t(perRow), d = c + 1;
            // The cut follows the diagonal whose ends differ less in height, b-c on a tie. Heights
            // 0, 5, 0, 1 for a to d choose a-d.
            const bool alongAD = std::fabs(heights[b] - heights[c]) > std::fabs(heights[a] - heights[d]);
            if (alongAD) {
                for (std::uint32_t index : {a, b, d, a, d, c}) indices[i++] = index;
            } else {
                for (std::uint32_t index : {a, b, c, b, d, c}) indices[i++] = index;
            }
        }
    }
}

std::uint32_t darkenPackedColour(std::uint32_t colour, float t)
{
    const float keep = 1.0f - t;
    std::uint32_t result = colour & 0xFF000000u;
    // The top byte is kept and the other three are scaled and truncated: 200 at t 0.25 becomes
    // 150.
    for (int shift = 0; shift < 24; shift += 8)
        result |= (std::uint32_t(std::int64_t(float((colour >> shift) & 0xFFu) * keep)) & 0xFFu) << shift;
    return result;
}

std::size_t groundLevelSize(int level)
{
    if (level < 0 || level > 5) return 0;
    const int step = 1 << level;
    // Level 0 gives 8 * (33 * 33 + 65 * 65) = 42512, level 5 gives 104.
    const std::size_t n = std::size_t(32 / step + 1), m = std::size_t(64 / step + 1);
    return 8 * (n * n + m * m);
}

}  // namespace tilebuilder
