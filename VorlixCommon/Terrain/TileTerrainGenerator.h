#pragma once
// The ground of worlds assembled from terrain tiles: each world cell maps to one cell of some
// tile, read through a TerrainTileReader. A subclass decides the layout (resolveCell) and where
// a tile id's file lies (getTilePath).
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"

namespace terrain {

class TileTerrainGenerator : public ITerrainGenerator {
public:
    // World cells whose tile cell is remembered, most recently used kept.
    static constexpr std::size_t kCellCacheCapacity = 64;

    TileTerrainGenerator();
    TileTerrainGenerator(const TileTerrainGenerator&) = delete;
    TileTerrainGenerator& operator=(const TileTerrainGenerator&) = delete;

    void setClutterTable(ClutterTable&& table) override;
    // The reader's caches are shared by every query, so a series of queries holds the lock: the
    // physics cells and the client terrain may both reach one generator.
    void lock() override;
    void unlock() override;

    float getHeightAt(int x, int y, int level) override;
    PackedColor getColorAt(int x, int y, int level) override;
    void getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second) override;
    std::int8_t getClutterIdxAt(int x, int y) override;
    std::string getEffectMaterialAt(int x, int y) override;
    const std::vector<TerrainAssetInstance>& getAssetsForCell(int cx, int cy, int level) override;
    const std::vector<TerrainResourceInstance>& getResourcesForCell(int cx, int cy) override;
    const std::vector<TerrainCreationInstance>& getCreationsForCell(int cx, int cy) override;

    ~TileTerrainGenerator() override;

    // The tile id and the cell inside that tile at world cell (cx, cy); false when no tile lies
    // there.
    virtual bool resolveCell(int cx, int cy, TileCellKey& key) = 0;
    // The file of a tile id (may begin with a path variable).
    virtual std::string getTilePath(int tileId) const = 0;

    TerrainTileReader& getReader() { return *m_reader; }

protected:
    // The tile cell of a world cell through the cache; false when resolveCell finds no tile, which
    // is not remembered.
    bool findTileCell(int cx, int cy, TileCellKey& key);

private:
    using CellPos = std::pair<int, int>;  // (cx, cy), ordered by cx, then cy

    std::shared_ptr<TerrainTileReader> m_reader;
    std::list<std::pair<CellPos, TileCellKey>> m_cellUse;  // most recent first
    std::map<CellPos, std::list<std::pair<CellPos, TileCellKey>>::iterator> m_cellIndex;
    const std::vector<TerrainAssetInstance> m_emptyAssets;
    const std::vector<TerrainCreationInstance> m_emptyCreations;
    const std::vector<TerrainResourceInstance> m_emptyResources;
    std::mutex m_mutex;
};

}  // namespace terrain
