/*
 * Samples the generator into a fixed grid of vertices, triangles and material values, then
 * converts that grid to the layout of the GPU buffers. generate fills the CPU arrays and ends with
 * the triangles and materials; upload packs them through buildGpuVertices and buildGpuIndices and
 * recomputes the bounds. Both sides share the lazily made Geometry, so upload belongs after
 * generate and before releaseGeometry. The GPU buffers have a constant size and are reused for
 * each patch the tile is lent to.
 */
#include "VorlixCommon/Terrain/Client/Terrain3Tile.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Terrain/Client/Terrain3TreeNode.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "VorlixCommon/renderer/PipelineState.h"

namespace terrain {

namespace {

// Positions in VertexRecord::f, whose twelve floats they fill exactly; geometry writes the grid
// fields, generate the sampled ones.
enum Field { Column = 0, Row, Height, CoarseHeight, NormalX, NormalY, CoarseNormalX, CoarseNormalY, U, V, Slot, Zero };

}  // namespace

Terrain3Tile::~Terrain3Tile()
{
    if (g_vorlixResourceManager == nullptr)
        return;
    for (rend::PipelineState* buffer : {m_pVertexBuffer, m_pIndexBuffer}) {
        if (buffer != nullptr)
            g_vorlixResourceManager->deleteBuffer(buffer);
    }
}

// Drops existing arrays because every vertex record carries the slot number, which geometry writes
// only when it makes them.
void Terrain3Tile::initSlot(std::int32_t slot, const std::string& name)
{
    m_iSlot = slot;
    m_name = name;
    m_geometry.reset();
}

Terrain3Tile::Geometry& Terrain3Tile::geometry()
{
    if (m_geometry)
        return *m_geometry;
    m_geometry = std::make_unique<Geometry>();
    // 24 vertices span 23 intervals, so u and v run from 0 at the first vertex to 1 at the last.
    const float step = 1.0f / 23.0f;
    for (int row = 0; row < kVerticesPerSide; ++row) {
        for (int column = 0; column < kVerticesPerSide; ++column) {
            auto& f = m_geometry->vertices[row * kVerticesPerSide + column].f;
            f[Column] = static_cast<float>(column);
            f[Row] = static_cast<float>(row);
            f[U] = static_cast<float>(column) * step;
            f[V] = static_cast<float>(row) * step;
            f[Slot] = static_cast<float>(m_iSlot);
            f[Zero] = 0.0f;
        }
    }
    return *m_geometry;
}

// The patch covers 23 steps a side: from origin 736 with a step of 2, the last column samples x =
// 782. If the generator throws, the arrays stay allocated and partly filled; the next generate
// overwrites all sampled values, and the grid fields are the same for any patch of this tile.
void Terrain3Tile::generate(ITerrainGenerator& generator, std::int32_t x0, std::int32_t y0, std::int32_t level)
{
    m_iLevel = level;
    Geometry& g = geometry();
    const std::int32_t step = kTerrainVertexStep[level];
    for (int row = 0; row < kVerticesPerSide; ++row) {
        const std::int32_t y = y0 + row * step;
        for (int column = 0; column < kVerticesPerSide; ++column) {
            const std::int32_t x = x0 + column * step;
            VertexRecord& vertex = g.vertices[row * kVerticesPerSide + column];
            vertex.f[Height] = generator.getHeightAt(x, y, level);
            vertex.f[CoarseHeight] = generator.getCoarseHeightAt(x, y, level);
            const Vec3f normal = generator.getNormalAt(x, y, level);
            // Just x and y of a normal are stored, here and for the coarse one.
            vertex.f[NormalX] = normal.x;
            vertex.f[NormalY] = normal.y;
            const Vec3f coarse = generator.getCoarseNormalAt(x, y, level);
            vertex.f[CoarseNormalX] = coarse.x;
            vertex.f[CoarseNormalY] = coarse.y;
            vertex.colour = generator.getColorAt(x, y, level);
        }
    }
    // Reads neighbouring heights, so it has to wait until the whole grid is sampled.
    triangulate();
    const std::int32_t materialStep = kTerrainMaterialStep[level];
    for (int row = 0; row < kMaterialsPerSide; ++row) {
        for (int column = 0; column < kMaterialsPerSide; ++column) {
            const int i = row * kMaterialsPerSide + column;
            generator.getMaterialAt(x0 + column * materialStep, y0 + row * materialStep, level, g.materialA[i],
                                    g.materialB[i]);
        }
    }
}

void Terrain3Tile::triangulate()
{
    Geometry& g = geometry();
    auto height = [&](int v) { return g.vertices[v].f[Height]; };
    for (int row = 0; row < 23; ++row) {
        for (int column = 0; column < 23; ++column) {
            // The quad's corners are v, v + 1, v + 24 and v + 25. The last quad starts at 22 * 24
            // + 22 = 550, so its far corner is 575, the last vertex.
            const int v = row * kVerticesPerSide + column;
            std::int32_t* out = &g.indices[(row * 23 + column) * 6];
            const float h00 = height(v), h10 = height(v + 1), h01 = height(v + 24), h11 = height(v + 25);
            // Heights h00 = 0, h10 = 5, h01 = 1, h11 = 0 differ by 4 on one diagonal and 0 on the
            // other, so the edge runs from v to v + 25. A tie takes the other branch. Both
            // branches wind their triangles the same way round, which keeps facing uniform across
            // the patch.
            if (std::fabs(h10 - h01) > std::fabs(h00 - h11)) {
                const std::int32_t tri[6] = {v, v + 1, v + 25, v, v + 25, v + 24};
                std::copy(tri, tri + 6, out);
            } else {
                const std::int32_t tri[6] = {v, v + 1, v + 24, v + 1, v + 25, v + 24};
                std::copy(tri, tri + 6, out);
            }
        }
    }
}

// Uses the level of the last generate to turn grid columns and rows into patch-local distances.
// The bounds only ever grow here, so the caller resets them first.
void Terrain3Tile::buildGpuVertices(std::vector<TerrainGpuVertex>& out)
{
    const Geometry& g = geometry();
    out.resize(kVertexCount);
    const auto step = static_cast<float>(kTerrainVertexStep[m_iLevel]);
    // Every record is a corner of some triangle whichever way its quads split, so the bounds are
    // those of the triangles.
    for (int k = 0; k < kVertexCount; ++k) {
        const VertexRecord& record = g.vertices[k];
        const auto& f = record.f;
        TerrainGpuVertex& vertex = out[k];
        vertex.position[0] = f[Column] * step;
        vertex.position[1] = f[Row] * step;
        vertex.position[2] = f[Height];
        vertex.position[3] = f[CoarseHeight];
        vertex.normals[0] = f[NormalX];
        vertex.normals[1] = f[NormalY];
        vertex.normals[2] = f[CoarseNormalX];
        vertex.normals[3] = f[CoarseNormalY];
        vertex.texCoord[0] = f[U];
        vertex.texCoord[1] = f[V];
        vertex.texCoord[2] = f[Slot];
        vertex.texCoord[3] = f[Zero];
        // Takes the highest byte first: 0x80402010 becomes 0.5, 0.25, 0.125, 0.0625. Dividing by
        // 256 means a byte of 255 gives 0.99609375, not 1.
        for (int b = 0; b < 4; ++b)
            vertex.colour[b] = static_cast<float>((record.colour >> (24 - 8 * b)) & 0xFFu) / 256.0f;
        for (int a = 0; a < 3; ++a) {
            m_boundsMin[a] = std::min(m_boundsMin[a], vertex.position[a]);
            m_boundsMax[a] = std::max(m_boundsMax[a], vertex.position[a]);
        }
    }
}

void Terrain3Tile::buildGpuIndices(std::vector<std::uint16_t>& out)
{
    const Geometry& g = geometry();
    out.resize(kIndexCount);
    // Narrowing loses nothing, as the largest index is 575.
    std::transform(g.indices.begin(), g.indices.end(), out.begin(),
                   [](std::int32_t index) { return static_cast<std::uint16_t>(index); });
}

// Without a preceding generate, geometry would make a fresh grid with zero heights and this would
// upload a flat patch.
void Terrain3Tile::upload()
{
    ResourceManager* resources = g_vorlixResourceManager;
    if (resources == nullptr)
        return;
    // Both buffers are made together, so the vertex pointer stands for the pair.
    if (m_pVertexBuffer == nullptr) {
        m_pVertexBuffer = resources->createBuffer(nullptr, kVertexBytes, sizeof(TerrainGpuVertex), resource::BufferBinding_Vertex,
                                                  m_name, rend::resource::BufferUsage_Default);
        // Four elements of 16 bytes, in the member order of the 64-byte TerrainGpuVertex:
        // position, normals, texCoord, colour. Reordering the struct means reordering these calls.
        m_pVertexBuffer->addVertexElement("POSITION", 16, 0);
        m_pVertexBuffer->addVertexElement("TEXCOORD", 16, 0);
        m_pVertexBuffer->addVertexElement("TEXCOORD", 16, 1);
        m_pVertexBuffer->addVertexElement("TEXCOORD", 16, 2);
        m_pIndexBuffer = resources->createBuffer(nullptr, kIndexBytes, sizeof(std::uint16_t), resource::BufferBinding_Index,
                                                 m_name, rend::resource::BufferUsage_Default);
    }
    // A new patch's box, not the union with the patch this tile drew before.
    m_boundsMin = {FLT_MAX, FLT_MAX, FLT_MAX};
    m_boundsMax = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<TerrainGpuVertex> vertices;
    buildGpuVertices(vertices);
    if (m_pVertexBuffer->m_buffer)
        m_pVertexBuffer->m_buffer->updateDefault(vertices.data(), kVertexBytes);
    std::vector<std::uint16_t> indices;
    buildGpuIndices(indices);
    if (m_pIndexBuffer->m_buffer)
        m_pIndexBuffer->m_buffer->updateDefault(indices.data(), kIndexBytes);
}

}  // namespace terrain
