/*
 * Brush stamps and loaded sections change pairs of arrays that must agree: floats that edits
 * calculate with, and the vertex fields or texel bytes that are drawn and saved. A stamp picks a
 * window of the grid, asks strokeWeight for a weight at each sample in it and writes both copies
 * through setHeight, setColour or setTexel. Edits only raise the dirty flag, so normals, the
 * triangle split and the collision height field stay as they were until rebuild runs. create comes
 * before all of this, because it sizes the arrays; only the float material weights wait for the
 * first material stroke.
 */
#include "TileEditorCommon/TerrainSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VorlixCommon/Terrain/TileFormat.h"
#include "VorlixCommon/Terrain/TiledPattern.h"

namespace tilebuilder {

namespace {

// Truncates instead of rounding, so 0.5 gives 127 (from 127.5) and only a full 1.0 gives 255. The
// mask wraps values outside 0..1 and does not clamp them, so callers keep channels in that range.
std::uint8_t channelByte(float c) { return std::uint8_t(std::int32_t(c * 255.0f) & 0xFF); }

// Byte b as the weight or colour channel b / 255, looked up rather than divided per sample.
const std::array<float, 256>& byteFractions()
{
    // Built once, on the first call, and shared by every later one.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int b = 0; b < 256; ++b) t[std::size_t(b)] = float(b) * (1.0f / 255.0f);
        return t;
    }();
    return table;
}

}  // namespace

std::uint32_t packColour(const ColorValue& c)
{
    return std::uint32_t(channelByte(c.r)) | std::uint32_t(channelByte(c.g)) << 8 |
           std::uint32_t(channelByte(c.b)) << 16 | std::uint32_t(channelByte(c.a)) << 24;
}

ColorValue unpackColour(std::uint32_t packed)
{
    // The same factor as in byteFractions, so both ways of unpacking a byte give the same float.
    constexpr float kInv = 1.0f / 255.0f;
    return {float(packed & 0xFF) * kInv, float((packed >> 8) & 0xFF) * kInv, float((packed >> 16) & 0xFF) * kInv,
            float(packed >> 24) * kInv};
}

TerrainSurface::TerrainSurface(btCollisionWorld* collisionWorld) : m_pCollisionWorld(collisionWorld) {}

TerrainSurface::~TerrainSurface() = default;

// A 64 x 64 metre tile gets 32 x 32 quads, 33 x 33 vertices and 65 x 65 texels: both grids include
// the far edge. Negative sizes count as 0, which leaves one vertex, one texel and no triangles.
bool TerrainSurface::create(int sizeX, int sizeY)
{
    // rebuild hands the height field a pointer into m_heights, and the assignment below may move
    // or resize that storage, so the field is taken out first. The next rebuild attaches it again.
    m_heightField.detach();
    m_quadsX = std::max(0, sizeX / 2);
    m_quadsY = std::max(0, sizeY / 2);
    m_texelsX = std::max(0, sizeX) + 1;
    m_texelsY = std::max(0, sizeY) + 1;
    const std::size_t vertexCount = std::size_t(m_quadsX + 1) * std::size_t(m_quadsY + 1);
    const std::size_t texelCount = std::size_t(m_texelsX) * std::size_t(m_texelsY);
    // Each vertex is written once, with its place on the grid.
    m_vertices.resize(vertexCount);
    m_heights.assign(vertexCount, 0.0f);
    m_colors.assign(vertexCount, ColorValue{});
    // All-zero texels are all-zero bytes: cleared as a block, not texel by texel.
    m_texelsLow.resize(texelCount);
    m_texelsHigh.resize(texelCount);
    std::memset(m_texelsLow.data(), 0, texelCount * sizeof(Texel));
    std::memset(m_texelsHigh.data(), 0, texelCount * sizeof(Texel));
    // The float weights are made from the bytes by the first material stroke.
    m_weightsLow.clear();
    // An empty array differs in size from the texels, of which there is at least one, and
    // paintMaterial takes that difference as the sign to call makeWeights.
    m_weightsHigh.clear();
    Vertex* vertex = m_vertices.data();
    for (int row = 0; row <= m_quadsY; ++row) {
        // Height 0, the upward normal and white come from the Vertex defaults. They match the
        // values just assigned to m_heights and m_colors, so both copies agree from the start.
        Vertex v;
        v.position[1] = float(2 * row);
        v.uv[1] = m_quadsY > 0 ? float(row) / float(m_quadsY) : 0.0f;
        for (int col = 0; col <= m_quadsX; ++col, ++vertex) {
            v.position[0] = float(2 * col);
            v.uv[0] = m_quadsX > 0 ? float(col) / float(m_quadsX) : 0.0f;
            *vertex = v;
        }
    }
    m_indices.resize(std::size_t(m_quadsX) * std::size_t(m_quadsY) * 6);
    std::uint32_t* index = m_indices.data();
    for (int row = 0; row < m_quadsY; ++row) {
        for (int col = 0; col < m_quadsX; ++col, index += 6) {
            // With 32 quads per row, the quad at row 1, column 2 has a = 35, b = 36, c = 68 and d
            // = 69, giving triangles (35, 36, 68) and (36, 69, 68). This b-c diagonal is only the
            // starting split; rebuild passes the indices to splitGroundQuads.
            const std::uint32_t a = std::uint32_t(row * (m_quadsX + 1) + col);
            const std::uint32_t b = a + 1, c = a + std::uint32_t(m_quadsX + 1), d = c + 1;
            index[0] = a;
            index[1] = b;
            index[2] = c;
            index[3] = b;
            index[4] = d;
            index[5] = c;
        }
    }
    m_bDirty = true;
    return true;
}

