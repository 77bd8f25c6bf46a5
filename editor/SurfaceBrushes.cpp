// The brush operations of TerrainSurface. Every operation touches only the square around the
// brush (its radius plus 8 units) and marks the surface dirty; the mesh and the height field
// follow at the next rebuild.
#include <algorithm>
#include <cmath>

#include "editor/TerrainSurface.h"

namespace ordwright {

namespace {

// Falloff of one brush step: t runs from 1 at the centre to 0 at the rim, and the brush's own
// curve, if there is one, reshapes it. With radius 8, distance 2, strength 0.5 and no brush, t is
// 0.75 and the result 0.375. The radius must be above zero, which the callers have checked before
// they get here.
float stepWeight(const BrushStroke& stroke, float distance)
{
    const float t = std::max(0.0f, 1.0f - distance / stroke.radius);
    const float w = stroke.brush != nullptr ? stroke.brush->weight(t) : t;
    return w * stroke.strength;
}

}  // namespace

bool TerrainSurface::isLocked(int col, int row) const
{
    // Column and row 32 are the edges of a one-cell tile; larger tiles lock that interior line too.
    return m_bEdgeLock && (col == 0 || col == 32 || row == 0 || row == 32);
}

// Calls visit(col, row, distance) for the vertices within the radius. Vertices stand 2 units
// apart, so halving a position gives its column or row.
template <typename Visit>
void TerrainSurface::forEachBrushVertex(const BrushStroke& stroke, Visit visit)
{
    // Written as a negated comparison so that a NaN radius is turned away along with zero and
    // negative ones.
    if (m_vertices.empty() || !(stroke.radius > 0.0f))
        return;
    // The last vertex column and row lie outside these ranges: the vertex brushes never reach them.
    const int col0 = std::max(0, static_cast<int>(stroke.x - stroke.radius - 8.0f) / 2);
    // The end is exclusive. For x 10.5 and radius 4 the columns run from 0 to 10, though only 4 to
    // 7 can pass the distance test; the 8 spare units absorb what the casts and the integer
    // halving cut off.
    const int col1 = std::min(m_quadsX, static_cast<int>(stroke.x + stroke.radius + 8.0f) / 2);
    const int row0 = std::max(0, static_cast<int>(stroke.y - stroke.radius - 8.0f) / 2);
    const int row1 = std::min(m_quadsY, static_cast<int>(stroke.y + stroke.radius + 8.0f) / 2);
    for (int row = row0; row < row1; ++row) {
        for (int col = col0; col < col1; ++col) {
            const float dx = 2.0f * col - stroke.x, dy = 2.0f * row - stroke.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d <= stroke.radius)
                visit(col, row, d);
        }
    }
}

// Adds to or takes from the weight of one of eight layers: 0-3 are the channels of the low map,
// 4-7 those of the high map. The other layers are not rebalanced, so the weights of a texel may
// add up to more than 1.
void TerrainSurface::paintLayer(int layer, bool erase, const BrushStroke& stroke)
{
    if (layer < 0 || layer > 7 || m_weightsLow.empty() || !(stroke.radius > 0.0f))
        return;
    // Strokes accumulate in the float weights and the bytes are rounded from them. A step of 0.001
    // is only 0.255 of a byte level and would vanish in bytes alone; in floats, two such steps
    // from zero reach 0.51 and round to 1.
    makeFloatWeights();
    std::vector<TexelFloat>& floats = layer < 4 ? m_weightsLowF : m_weightsHighF;
    std::vector<Texel>& bytes = layer < 4 ? m_weightsLow : m_weightsHigh;
    const int channel = layer & 3;
    // Texels stand one unit apart, so these bounds are not halved as the vertex bounds are.
    const int x0 = std::max(0, static_cast<int>(stroke.x - stroke.radius - 8.0f));
    const int x1 = std::min(m_texelsX, static_cast<int>(stroke.x + stroke.radius + 8.0f));
    const int y0 = std::max(0, static_cast<int>(stroke.y - stroke.radius - 8.0f));
    const int y1 = std::min(m_texelsY, static_cast<int>(stroke.y + stroke.radius + 8.0f));
    for (int row = y0; row < y1; ++row) {
        for (int col = x0; col < x1; ++col) {
            const float dx = float(col) - stroke.x, dy = float(row) - stroke.y;
            if (dx * dx + dy * dy > stroke.radius * stroke.radius)
                continue;
            const float w = stepWeight(stroke, std::sqrt(dx * dx + dy * dy));
            const std::size_t index = texelIndex(col, row);
            float& f = floats[index][channel];
            f = erase ? std::max(0.0f, f - w) : std::min(1.0f, f + w);
            bytes[index][channel] = static_cast<std::uint8_t>(std::lround(f * 255.0f));
        }
    }
    m_bDirty = true;
}

