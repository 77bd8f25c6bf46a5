#pragma once
// The geometry of one surface patch: 24 x 24 vertex records sampled from the terrain generator,
// the triangle list over them, the 47 x 47 material samples that fill the patch's slice of the
// material textures, and the GPU vertex and index buffers the patch draws from. The surface makes its 256
// tiles once and lends each to one patch at a time.
//
// The CPU arrays exist only from generate until the surface has written the patch to the GPU
// (releaseGeometry): a tile that draws holds its vertex buffer and its material slices alone.
//
// generate runs in the background load (under the generator's lock) and touches only the CPU
// arrays; upload runs on the main thread.
#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rend {
class PipelineState;
}

namespace terrain {

class ITerrainGenerator;

// What the vertex stage reads: 64 bytes, one per vertex record, drawn through the triangle list's
// 16-bit indices (a buffer of one vertex per triangle corner held 203,136 bytes a tile, five and a
// half times the 36,864 of the records).
struct TerrainGpuVertex {
    float position[4];  // x, y (patch-local), height, coarse height
    float normals[4];   // normal x, y, coarse normal x, y
    float texCoord[4];  // u, v, slot, 0
    float colour[4];    // colour bytes 24-31, 16-23, 8-15, 0-7, each / 256
};
static_assert(sizeof(TerrainGpuVertex) == 64);

class Terrain3Tile {
public:
    static constexpr int kVerticesPerSide = 24;
    static constexpr int kVertexCount = kVerticesPerSide * kVerticesPerSide;
    static constexpr int kIndexCount = 23 * 23 * 6;
    static constexpr int kMaterialsPerSide = 47;
    static constexpr int kMaterialCount = kMaterialsPerSide * kMaterialsPerSide;
    static constexpr std::uint32_t kVertexBytes = kVertexCount * sizeof(TerrainGpuVertex);
    static constexpr std::uint32_t kIndexBytes = kIndexCount * sizeof(std::uint16_t);

    // Fields: column, row, height, coarse height, normal x, y, coarse normal x, y, u, v, slot, 0;
    // then the packed colour.
    struct VertexRecord {
        std::array<float, 12> f{};
        std::uint32_t colour = 0;
    };

    Terrain3Tile() = default;
    ~Terrain3Tile();
    Terrain3Tile(const Terrain3Tile&) = delete;
    Terrain3Tile& operator=(const Terrain3Tile&) = delete;

    void initSlot(std::int32_t slot, const std::string& name);
    // Samples the generator's grids of the level for the patch at origin (x, y); makes the CPU
    // arrays when the tile holds none.
    void generate(ITerrainGenerator& generator, std::int32_t x, std::int32_t y, std::int32_t level);
    // Splits every quad along the diagonal whose end heights differ less.
    void triangulate();
    // The GPU vertices, one per vertex record in its order; grows the bounds over them.
    void buildGpuVertices(std::vector<TerrainGpuVertex>& out);
    // The triangle list as the index buffer holds it.
    void buildGpuIndices(std::vector<std::uint16_t>& out);
    // Main thread: makes the vertex and index buffers on first use and writes them.
    void upload();
    // Frees the CPU arrays once the vertices and materials are on the GPU; the next generate
    // makes them again.
    void releaseGeometry() { m_geometry.reset(); }
    bool hasGeometry() const { return m_geometry != nullptr; }

    std::int32_t level() const { return m_iLevel; }
    std::int32_t slot() const { return m_iSlot; }
    const std::string& name() const { return m_name; }
    rend::PipelineState* vertexBuffer() const { return m_pVertexBuffer; }
    rend::PipelineState* indexBuffer() const { return m_pIndexBuffer; }
    const std::array<float, 3>& boundsMin() const { return m_boundsMin; }
    const std::array<float, 3>& boundsMax() const { return m_boundsMax; }
    // The CPU arrays: only while hasGeometry().
    const std::array<VertexRecord, kVertexCount>& vertices() const { return m_geometry->vertices; }
    std::array<VertexRecord, kVertexCount>& vertices() { return m_geometry->vertices; }
    const std::array<std::int32_t, kIndexCount>& indices() const { return m_geometry->indices; }
    const std::array<std::uint32_t, kMaterialCount>& materialA() const { return m_geometry->materialA; }
    const std::array<std::uint32_t, kMaterialCount>& materialB() const { return m_geometry->materialB; }

private:
    std::int32_t m_iLevel = 0;
    std::string m_name;
    rend::PipelineState* m_pVertexBuffer = nullptr;
    rend::PipelineState* m_pIndexBuffer = nullptr;
    std::array<float, 3> m_boundsMin{FLT_MAX, FLT_MAX, FLT_MAX};
    std::array<float, 3> m_boundsMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    struct Geometry {
        std::array<VertexRecord, kVertexCount> vertices{};
        std::array<std::int32_t, kIndexCount> indices{};
        std::array<std::uint32_t, kMaterialCount> materialA{};
        std::array<std::uint32_t, kMaterialCount> materialB{};
    };
    // The arrays, made on first use with the grid fields of every vertex (column, row, u, v, slot).
    Geometry& geometry();

    std::int32_t m_iSlot = 0;
    std::unique_ptr<Geometry> m_geometry;
};

}  // namespace terrain