// The grids keep their contents, so a later rebuild can attach the height field again.
void TerrainSurface::release() { m_heightField.detach(); }

void TerrainSurface::rebuild()
{
    const int perRow = m_quadsX + 1;
    // Each normal comes from the height differences between the neighbours on both sides, 4 metres
    // apart. Border vertices lack one of those neighbours, so the loops leave them out and they
    // keep the upward normal from create.
    for (int row = 1; row < m_quadsY; ++row) {
        for (int col = 1; col < m_quadsX; ++col) {
            const glm::vec3 normal = groundNormal(height(col + 1, row) - height(col - 1, row),
                                                  height(col, row + 1) - height(col, row - 1));
            float* n = m_vertices[std::size_t(row * perRow + col)].normal;
            n[0] = normal.x;
            n[1] = normal.y;
            n[2] = normal.z;
        }
    }
    // The split is rewritten in place through a raw pointer, so the index count stays at six per
    // quad, and the mesh sizes its vertex buffer by that count.
    if (!m_indices.empty()) splitGroundQuads(m_heights.data(), m_quadsX, m_quadsY, m_indices.data());
    if (!m_heights.empty()) m_heightField.attach(m_pCollisionWorld, m_heights.data(), m_quadsX, m_quadsY);
    else m_heightField.detach();
    m_bDirty = false;
}

// ---- Brushes -------------------------------------------------------------------------------------

TerrainSurface::Window TerrainSurface::vertexWindow(const BrushStroke& s) const
{
    // Metres are truncated and then halved into grid steps. A centre of 40 and a radius of 10 give
    // (40 - 10 - 8) / 2 = 11 and (40 + 10 + 8) / 2 = 29, so columns 11 to 28 are visited. The
    // window is only a coarse bound with an 8 metre margin; strokeWeight decides for each vertex.
    // A stroke far off the grid gives an empty range.
    Window w;
    w.colFrom = std::max(0, int(s.centerX - s.radius - 8.0f) / 2);
    w.colTo = std::min(m_quadsX + 1, int(s.centerX + s.radius + 8.0f) / 2);
    w.rowFrom = std::max(0, int(s.centerY - s.radius - 8.0f) / 2);
    w.rowTo = std::min(m_quadsY + 1, int(s.centerY + s.radius + 8.0f) / 2);
    return w;
}

// Height edits go through here so that the array read by smoothing and the height field, and the
// vertex read by the mesh, hold the same z.
void TerrainSurface::setHeight(std::size_t vertex, float z)
{
    m_heights[vertex] = z;
    m_vertices[vertex].position[2] = z;
}

