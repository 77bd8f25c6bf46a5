// Time per terrain cell: building cells of rolling ground from a generator (samples, material
// map, mesh, its tree and internal-edge information, the three Bullet objects) against the raw
// library building the same triangle meshes from ready arrays (mesh interface, quantised tree,
// internal-edge information) alone. The difference is what the cell adds around the library.
//
//   bench_terrain_cells [runs]
//
// Each figure is the median over the runs of the mean time per cell of one run, after a warm-up
// run of the same size.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "VorlixCommon/Terrain/Cell.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "Timing.h"

namespace {

using bench::Clock;

class RollingGenerator : public terrain::ITerrainGenerator {
public:
    void initialize() override {}
    void create(std::uint32_t, const terrain::CellBounds&) override {}
    void load() override {}
    float getHeightAt(std::int32_t x, std::int32_t y, std::int32_t) override { return height(float(x), float(y)); }
    terrain::PackedColor getColorAt(int, int, int) override { return 0xFFFFFFFFu; }
    void getMaterialAt(int, int, int, std::uint32_t& first, std::uint32_t& second) override { first = second = 0; }
    std::int8_t getClutterIdxAt(int, int) override { return -1; }
    std::string getEffectMaterialAt(std::int32_t x, std::int32_t y) override { return (x + y) % 7 == 0 ? "Rock" : "Grass"; }
    const std::vector<terrain::TerrainAssetInstance>& getAssetsForCell(int, int, int) override { return m_assets; }
    const std::vector<terrain::TerrainResourceInstance>& getResourcesForCell(int, int) override { return m_resources; }
    const std::vector<terrain::TerrainCreationInstance>& getCreationsForCell(int, int) override { return m_creations; }

    static float height(float x, float y) { return 8.0f * std::sin(x * 0.05f) * std::cos(y * 0.04f) + 0.5f * std::sin(x * 0.9f + y); }

private:
    const std::vector<terrain::TerrainAssetInstance> m_assets;
    const std::vector<terrain::TerrainResourceInstance> m_resources;
    const std::vector<terrain::TerrainCreationInstance> m_creations;
};

using bench::median;

// Mean microseconds per cell of building `count` cells through the terrain cell.
double cellRun(int count)
{
    RollingGenerator generator;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        terrain::Cell cell(i % 16, i / 16, 0, terrain::CellContent_Surface);
        cell.generate(generator, nullptr);
    }
    return 1000.0 * bench::millisecondsSince(start) / count;
}

// The same meshes, arrays filled outside the timing, built by the library alone.
double rawRun(int count)
{
    struct Arrays {
        std::vector<float> vertices;
        std::vector<std::uint16_t> indices;
    };
    std::vector<Arrays> meshes(count);
    for (int n = 0; n < count; ++n) {
        RollingGenerator generator;
        terrain::Cell built(n % 16, n / 16, 0, terrain::CellContent_Surface);
        built.generate(generator, nullptr);
        const terrain::CellSurface& surface = *built.getSurface();
        meshes[n].vertices.assign(surface.m_vertices, surface.m_vertices + terrain::CellSurface::kVertexCount * 4);
        meshes[n].indices.assign(surface.m_indices, surface.m_indices + terrain::CellSurface::kTriangleCount * 3);
    }
    const auto start = Clock::now();
    for (Arrays& arrays : meshes) {
        btIndexedMesh mesh;
        mesh.m_numTriangles = terrain::CellSurface::kTriangleCount;
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(arrays.indices.data());
        mesh.m_triangleIndexStride = 6;
        mesh.m_numVertices = terrain::CellSurface::kVertexCount;
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(arrays.vertices.data());
        mesh.m_vertexStride = 16;
        mesh.m_indexType = PHY_SHORT;
        btTriangleIndexVertexArray meshInterface;
        meshInterface.addIndexedMesh(mesh, PHY_SHORT);
        btBvhTriangleMeshShape shape(&meshInterface, true);
        shape.setMargin(0.04f);
        btTriangleInfoMap info;
        btGenerateInternalEdgeInfo(&shape, &info);
    }
    return 1000.0 * bench::millisecondsSince(start) / count;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("%-8s %-22s %-22s %-8s\n", "cells", "terrain cell (us/cell)", "Bullet alone (us/cell)", "ratio");
    for (int count : {9, 49, 121}) {
        cellRun(count);
        rawRun(count);
        std::vector<double> cell, raw;
        for (int r = 0; r < runs; ++r) {
            cell.push_back(cellRun(count));
            raw.push_back(rawRun(count));
        }
        const double c = median(cell), b = median(raw);
        std::printf("%-8d %-22.1f %-22.1f %-8.2f\n", count, c, b, c / b);
    }
    return 0;
}