// Raises by the weighted amount, or lowers if it is negative. Each vertex depends on its own
// height alone, so the vertex and the height field can be written in the same pass.
void TerrainSurface::raiseHeight(float amount, const BrushStroke& stroke)
{
    forEachBrushVertex(stroke, [&](int col, int row, float d) {
        if (isLocked(col, row))
            return;
        const std::size_t index = vertexIndex(col, row);
        const float z = m_vertices[index].position.z + stepWeight(stroke, d) * amount;
        m_vertices[index].position.z = z;
        m_heights[index] = z;
    });
    m_bDirty = true;
}

// Second half of blurring and flattening: copies the vertex heights into the height field. It must
// get the same stroke as the first pass, so that it visits the same vertices; locked ones were
// left alone there.
void TerrainSurface::commitHeights(const BrushStroke& stroke)
{
    forEachBrushVertex(stroke, [&](int col, int row, float) {
        const std::size_t index = vertexIndex(col, row);
        m_heights[index] = m_vertices[index].position.z;
    });
}

void TerrainSurface::blurHeight(const BrushStroke& stroke)
{
    // The new heights go into the vertices first, so every vertex blurs towards the heights as
    // they were before the step.
    forEachBrushVertex(stroke, [&](int col, int row, float d) {
        if (isLocked(col, row))
            return;
        // The kernel grows with the brush: radius 8 gives size 2, which reaches k = 3 vertices. It
        // reads m_heights, which this pass leaves untouched.
        const float g = gaussianHeight(stroke.radius / 4.0f, col, row);
        const float w = stepWeight(stroke, d);
        float& z = m_vertices[vertexIndex(col, row)].position.z;
        z = w * g + (1.0f - w) * z;
    });
    commitHeights(stroke);
    m_bDirty = true;
}

// Pulls the vertices towards one common height, taken around the brush centre once before any of
// them moves.
void TerrainSurface::flattenHeight(const BrushStroke& stroke)
{
    if (m_vertices.empty())
        return;
    // Adding 1 before halving picks the nearest vertex: x 5.5 gives 3.25, so column 3, which
    // stands at 6.
    const float target = gaussianHeight(0.5f, static_cast<int>((stroke.x + 1.0f) / 2.0f),
                                        static_cast<int>((stroke.y + 1.0f) / 2.0f));
    forEachBrushVertex(stroke, [&](int col, int row, float d) {
        if (isLocked(col, row))
            return;
        const float w = stepWeight(stroke, d);
        float& z = m_vertices[vertexIndex(col, row)].position.z;
        z = w * target + (1.0f - w) * z;
    });
    commitHeights(stroke);
    m_bDirty = true;
}

// Weighted mean of the height field around a vertex. The position may lie off the grid, as when
// flattening is centred outside the tile. Dividing by the summed weights keeps it a true mean
// where the border cuts the window short.
float TerrainSurface::gaussianHeight(float size, int col, int row) const
{
    const int k = static_cast<int>(size + 1.0f);
    const float sigma = size / 3.0f;
    const float norm = sigma * std::sqrt(2.0f * 3.14159265f);
    auto g = [&](float u) { return std::exp(-u * u / (2.0f * sigma * sigma)) / norm; };
    float sum = 0.0f, weights = 0.0f;
    // Both ranges end at the column count: the surface is square.
    for (int q = std::max(0, row - k); q < std::min(row + k, m_vertsX); ++q) {
        for (int c = std::max(0, col - k); c < std::min(col + k, m_vertsX); ++c) {
            // Keeps the read inside the height field when there are fewer rows than columns.
            if (q >= m_vertsY)
                continue;
            // The mean of two one-axis Gaussians, not their product: a vertex far off along one
            // axis still counts if it is close on the other.
            const float w = (g(float(c - col)) + g(float(q - row))) / 2.0f;
            sum += w * m_heights[vertexIndex(c, q)];
            weights += w;
        }
    }
    // Without any weight in the window, the vertex's own height is used, or 0 if the position is
    // off the grid.
    return weights > 0.0f ? sum / weights : (col >= 0 && row >= 0 && col < m_vertsX && row < m_vertsY ? height(col, row) : 0.0f);
}

void TerrainSurface::paintVertexColour(const ColorValue& colour, const BrushStroke& stroke)
{
    forEachBrushVertex(stroke, [&](int col, int row, float d) {
        if (isLocked(col, row))
            return;
        const float w = stepWeight(stroke, d);
        const std::size_t index = vertexIndex(col, row);
        ColorValue mixed;
        for (int c = 0; c < 4; ++c)
            mixed[c] = colour[c] * w + m_colours[index][c] * (1.0f - w);
        setVertexColour(index, mixed);
    });
    m_bDirty = true;
}

// Keeps the colour twice: as floats, from which the next stroke mixes without rounding loss, and
// packed in the vertex, with channel 0 in the lowest byte. Packing truncates, so 0.5 becomes 127.
void TerrainSurface::setVertexColour(std::size_t index, const ColorValue& colour)
{
    m_colours[index] = colour;
    std::uint32_t packed = 0;
    for (int c = 0; c < 4; ++c)
        packed |= (static_cast<std::uint32_t>(static_cast<std::int64_t>(colour[c] * 255.0f)) & 0xFFu) << (8 * c);
    m_vertices[index].colour = packed;
}

}  // namespace ordwright