void TerrainSurface::raiseLower(const BrushStroke& stroke, float factor)
{
    const Window w = vertexWindow(stroke);
    for (int row = w.rowFrom; row < w.rowTo; ++row) {
        for (int col = w.colFrom; col < w.colTo; ++col) {
            // With the border locked, the outermost vertices keep their heights; colour and
            // material strokes do not check this lock.
            if (m_bLockBorder && (col == 0 || col == m_quadsX || row == 0 || row == m_quadsY)) continue;
            float t;
            if (!strokeWeight(stroke, float(2 * col), float(2 * row), t)) continue;
            const std::size_t v = std::size_t(row * (m_quadsX + 1) + col);
            // A negative factor lowers the ground. From -94.5 with t = 0.5 and factor = -2 the sum
            // is -95.5, which the floor turns into -95.
            setHeight(v, std::max(m_heights[v] + t * factor, kLowestHeight));
        }
    }
    m_bDirty = true;
}

// Weighted mean of the heights around a vertex, with radius in grid steps, not metres. The result
// is NaN when no vertex lies in reach or when the radius is 0, and callers must test for that
// before storing it.
float TerrainSurface::smoothedHeight(int col, int row, float radius) const
{
    const float sigma = radius / 3.0f;
    const int n = int(radius + 1.0f);
    const float norm = std::sqrt(2.0f * 3.14159265f) * sigma;
    float sum = 0.0f, weights = 0.0f;
    // The range is half open: it starts n steps before the centre and ends n - 1 steps after it. A
    // radius of 4 gives n = 5, so offsets -5 to 4 are read, cut off at the grid's edges.
    for (int r = std::max(0, row - n); r < std::min(m_quadsY + 1, row + n); ++r) {
        const float gy = std::exp(-float((r - row) * (r - row)) / (2.0f * sigma * sigma)) / norm;
        for (int c = std::max(0, col - n); c < std::min(m_quadsX + 1, col + n); ++c) {
            const float gx = std::exp(-float((c - col) * (c - col)) / (2.0f * sigma * sigma)) / norm;
            // The two Gaussians are averaged, not multiplied, so vertices in the centre's own row
            // or column keep at least half the peak weight however far along it they lie.
            const float w = (gx + gy) * 0.5f;
            sum += w * height(c, r);
            weights += w;
        }
    }
    return weights > 0.0f ? sum / weights : NAN;
}

// With fixedTarget set, every vertex moves towards that one height and radius is not used; with
// null, each vertex gets its own target from smoothedHeight.
void TerrainSurface::smoothTowards(const BrushStroke& stroke, float radius, const float* fixedTarget)
{
    const Window w = vertexWindow(stroke);
    // Every vertex of the stamp blends towards targets taken from the unchanged heights.
    std::vector<std::pair<std::size_t, float>> changes;
    for (int row = w.rowFrom; row < w.rowTo; ++row) {
        for (int col = w.colFrom; col < w.colTo; ++col) {
            if (m_bLockBorder && (col == 0 || col == m_quadsX || row == 0 || row == m_quadsY)) continue;
            float t;
            if (!strokeWeight(stroke, float(2 * col), float(2 * row), t)) continue;
            const float target = fixedTarget != nullptr ? *fixedTarget : smoothedHeight(col, row, radius);
            // A NaN stored here would spread to neighbouring vertices through later smoothing.
            if (std::isnan(target)) continue;
            const std::size_t v = std::size_t(row * (m_quadsX + 1) + col);
            // With t = 0.25, a height of 8 and a target of 4 the vertex moves to 0.75 * 8 + 0.25 *
            // 4 = 7.
            changes.emplace_back(v, (1.0f - t) * m_heights[v] + t * target);
        }
    }
    for (const auto& [v, z] : changes) setHeight(v, z);
    m_bDirty = true;
}

// The quarter turns metres into a smaller reach in grid steps: a 16 metre brush averages with
// radius 4, which reaches up to 5 steps, or 10 metres, from each vertex.
void TerrainSurface::smooth(const BrushStroke& stroke) { smoothTowards(stroke, stroke.radius / 4.0f, nullptr); }

