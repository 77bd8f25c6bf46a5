/*
 * Rebuilds the ground of a given list of cells in one synchronous pass. init makes the surface and
 * the assets, and setGenerator supplies the source; without a generator refreshCells does nothing.
 * A refresh turns the cells into patch records and asset keys, lets both parts read the generator
 * under its lock, and then applies and prepares the results.
 */
#include "VorlixCommon/Terrain/Client/WorldBuilderTerrain.h"

#include <algorithm>

#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace terrain {
namespace {

// Floor division: cell -1 belongs to block -1, not 0.
std::int32_t floorHalf(std::int32_t value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

}  // namespace

WorldBuilderTerrain::WorldBuilderTerrain(rend::RenderableProcessor* processor) : m_pProcessor(processor) {}

WorldBuilderTerrain::~WorldBuilderTerrain()
{
    // The assets unregister their instances before the surface lets go of the patches.
    m_assets.reset();
    m_surface.reset();
    m_generator.reset();
}

void WorldBuilderTerrain::init()
{
    m_surface = std::make_shared<Terrain3Surface>(m_pProcessor);
    m_surface->init();
    m_assets = std::make_shared<Terrain3Assets>(m_pProcessor);
    m_assets->init();
}

StaticAssetRendering* WorldBuilderTerrain::staticAssetRenderer() const { return m_assets ? m_assets->table() : nullptr; }

NodeRecordList WorldBuilderTerrain::surfaceRecords(const std::vector<IntPos>& cells)
{
    // A level-2 patch is 184 units wide: one every 128 units covers its 2 x 2 cells and
    // overlaps its neighbours on the same grid points.
    NodeRecordList records;
    // Cells -2 and -1 both give floorHalf = -1 and so the same origin, -2 * kCellSize; cells 0 and
    // 1 share origin 0.
    for (const IntPos& cell : cells) {
        NodeRecord record;
        record.x = floorHalf(cell.x) * 2 * kCellSize;
        record.y = floorHalf(cell.y) * 2 * kCellSize;
        record.level = kLevel;
        // Several edited cells may fall into one block; the search keeps a single record for it,
        // at the place of the first.
        const bool seen = std::any_of(records.begin(), records.end(), [&](const NodeRecord& other) {
            return other.x == record.x && other.y == record.y;
        });
        if (!seen) records.push_back(record);
    }
    return records;
}

std::vector<CellKey> WorldBuilderTerrain::assetKeys(const std::vector<IntPos>& cells)
{
    std::vector<CellKey> keys;
    keys.reserve(cells.size());
    // One key per cell, with no merging: a cell listed twice gives two keys.
    for (const IntPos& cell : cells) keys.push_back({cell.x, cell.y, kLevel, 0});
    return keys;
}

void WorldBuilderTerrain::refreshCells(const std::vector<IntPos>& cells)
{
    if (!m_generator || cells.empty()) return;
    const NodeRecordList records = surfaceRecords(cells);
    const std::vector<CellKey> keys = assetKeys(cells);
    {
        // Held for the two refresh calls, which receive the generator; the block ends before the
        // results are applied, so other users of the generator do not wait for that.
        TerrainGeneratorLock lock(*m_generator);
        if (m_surface) m_surface->refresh(records, m_generator);
        if (m_assets) m_assets->refresh(keys, m_generator);
    }
    if (m_surface) m_surface->applyChanges();
    if (m_assets) m_assets->apply();
    if (m_surface) m_surface->prepare();
    if (m_assets) m_assets->prepare();
}

}  // namespace terrain
