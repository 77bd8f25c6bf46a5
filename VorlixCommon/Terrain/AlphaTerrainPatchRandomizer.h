#pragma once
// Chooses, for one patch kind of the survival tile world, which tile covers each world cell. A
// cell's aligned block first rolls a tile size (largest first), then one tile of that size is
// picked for the whole block, so a tile always starts at a multiple of its size and its cells
// read consecutive cells of the same tile. Every decision hashes the cell and the world seed.
#include <cstdint>
#include <map>
#include <vector>

#include "VorlixCommon/Terrain/Noise2D.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"

namespace terrain {

class AlphaTerrainPatchRandomizer {
public:
    // Distinct tile sizes a kind may have: one seed each.
    static constexpr std::size_t kMaxSizes = 8;

    virtual ~AlphaTerrainPatchRandomizer() = default;

    // Filled by the patch database loader: a tile of size cells square.
    void addTile(std::int32_t size, std::int32_t tileId) { sizeTiles[size].push_back(tileId); }
    std::size_t sizeCount() const { return sizeTiles.size(); }
    bool hasSize(std::int32_t size) const { return sizeTiles.count(size) != 0; }

    // After the tiles are loaded: the smallest size with tiles always takes its block (weight
    // 100), a larger one with chance 37 in 100.
    void computeWeights();
    void seed(std::uint32_t s);
    // The tile and the cell inside it at world cell (cx, cy); false when the rolled size has no
    // tiles.
    bool pickTile(std::int32_t cx, std::int32_t cy, TileCellKey& key) const;
    std::int32_t rollSize(std::int32_t cx, std::int32_t cy) const;

    const std::map<std::int32_t, std::uint32_t>& getSizeWeights() const { return sizeWeights; }

private:
    std::map<std::int32_t, Noise2D> sizeNoises;
    std::map<std::int32_t, std::uint32_t> sizeWeights;
    Noise2D noise;
    std::map<std::int32_t, std::vector<std::int32_t>> sizeTiles;
};

}  // namespace terrain