void TerrainSurface::flatten(const BrushStroke& stroke)
{
    // Adding 1 before halving picks the nearest vertex: 5.2 gives column 3 (6 metres) and 4.9
    // gives column 2 (4 metres).
    const int col = int((stroke.centerX + 1.0f) / 2.0f);
    const int row = int((stroke.centerY + 1.0f) / 2.0f);
    // At radius 0.5 only the vertex and its neighbours at one lower column and row are read, and
    // the diagonal one weighs almost nothing. Inside the grid the target is therefore about half
    // the vertex's height plus a quarter of each neighbour's: 10, 8 and 6 give 8.5.
    const float target = smoothedHeight(col, row, 0.5f);
    if (std::isnan(target)) {
        m_bDirty = true;
        return;
    }
    smoothTowards(stroke, 0.5f, &target);
}

// Strokes blend the float copy, so changes smaller than one byte step add up over several stamps
// and are not lost to truncation.
void TerrainSurface::setColour(std::size_t vertex, const ColorValue& colour)
{
    m_colors[vertex] = colour;
    m_vertices[vertex].colour = packColour(colour);
}

void TerrainSurface::paintColour(const ColorValue& target, const BrushStroke& stroke)
{
    const Window w = vertexWindow(stroke);
    for (int row = w.rowFrom; row < w.rowTo; ++row) {
        for (int col = w.colFrom; col < w.colTo; ++col) {
            float t;
            if (!strokeWeight(stroke, float(2 * col), float(2 * row), t)) continue;
            const std::size_t v = std::size_t(row * (m_quadsX + 1) + col);
            ColorValue c = m_colors[v];
            c.r = (1.0f - t) * c.r + t * target.r;
            c.g = (1.0f - t) * c.g + t * target.g;
            c.b = (1.0f - t) * c.b + t * target.b;
            c.a = (1.0f - t) * c.a + t * target.a;
            setColour(v, c);
        }
    }
    m_bDirty = true;
}

// Materials 0 to 3 are channels of the low texel and 4 to 7 of the high one, so material 6 is
// channel 2 of the high texel. The float weights must already have their full size, and the weight
// must lie in 0..1 to fit the byte.
void TerrainSurface::setTexel(std::size_t texel, int material, float weight)
{
    const int channel = material % 4;
    if (material < 4) {
        m_weightsLow[texel][std::size_t(channel)] = weight;
        m_texelsLow[texel][std::size_t(channel)] = std::uint8_t(std::lround(weight * 255.0f));
    } else {
        m_weightsHigh[texel][std::size_t(channel)] = weight;
        m_texelsHigh[texel][std::size_t(channel)] = std::uint8_t(std::lround(weight * 255.0f));
    }
}

void TerrainSurface::paintMaterial(int material, bool erase, const BrushStroke& stroke)
{
    // Any other material number paints nothing, though the surface is still marked dirty.
    if (material >= 0 && material <= 7) {
        if (m_weightsLow.size() != m_texelsLow.size()) makeWeights();
        // Texels lie one metre apart, so unlike in vertexWindow the bounds are not halved.
        const int txFrom = std::max(0, int(stroke.centerX - stroke.radius - 8.0f));
        const int txTo = std::min(m_texelsX, int(stroke.centerX + stroke.radius + 8.0f));
        const int tyFrom = std::max(0, int(stroke.centerY - stroke.radius - 8.0f));
        const int tyTo = std::min(m_texelsY, int(stroke.centerY + stroke.radius + 8.0f));
        for (int ty = tyFrom; ty < tyTo; ++ty) {
            for (int tx = txFrom; tx < txTo; ++tx) {
                float t;
                if (!strokeWeight(stroke, float(tx), float(ty), t)) continue;
                const std::size_t texel = std::size_t(ty * m_texelsX + tx);
                const float w = (material < 4 ? m_weightsLow : m_weightsHigh)[texel][std::size_t(material % 4)];
                // Only this material's channel changes; the other seven are not rescaled to keep a
                // fixed sum. Painting 0.9 with t = 0.2 stops at 1, and erasing 0.1 with t = 0.2
                // stops at 0.
                setTexel(texel, material, erase ? std::max(0.0f, w - t) : std::min(1.0f, w + t));
            }
        }
    }
    m_bDirty = true;
}

