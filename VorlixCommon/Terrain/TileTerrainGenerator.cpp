/*
 * Answers terrain queries by turning world coordinates into a tile cell and an offset inside it,
 * then handing both to the tile reader. Queries that need a tile go through findTileCell, which
 * remembers recent resolveCell answers, so even a plain read changes shared state. The query
 * methods do not take the mutex themselves: the caller brackets them with lock and unlock, and
 * must not lock twice on one thread.
 */
#include "VorlixCommon/Terrain/TileTerrainGenerator.h"

#include "VorlixCommon/Framework/Assert.h"

namespace terrain {

// The callback captures this and getTilePath is pure virtual here, so the reader may call it only
// after the subclass is constructed and while the generator lives.
TileTerrainGenerator::TileTerrainGenerator()
    : m_reader(std::make_shared<TerrainTileReader>([this](int tileId) { return getTilePath(tileId); }))
{
}

TileTerrainGenerator::~TileTerrainGenerator() = default;

void TileTerrainGenerator::setClutterTable(ClutterTable&& table)
{
    m_reader->setClutterTable(std::move(table));
    table.clear();
}

void TileTerrainGenerator::lock()
{
    m_mutex.lock();
}

void TileTerrainGenerator::unlock()
{
    m_mutex.unlock();
}

bool TileTerrainGenerator::findTileCell(int cx, int cy, TileCellKey& key)
{
    const CellPos cell(cx, cy);
    const auto found = m_cellIndex.find(cell);
    if (found != m_cellIndex.end()) {
        // Splicing relinks the node without moving it, so the iterators held in m_cellIndex stay
        // valid.
        m_cellUse.splice(m_cellUse.begin(), m_cellUse, found->second);
        key = found->second->second;
        return true;
    }
    if (!resolveCell(cx, cy, key)) return false;
    while (m_cellUse.size() >= kCellCacheCapacity) {
        // The index entry goes first, because its key is read from the list node that pop_back
        // destroys.
        m_cellIndex.erase(m_cellUse.back().first);
        m_cellUse.pop_back();
    }
    m_cellUse.emplace_front(cell, key);
    m_cellIndex[cell] = m_cellUse.begin();
    return true;
}

float TileTerrainGenerator::getHeightAt(int x, int y, int level)
{
    const int lod = level;
    VORLIX_ASSERT(lod < 6);
    // Floor division keeps the offset within the cell for negative coordinates too: x = -1 gives
    // cell -1 and offset kCellSize - 1.
    const int cx = floorDiv(x, kCellSize), cy = floorDiv(y, kCellSize);
    TileCellKey key;
    if (!findTileCell(cx, cy, key)) return 0.0f;
    return m_reader->getHeight(key, level, x - cx * kCellSize, y - cy * kCellSize);
}

PackedColor TileTerrainGenerator::getColorAt(int x, int y, int level)
{
    const int lod = level;
    VORLIX_ASSERT(lod < 6);
    const int cx = floorDiv(x, kCellSize), cy = floorDiv(y, kCellSize);
    TileCellKey key;
    if (!findTileCell(cx, cy, key)) return 0;
    return m_reader->getColor(key, level, x - cx * kCellSize, y - cy * kCellSize);
}

void TileTerrainGenerator::getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second)
{
    // Cleared before the lookup, so the caller gets zeros when no tile lies there.
    first = second = 0;
    const int cx = floorDiv(x, kCellSize), cy = floorDiv(y, kCellSize);
    TileCellKey key;
    if (!findTileCell(cx, cy, key)) return;
    m_reader->getMaterial(key, level, x - cx * kCellSize, y - cy * kCellSize, first, second);
}

std::int8_t TileTerrainGenerator::getClutterIdxAt(int x, int y)
{
    const int cx = floorDiv(x, kClutterCellSamples), cy = floorDiv(y, kClutterCellSamples);
    TileCellKey key;
    if (!findTileCell(cx, cy, key)) return -1;
    return m_reader->getClutterIdx(key, x - cx * kClutterCellSamples, y - cy * kClutterCellSamples);
}

std::string TileTerrainGenerator::getEffectMaterialAt(int, int)
{
    return {};
}

const std::vector<TerrainAssetInstance>& TileTerrainGenerator::getAssetsForCell(int cx, int cy, int level)
{
    TileCellKey key;
    // The fallback is a member, so the returned reference stays valid as long as the generator
    // does.
    if (!findTileCell(cx, cy, key)) return m_emptyAssets;
    return m_reader->getAssets(key, level);
}

const std::vector<TerrainResourceInstance>& TileTerrainGenerator::getResourcesForCell(int, int)
{
    return m_emptyResources;
}

const std::vector<TerrainCreationInstance>& TileTerrainGenerator::getCreationsForCell(int cx, int cy)
{
    TileCellKey key;
    if (!findTileCell(cx, cy, key)) return m_emptyCreations;
    return m_reader->getCreations(key);
}

}  // namespace terrain
