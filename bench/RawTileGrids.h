// The grids an editor's ground holds for a tile, as one block of bytes that a raw load clears and
// fills the way the editors' loads do: the vertices (their z and packed colour), the indices,
// the heights, the float colours, both texel grids, then the clutter samples of every cell.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

class RawTileGrids {
public:
    // `vertexSize` bytes per vertex, its z at `zAt` and its packed colour at `colourAt`.
    RawTileGrids(int cellsPerSide, std::size_t vertexSize, std::size_t zAt, std::size_t colourAt, std::size_t indexCount)
        : m_cells(cellsPerSide), m_vertexSize(vertexSize), m_zAt(zAt), m_colourAt(colourAt)
    {
        const std::size_t vertices = std::size_t(32 * m_cells + 1) * std::size_t(32 * m_cells + 1);
        m_texels = std::size_t(64 * m_cells + 1) * std::size_t(64 * m_cells + 1);
        m_heightsAt = vertices * vertexSize + indexCount * 4;
        m_coloursAt = m_heightsAt + vertices * 4;
        m_texelsAt = m_coloursAt + vertices * 16;
        m_clutterAt = m_texelsAt + m_texels * 8;
        m_bytes.resize(m_clutterAt + std::size_t(m_cells) * std::size_t(m_cells) * kSamples);
        for (int i = 0; i < 256; ++i) m_clutterIndex[std::size_t(i)] = std::uint8_t(i);
    }

    void clear() { std::fill(m_bytes.begin(), m_bytes.end(), char(0)); }

    // A bordered level 0 section (33 x 33 vertex records, then 65 x 65 texel records).
    void spreadLevelZero(const std::uint8_t* in, int cx, int cy)
    {
        char* base = m_bytes.data();
        const int perRow = 32 * m_cells + 1, texelsPerRow = 64 * m_cells + 1;
        for (int i = 0; i < 33; ++i)
            for (int j = 0; j < 33; ++j, in += 8) {
                const std::size_t v = std::size_t((32 * cy + i) * perRow + 32 * cx + j);
                char* vertex = base + v * m_vertexSize;
                std::memcpy(vertex + m_zAt, in, 4);
                std::memcpy(base + m_heightsAt + 4 * v, in, 4);
                std::memcpy(vertex + m_colourAt, in + 4, 4);
                float colour[4];
                for (int k = 0; k < 4; ++k) colour[k] = float(in[4 + k]) / 255.0f;
                std::memcpy(base + m_coloursAt + 16 * v, colour, 16);
            }
        for (int i = 0; i < 65; ++i)
            for (int j = 0; j < 65; ++j, in += 8) {
                const std::size_t t = std::size_t((64 * cy + i) * texelsPerRow + 64 * cx + j);
                std::memcpy(base + m_texelsAt + 4 * t, in, 4);
                std::memcpy(base + m_texelsAt + 4 * (m_texels + t), in + 4, 4);
            }
    }

    // The samples at the end of a clutter section, each through an index table.
    void spreadClutter(const std::uint8_t* in, std::size_t size, int cx, int cy)
    {
        if (size < kSamples) return;
        auto* out = reinterpret_cast<std::uint8_t*>(m_bytes.data() + m_clutterAt) + std::size_t(cy * m_cells + cx) * kSamples;
        in += size - kSamples;
        for (std::size_t i = 0; i < kSamples; ++i) out[i] = m_clutterIndex[in[i]];
    }

private:
    static constexpr std::size_t kSamples = 128 * 128;
    int m_cells;
    std::size_t m_vertexSize, m_zAt, m_colourAt, m_texels = 0;
    std::size_t m_heightsAt = 0, m_coloursAt = 0, m_texelsAt = 0, m_clutterAt = 0;
    std::vector<char> m_bytes;
    std::array<std::uint8_t, 256> m_clutterIndex{};
};

}  // namespace bench