void TerrainSurface::makeWeights()
{
    // Until the first stroke every weight is its byte / 255 exactly: zero on a new surface,
    // as loaded on a loaded one.
    const std::array<float, 256>& fraction = byteFractions();
    m_weightsLow.resize(m_texelsLow.size());
    m_weightsHigh.resize(m_texelsHigh.size());
    for (std::size_t t = 0; t < m_texelsLow.size(); ++t) {
        for (std::size_t k = 0; k < 4; ++k) {
            m_weightsLow[t][k] = fraction[m_texelsLow[t][k]];
            m_weightsHigh[t][k] = fraction[m_texelsHigh[t][k]];
        }
    }
}

// ---- Queries -------------------------------------------------------------------------------------

bool TerrainSurface::isInside(float x, float y) const
{
    // The far edges are excluded: on a 64 metre tile 0 is inside and 64 is not.
    return x / 2.0f >= 0.0f && x / 2.0f < float(m_quadsX) && y / 2.0f >= 0.0f && y / 2.0f < float(m_quadsY);
}

// Blends the normals of the four surrounding vertices without rescaling the result to unit length.
// Points off the surface take the value at its nearest edge.
Vec3f TerrainSurface::getNormalAt(float x, float y) const
{
    const float gx = std::clamp(x / 2.0f, 0.0f, float(m_quadsX)), gy = std::clamp(y / 2.0f, 0.0f, float(m_quadsY));
    // Holding the cell to the last quad lets the far edge work: at x = 64 with 32 quads, col is 31
    // and fx is 1, so all the weight falls on column 32.
    const int col = std::min(int(gx), std::max(0, m_quadsX - 1)), row = std::min(int(gy), std::max(0, m_quadsY - 1));
    const float fx = gx - float(col), fy = gy - float(row);
    const int perRow = m_quadsX + 1;
    Vec3f n;
    const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const int at[4] = {row * perRow + col, row * perRow + std::min(col + 1, m_quadsX),
                       std::min(row + 1, m_quadsY) * perRow + col,
                       std::min(row + 1, m_quadsY) * perRow + std::min(col + 1, m_quadsX)};
    for (int k = 0; k < 4; ++k) {
        const float* normal = m_vertices[std::size_t(at[k])].normal;
        n.x += w[k] * normal[0];
        n.y += w[k] * normal[1];
        n.z += w[k] * normal[2];
    }
    return n;
}

float TerrainSurface::getHeightAt(float x, float y) const
{
    // Before create there are no heights to blend, so the ground counts as level 0.
    if (m_heights.empty()) return 0.0f;
    const float gx = std::clamp(x / 2.0f, 0.0f, float(m_quadsX)), gy = std::clamp(y / 2.0f, 0.0f, float(m_quadsY));
    const int col = std::min(int(gx), std::max(0, m_quadsX - 1)), row = std::min(int(gy), std::max(0, m_quadsY - 1));
    const float fx = gx - float(col), fy = gy - float(row);
    const int col1 = std::min(col + 1, m_quadsX), row1 = std::min(row + 1, m_quadsY);
    return (1 - fx) * (1 - fy) * height(col, row) + fx * (1 - fy) * height(col1, row) + (1 - fx) * fy * height(col, row1) +
           fx * fy * height(col1, row1);
}

std::uint32_t TerrainSurface::getColourAt(float x, float y) const
{
    const int col = std::clamp(int(x / 2.0f), 0, std::max(0, m_quadsX - 1));
    const int row = std::clamp(int(y / 2.0f), 0, std::max(0, m_quadsY - 1));
    const float fx = std::clamp(x / 2.0f - float(col), 0.0f, 1.0f), fy = std::clamp(y / 2.0f - float(row), 0.0f, 1.0f);
    const int perRow = m_quadsX + 1;
    const std::uint32_t c[4] = {m_vertices[std::size_t(row * perRow + col)].colour,
                                m_vertices[std::size_t(row * perRow + col + 1)].colour,
                                m_vertices[std::size_t((row + 1) * perRow + col)].colour,
                                m_vertices[std::size_t((row + 1) * perRow + col + 1)].colour};
    std::uint32_t packed = 0;
    // Each byte of the packed colours is blended on its own and truncated: 100 and 201 halfway
    // between two columns give 150. The four weights add up to 1, so no channel spills into the
    // next.
    for (int shift = 0; shift < 32; shift += 8) {
        const auto ch = [&](int k) { return float((c[k] >> shift) & 0xFF); };
        const float value = (ch(0) * (1 - fx) + ch(1) * fx) * (1 - fy) + (ch(2) * (1 - fx) + ch(3) * fx) * fy;
        packed |= std::uint32_t(value) << shift;
    }
    // The pattern is taken at the vertex indices, so it lies at half the drawn ground's frequency.
    return blendColourDarker(packed, 0.5f * sampleTiledPattern64(col, row));
}

