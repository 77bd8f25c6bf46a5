/*
 * Keeps the ground of one tile as parallel arrays and turns them into normals, triangles, a
 * collision height field and file bytes. create lays out a flat grid; edits then change heights,
 * colours or weights and raise the dirty flag, and rebuild derives normals, diagonals and
 * collision from the heights and lowers the flag again. Heights live both in m_heights and in the
 * vertices' z, and colours both packed and as floats, so the two copies have to be kept equal.
 * Sampling clamps to the grid, while the cell reader and writer refuse cells outside it.
 */
#include "editor/TerrainSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Terrain/TiledPattern.h"
#include "editor/Collision.h"

namespace ordwright {

namespace {

// A cell is 32 quads of 2 units and 64 texels of 1 unit, so both grids span the same 64 units. The
// reading functions spell 33 and 32 out as literals, so those have to change together with these.
constexpr int kCellQuads = 32;
constexpr int kCellTexels = 64;

// Byte b stands for b / 255, looked up rather than divided for every channel.
const std::array<float, 256>& byteFractions()
{
    // Built on the first call and shared from then on; a function-local static is initialised once
    // even when threads race for it.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> fractions{};
        for (int b = 0; b < 256; ++b)
            fractions[std::size_t(b)] = float(b) / 255.0f;
        return fractions;
    }();
    return table;
}

// Writes the lowest byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11. The
// caller provides four writable bytes.
void putU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

void putF32(std::uint8_t* out, float value)
{
    // Copying the bits through memcpy is defined behaviour, which reading a float through an
    // integer pointer is not.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, bits);
}

float getF32(const std::uint8_t* in)
{
    const std::uint32_t bits = getU32(in);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Channel 0 goes in the lowest byte, so after putU32 the channels lie in index order, which lets
// readCellLevel copy them back with memcpy.
std::uint32_t packTexel(const TerrainSurface::Texel& texel)
{
    return std::uint32_t(texel[0]) | std::uint32_t(texel[1]) << 8 | std::uint32_t(texel[2]) << 16 |
           std::uint32_t(texel[3]) << 24;
}

}  // namespace

TerrainSurface::TerrainSurface() = default;
TerrainSurface::~TerrainSurface() { destroy(); }

// Without a collision object the surface can still be edited, but rebuild then detaches the height
// field instead of attaching it.
void TerrainSurface::initialize(std::shared_ptr<Collision> collision)
{
    m_collision = std::move(collision);
    m_bDirty = false;
    m_bEdgeLock = false;
}

// Equal sizes mean the float copy already exists, and it is then left as it is. create empties it
// so that the next call fills it afresh.
void TerrainSurface::makeFloatWeights()
{
    if (m_weightsLowF.size() == m_weightsLow.size())
        return;
    const std::array<float, 256>& fraction = byteFractions();
    m_weightsLowF.resize(m_weightsLow.size());
    m_weightsHighF.resize(m_weightsHigh.size());
    for (std::size_t t = 0; t < m_weightsLow.size(); ++t) {
        for (std::size_t c = 0; c < 4; ++c) {
            m_weightsLowF[t][c] = fraction[m_weightsLow[t][c]];
            m_weightsHighF[t][c] = fraction[m_weightsHigh[t][c]];
        }
    }
}

// A 64 x 64 tile gives 32 x 32 quads, 33 x 33 vertices, 65 x 65 texels and 6,144 indices. The
// result is flat, white and without weights, and has no height field until rebuild runs.
bool TerrainSurface::create(int width, int height)
{
    // The height field was attached with a pointer into m_heights, so it leaves the world before
    // assign can move or overwrite that storage.
    destroy();
    m_quadsX = width / 2;
    m_quadsY = height / 2;
    m_vertsX = m_quadsX + 1;
    m_vertsY = m_quadsY + 1;
    m_texelsX = width + 1;
    m_texelsY = height + 1;
    const std::size_t vertexCount = static_cast<std::size_t>(m_vertsX) * m_vertsY;
    const std::size_t texelCount = static_cast<std::size_t>(m_texelsX) * m_texelsY;
    m_vertices.assign(vertexCount, Vertex{});
    for (int row = 0; row < m_vertsY; ++row) {
        for (int col = 0; col < m_vertsX; ++col) {
            Vertex& v = m_vertices[vertexIndex(col, row)];
            v.position = {2.0f * col, 2.0f * row, 0.0f, 1.0f};
            v.normal = {0.0f, 0.0f, 1.0f, 0.0f};
            v.texcoord = {m_quadsX > 0 ? float(col) / float(m_quadsX) : 0.0f,
                          m_quadsY > 0 ? float(row) / float(m_quadsY) : 0.0f, 0.0f, 0.0f};
            v.colour = 0xFFFFFFFFu;
        }
    }
    m_heights.assign(vertexCount, 0.0f);
    m_colours.assign(vertexCount, ColorValue{1.0f, 1.0f, 1.0f, 1.0f});
    // All-zero weights are all-zero bytes, cleared as a block; the float copy waits for a stroke.
    m_weightsLow.resize(texelCount);
    m_weightsHigh.resize(texelCount);
    // resize keeps texels that were already there, so this clear is what removes the previous
    // tile's weights.
    std::memset(m_weightsLow.data(), 0, texelCount * sizeof(Texel));
    std::memset(m_weightsHigh.data(), 0, texelCount * sizeof(Texel));
    m_weightsLowF.clear();
    m_weightsHighF.clear();

    m_indices.clear();
    m_indices.reserve(static_cast<std::size_t>(m_quadsX) * m_quadsY * 6);
    for (int row = 0; row < m_quadsY; ++row) {
        for (int col = 0; col < m_quadsX; ++col) {
            // a is the quad's vertex at (col, row) and b the one a row further on. The diagonal
            // runs from a + 1 to b until rebuild sets it from the heights.
            const auto a = static_cast<std::uint32_t>(vertexIndex(col, row));
            const auto b = static_cast<std::uint32_t>(vertexIndex(col, row + 1));
            for (std::uint32_t index : {a, a + 1, b, a + 1, b + 1, b})
                m_indices.push_back(index);
        }
    }
    m_bDirty = true;
    return true;
}

// The arrays keep their contents, so a later rebuild can attach the height field again.
void TerrainSurface::destroy() { m_heightField.detach(); }

// Expects a column and row inside the grid, as nothing is checked here. Normals and diagonals stay
// as they were until the next rebuild.
void TerrainSurface::setHeight(int col, int row, float z)
{
    const std::size_t index = vertexIndex(col, row);
    m_heights[index] = z;
    m_vertices[index].position.z = z;
    m_bDirty = true;
}

void TerrainSurface::rebuild()
{
    // Border vertices lack a neighbour on one side, so these loops leave them out and their
    // normals stay as they were.
    for (int row = 1; row < m_quadsY; ++row) {
        for (int col = 1; col < m_quadsX; ++col) {
            const glm::vec3 n = tilebuilder::groundNormal(height(col + 1, row) - height(col - 1, row),
                                                          height(col, row + 1) - height(col, row - 1));
            m_vertices[vertexIndex(col, row)].normal = {n, 0.0f};
        }
    }
    // Works on the index list in place, so the list has to hold the six indices per quad that
    // create laid out.
    if (!m_indices.empty()) tilebuilder::splitGroundQuads(m_heights.data(), m_quadsX, m_quadsY, m_indices.data());
    if (m_collision && !m_heights.empty()) m_heightField.attach(m_collision->world(), m_heights.data(), m_quadsX, m_quadsY);
    else m_heightField.detach();
    ++m_uRevision;
    m_bDirty = false;
}

// Writes the border and leaves inner heights alone. Each edge changes from one corner's height to
// the other's halfway along, and the middle vertex takes the lower one: with 33 rows, sw 0 and nw
// 8, rows 0 to 16 get 0 and the rest 8; with sw 8 and nw 0, rows 0 to 15 get 8 and the rest 0.
void TerrainSurface::applyCorners(float sw, float se, float nw, float ne)
{
    if (m_vertices.empty())
        return;
    // Equal corners do not clear a lock that is already set.
    if (!(sw == se && se == nw && nw == ne))
        m_bEdgeLock = true;
    for (int row = 0; row < m_vertsY; ++row) {
        setHeight(0, row, row < m_vertsY / 2 + (sw < nw ? 1 : 0) ? sw : nw);
        setHeight(m_vertsX - 1, row, row < m_vertsY / 2 + (se < ne ? 1 : 0) ? se : ne);
    }
    for (int col = 0; col < m_vertsX; ++col) {
        setHeight(col, 0, col < m_vertsX / 2 + (sw < se ? 1 : 0) ? sw : se);
        setHeight(col, m_vertsY - 1, col < m_vertsX / 2 + (nw < ne ? 1 : 0) ? nw : ne);
    }
    m_bDirty = true;
}

// Blends the four corner normals of the quad under world position (x, y). The sum is not
// normalised again, so between differing normals it is shorter than 1.
glm::vec3 TerrainSurface::normalAt(float x, float y) const
{
    if (m_vertices.empty())
        return {0.0f, 0.0f, 1.0f};
    // The last starting column is vertsX - 2, so that col + 1 exists: with 33 columns, x = 64
    // gives col 31 and fx 1, which is exactly vertex 32.
    const int col = std::clamp(static_cast<int>(x / 2.0f), 0, std::max(0, m_vertsX - 2));
    const int row = std::clamp(static_cast<int>(y / 2.0f), 0, std::max(0, m_vertsY - 2));
    const float fx = std::clamp(x / 2.0f - float(col), 0.0f, 1.0f), fy = std::clamp(y / 2.0f - float(row), 0.0f, 1.0f);
    auto n = [this](int c, int r) { return glm::vec3(m_vertices[vertexIndex(c, r)].normal); };
    return n(col, row) * (1 - fx) * (1 - fy) + n(col + 1, row) * fx * (1 - fy) + n(col, row + 1) * (1 - fx) * fy +
           n(col + 1, row + 1) * fx * fy;
}

// Blends like normalAt, but byte by byte, and then darkens by the tiled pattern at the quad's
// column and row. An empty surface returns plain white without darkening.
std::uint32_t TerrainSurface::colourAt(float x, float y) const
{
    if (m_vertices.empty())
        return 0xFFFFFFFFu;
    const int col = std::clamp(static_cast<int>(x / 2.0f), 0, std::max(0, m_vertsX - 2));
    const int row = std::clamp(static_cast<int>(y / 2.0f), 0, std::max(0, m_vertsY - 2));
    const float fx = std::clamp(x / 2.0f - float(col), 0.0f, 1.0f), fy = std::clamp(y / 2.0f - float(row), 0.0f, 1.0f);
    const std::array<std::uint32_t, 4> corners = {
        m_vertices[vertexIndex(col, row)].colour, m_vertices[vertexIndex(col + 1, row)].colour,
        m_vertices[vertexIndex(col, row + 1)].colour, m_vertices[vertexIndex(col + 1, row + 1)].colour};
    const std::array<float, 4> weights = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    std::uint32_t blended = 0;
    for (int c = 0; c < 4; ++c) {
        float value = 0.0f;
        for (int i = 0; i < 4; ++i)
            value += float((corners[i] >> (8 * c)) & 0xFFu) / 255.0f * weights[i];
        // The cast truncates, so a blend of 100.5 is stored as 100.
        blended |= (static_cast<std::uint32_t>(static_cast<std::int64_t>(value * 255.0f)) & 0xFFu) << (8 * c);
    }
    return darkenColour(blended, 0.5f * sampleTiledPattern64(col, row));
}

float TerrainSurface::heightAt(float col, float row) const
{
    if (m_heights.empty())
        return 0.0f;
    col = std::clamp(col, 0.0f, float(m_vertsX - 1));
    row = std::clamp(row, 0.0f, float(m_vertsY - 1));
    const int c = std::min(static_cast<int>(col), m_vertsX - 2 < 0 ? 0 : m_vertsX - 2);
    const int r = std::min(static_cast<int>(row), m_vertsY - 2 < 0 ? 0 : m_vertsY - 2);
    // A single row or column has no second neighbour to blend with, so the first height stands for
    // the whole grid.
    if (m_vertsX < 2 || m_vertsY < 2)
        return m_heights[0];
    const float fx = col - float(c), fy = row - float(r);
    return height(c, r) * (1 - fx) * (1 - fy) + height(c + 1, r) * fx * (1 - fy) + height(c, r + 1) * (1 - fx) * fy +
           height(c + 1, r + 1) * fx * fy;
}

void TerrainSurface::appendImage(std::vector<std::uint8_t>& out) const
{
    const auto append = [&out](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    append(m_heights.data(), m_heights.size() * sizeof(float));
    // Colours are taken from the packed vertex values, the same source writeCellLevel uses, and
    // not from the float copy.
    std::vector<std::uint32_t> colours(m_vertices.size());
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        colours[i] = m_vertices[i].colour;
    append(colours.data(), colours.size() * sizeof(std::uint32_t));
    append(m_weightsLow.data(), m_weightsLow.size() * sizeof(Texel));
    append(m_weightsHigh.data(), m_weightsHigh.size() * sizeof(Texel));
}

// Level L takes every 2^L-th vertex and texel. Level 0 writes 33 x 33 and 65 x 65 entries of 8
// bytes, 42,512 in all; level 5 writes 2 x 2 and 3 x 3.
std::size_t TerrainSurface::writeCellLevel(std::uint8_t* buffer, std::size_t capacity, int cx, int cy, int level) const
{
    const std::size_t size = levelSize(level);
    if (size == 0 || size > capacity || cx < 0 || cy < 0 || kCellQuads * (cx + 1) > m_vertsX - 1 ||
        kCellQuads * (cy + 1) > m_vertsY - 1)
        return 0;
    const int step = 1 << level;
    const int n = kCellQuads / step + 1, m = kCellTexels / step + 1;
    std::uint8_t* out = buffer;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            const std::size_t index = vertexIndex(kCellQuads * cx + step * k, kCellQuads * cy + step * i);
            putF32(out, m_heights[index]);
            // The packed colour is the one painted or read: packing the float channels again
            // would lose one step per channel on every load and save (b / 255 x 255 < b).
            putU32(out + 4, m_vertices[index].colour);
            out += 8;
        }
    }
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < m; ++k) {
            const std::size_t index = texelIndex(kCellTexels * cx + step * k, kCellTexels * cy + step * i);
            putU32(out, packTexel(m_weightsLow[index]));
            putU32(out + 4, packTexel(m_weightsHigh[index]));
            out += 8;
        }
    }
    return size;
}