std::uint32_t TerrainSurface::shadedVertexColour(std::size_t vertex) const
{
    const Vertex& v = m_vertices[vertex];
    // Sampled at the position in metres: the vertex at column 5, row 3 reads the pattern at (10,
    // 6), where getColourAt reads (5, 3). A pattern value of 0.4 scales the colour by 1 - 0.2 =
    // 0.8.
    const float p = sampleTiledPattern64(int(v.position[0]), int(v.position[1]));
    return blendColourDarker(v.colour, 0.5f * p);
}

std::vector<Vec3f> TerrainSurface::brushOutline(float cx, float cy, float radius) const
{
    std::vector<Vec3f> points;
    if (!isInside(cx, cy)) return points;
    // Point 16 is a quarter turn, and the first point is not repeated at the end. Points past the
    // tile's edge are pulled onto it, so the ring flattens there.
    for (int i = 0; i < 64; ++i) {
        const float angle = float(i) * 2.0f * 3.14159265f / 64.0f;
        const float x = std::clamp(cx + std::cos(angle) * radius, 0.0f, float(2 * m_quadsX));
        const float y = std::clamp(cy + std::sin(angle) * radius, 0.0f, float(2 * m_quadsY));
        points.push_back({x, y, getHeightAt(x, y)});
    }
    return points;
}

// ---- Mip sections --------------------------------------------------------------------------------

std::size_t TerrainSurface::writeMip(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int level) const
{
    if (level < 0 || level >= tile::kMipLevels) return 0;
    const int step = 1 << level;
    // Both grids include the row and column shared with the next cell. Level 0 has 33 x 33
    // vertices and 65 x 65 texels, 42512 bytes; level 5 has 2 x 2 and 3 x 3, 104 bytes.
    const int n = 32 / step + 1, m = 64 / step + 1;
    const std::size_t size = std::size_t(8 * (n * n + m * m));
    if (!out || capacity < size) return 0;
    // A row of samples at a time, each sample's row and vertex found once. A vertex's packed
    // colour is always its float colour packed, so it is written as it stands.
    std::uint8_t* p = out;
    const int perRow = m_quadsX + 1;
    // Columns past the surface's last repeat it; inside, a row's samples are evenly spaced.
    const bool vertexColumnsInside = 32 * cellX + (n - 1) * step <= m_quadsX;
    for (int i = 0; i < n; ++i) {
        // Rows past the surface's end repeat its last row, so a section has its full size even for
        // a cell the surface only partly covers.
        const std::size_t first = std::size_t(std::min(32 * cellY + i * step, m_quadsY) * perRow);
        if (vertexColumnsInside) {
            const float* heights = &m_heights[first + std::size_t(32 * cellX)];
            const Vertex* vertices = &m_vertices[first + std::size_t(32 * cellX)];
            for (int j = 0; j < n; ++j, p += 8) {
                tile::storeF32(p, heights[j * step]);
                tile::storeU32(p + 4, vertices[j * step].colour);
            }
            continue;
        }
        for (int j = 0; j < n; ++j, p += 8) {
            const std::size_t v = first + std::size_t(std::min(32 * cellX + j * step, m_quadsX));
            tile::storeF32(p, m_heights[v]);
            tile::storeU32(p + 4, m_vertices[v].colour);
        }
    }
    const bool texelColumnsInside = 64 * cellX + (m - 1) * step <= m_texelsX - 1;
    for (int i = 0; i < m; ++i) {
        const std::size_t first = std::size_t(std::min(64 * cellY + i * step, m_texelsY - 1) * m_texelsX);
        if (texelColumnsInside) {
            // Eight bytes per texel: materials 0 to 3, then 4 to 7. readMip relies on this order.
            const Texel* low = &m_texelsLow[first + std::size_t(64 * cellX)];
            const Texel* high = &m_texelsHigh[first + std::size_t(64 * cellX)];
            for (int j = 0; j < m; ++j, p += 8) {
                std::memcpy(p, low[j * step].data(), 4);
                std::memcpy(p + 4, high[j * step].data(), 4);
            }
            continue;
        }
        for (int j = 0; j < m; ++j, p += 8) {
            const std::size_t t = first + std::size_t(std::min(64 * cellX + j * step, m_texelsX - 1));
            std::memcpy(p, m_texelsLow[t].data(), 4);
            std::memcpy(p + 4, m_texelsHigh[t].data(), 4);
        }
    }
    return size;
}

namespace {

// Builds the value byte by byte, so it is little-endian on any host and p needs no alignment.
std::uint32_t loadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

bool TerrainSurface::readMip(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t version)
{
    // Versions above the constant leave out the shared row and column: 32 x 32 vertices and 64 x
    // 64 texels, 40960 bytes instead of 42512. The size test comes before any write, so a refused
    // section changes nothing.
    const bool borderless = version > tile::kBorderlessVersion;
    const int n = borderless ? 32 : 33, m = borderless ? 64 : 65;
    if (size < std::size_t(8 * (n * n + m * m))) return false;
    const std::array<float, 256>& fraction = byteFractions();
    // Samples beyond the surface's last row or column are skipped, a row's worth at a time.
    const int perRow = m_quadsX + 1;
    // With 33 vertices per row, cell 0 loads 33 columns from a bordered section but 32 from a
    // borderless one, and cell 1 loads the single column 32.
    const int cols = std::clamp(perRow - 32 * cellX, 0, n), rows = std::clamp(m_quadsY + 1 - 32 * cellY, 0, n);
    for (int i = 0; i < rows; ++i) {
        // The row stride is the section's full width n, not cols, so samples that were skipped at
        // the end of a row do not shift the next one.
        const std::uint8_t* in = data + std::size_t(8 * n * i);
        const std::size_t first = std::size_t((32 * cellY + i) * perRow + 32 * cellX);
        for (int j = 0; j < cols; ++j, in += 8) {
            const std::size_t v = first + std::size_t(j);
            float z;
            const std::uint32_t bits = loadU32(in);
            std::memcpy(&z, &bits, 4);
            const std::uint32_t colour = loadU32(in + 4);
            m_heights[v] = z;
            m_vertices[v].position[2] = z;
            m_colors[v] = {fraction[colour & 0xFF], fraction[(colour >> 8) & 0xFF], fraction[(colour >> 16) & 0xFF],
                           fraction[colour >> 24]};
            // Kept exactly as read instead of being packed again from the floats, where truncation
            // could lower a channel by one.
            m_vertices[v].colour = colour;
        }
    }
    const std::uint8_t* texels = data + std::size_t(8 * n * n);
    // Float weights that strokes have made follow the bytes; otherwise the bytes are all there is.
    const bool weights = m_weightsLow.size() == m_texelsLow.size();
    const int texelCols = std::clamp(m_texelsX - 64 * cellX, 0, m), texelRows = std::clamp(m_texelsY - 64 * cellY, 0, m);
    for (int i = 0; i < texelRows; ++i) {
        const std::uint8_t* in = texels + std::size_t(8 * m * i);
        const std::size_t first = std::size_t((64 * cellY + i) * m_texelsX + 64 * cellX);
        for (int j = 0; j < texelCols; ++j, in += 8) {
            const std::size_t t = first + std::size_t(j);
            std::memcpy(m_texelsLow[t].data(), in, 4);
            std::memcpy(m_texelsHigh[t].data(), in + 4, 4);
            if (!weights) continue;
            for (std::size_t k = 0; k < 4; ++k) {
                // Without this the next material stroke would start from the weights held before
                // the load and overwrite the loaded bytes.
                m_weightsLow[t][k] = fraction[in[k]];
                m_weightsHigh[t][k] = fraction[in[4 + k]];
            }
        }
    }
    // Normals, the triangle split and the height field still describe the old heights until
    // rebuild runs.
    m_bDirty = true;
    return true;
}

}  // namespace tilebuilder