// Counts the vertices, then 64 texel rows of n + 32 entries, and in bordered files a 65th row.
// That is (1,089 + 4,160 + 65) x 8 = 42,512 bytes with the border and (1,024 + 4,096) x 8 = 40,960
// without.
std::size_t TerrainSurface::readableLevelSize(std::uint32_t fileVersion)
{
    const std::size_t n = fileVersion < kBorderlessVersion ? 33 : 32;
    return (n * n + kCellTexels * (n + 32) + (n == 33 ? n + 32 : 0)) * 8;
}

bool TerrainSurface::readCellLevel(const std::uint8_t* bytes, std::size_t size, int cx, int cy, std::uint32_t fileVersion)
{
    const bool bordered = fileVersion < kBorderlessVersion;
    const int n = bordered ? 33 : 32;
    // All checks come before the first write, which is what leaves the surface unchanged on
    // failure.
    if (bytes == nullptr || size < readableLevelSize(fileVersion) || cx < 0 || cy < 0 ||
        kCellQuads * (cx + 1) > m_vertsX - 1 || kCellQuads * (cy + 1) > m_vertsY - 1)
        return false;
    const std::array<float, 256>& fraction = byteFractions();
    const std::uint8_t* in = bytes;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            const std::size_t index = vertexIndex(kCellQuads * cx + k, kCellQuads * cy + i);
            const float z = getF32(in);
            const std::uint32_t colour = getU32(in + 4);
            m_heights[index] = z;
            m_vertices[index].position.z = z;
            m_vertices[index].colour = colour;
            for (int c = 0; c < 4; ++c)
                m_colours[index][c] = fraction[(colour >> (8 * c)) & 0xFFu];
            in += 8;
        }
    }
    // The texel rows hold n + 32 entries. The shared 65th row and column are read only for the
    // tile's last cell row and column: elsewhere the next cell writes them again, and at the
    // tile's far edges nothing else would (their weights were lost on every load).
    const int rowLength = n + 32;
    // On a tile 128 units wide m_texelsX is 129, so cx = 1 is the last cell column, as 64 x 2 =
    // 128.
    const bool lastColumn = bordered && kCellTexels * (cx + 1) == m_texelsX - 1;
    const bool lastRow = bordered && kCellTexels * (cy + 1) == m_texelsY - 1;
    const int rows = kCellTexels + (lastRow ? 1 : 0);
    const int columns = kCellTexels + (lastColumn ? 1 : 0);
    for (int i = 0; i < rows; ++i) {
        // Each row is found from its own start, because a bordered row holds 65 entries even where
        // only 64 are copied.
        const std::uint8_t* entry = in + static_cast<std::size_t>(i) * rowLength * 8;
        const std::size_t first = texelIndex(kCellTexels * cx, kCellTexels * cy + i);
        Texel* low = m_weightsLow.data() + first;
        Texel* high = m_weightsHigh.data() + first;
        for (int k = 0; k < columns; ++k, entry += 8) {
            std::memcpy(low[k].data(), entry, 4);
            std::memcpy(high[k].data(), entry + 4, 4);
        }
        // A float copy that strokes made follows the bytes.
        if (m_weightsLowF.empty())
            continue;
        TexelFloat* lowF = m_weightsLowF.data() + first;
        TexelFloat* highF = m_weightsHighF.data() + first;
        // The byte loop has moved entry past the row's columns, so it goes back to the start.
        entry = in + static_cast<std::size_t>(i) * rowLength * 8;
        for (int k = 0; k < columns; ++k, entry += 8) {
            for (std::size_t c = 0; c < 4; ++c) {
                lowF[k][c] = fraction[entry[c]];
                highF[k][c] = fraction[entry[4 + c]];
            }
        }
    }
    m_bDirty = true;
    return true;
}

}  // namespace ordwright
