#include "VorlixCommon/Terrain/AlphaTerrainPatchRandomizer.h"

#include "VorlixCommon/Framework/Assert.h"

namespace terrain {

namespace {

// One per tile size, in ascending size order.
constexpr std::int32_t kSizeSeeds[AlphaTerrainPatchRandomizer::kMaxSizes] = {7104, 13139, 28101, 1874,
                                                                             43910, 23147, 48276, 30044};

}  // namespace

void AlphaTerrainPatchRandomizer::computeWeights()
{
    bool first = true;
    for (const auto& [size, tiles] : sizeTiles) {
        if (tiles.empty()) {
            sizeWeights[size] = 0;
        } else {
            sizeWeights[size] = first ? 100u : 37u;
            first = false;
        }
    }
}

void AlphaTerrainPatchRandomizer::seed(std::uint32_t s)
{
    std::size_t i = 0;
    for (const auto& entry : sizeTiles) {
        VORLIX_ASSERT(i < 8);
        // The database loader refuses a ninth size, so the wrap is never taken with its data.
        sizeNoises[entry.first].seed = std::int32_t(std::uint32_t(kSizeSeeds[i % kMaxSizes]) + s);
        ++i;
    }
    noise.seed = std::int32_t(s + 2031u);
}

std::int32_t AlphaTerrainPatchRandomizer::rollSize(std::int32_t cx, std::int32_t cy) const
{
    for (auto it = sizeWeights.rbegin(); it != sizeWeights.rend(); ++it) {
        const std::int32_t size = it->first;
        const auto sizeNoise = sizeNoises.find(size);
        if (sizeNoise == sizeNoises.end() || size <= 0) continue;
        const std::int32_t bx = floorDiv(cx, size), by = floorDiv(cy, size);
        const std::int32_t roll = sizeNoise->second.hash(bx, by) % 100;
        // A negative roll is below every weight, so it always takes the size: the layout every
        // machine computes depends on this.
        VORLIX_ASSERT(roll >= 0);
        if (roll < std::int64_t(it->second)) return size;
    }
    VORLIX_ASSERT(0 && "This should be unreachable! No terrain patches defined?");
    return 1;
}

bool AlphaTerrainPatchRandomizer::pickTile(std::int32_t cx, std::int32_t cy, TileCellKey& key) const
{
    const std::int32_t size = rollSize(cx, cy);
    const auto found = sizeTiles.find(size);
    const std::size_t patchCount = found == sizeTiles.end() ? 0 : found->second.size();
    VORLIX_ASSERT(patchCount > 0);
    if (patchCount == 0) return false;
    const std::int32_t offX = floorMod(cx, size), offY = floorMod(cy, size);
    // Every cell of the block hashes the block's first cell, so the block gets one tile.
    const std::int32_t h = noise.hash(cx - offX, cy - offY);
    TileCellKey k;
    k.m_tileId = std::uint32_t(found->second[std::uint32_t(h) % patchCount]);
    k.m_offset.m_x = offX;
    k.m_offset.m_y = offY;
    VORLIX_ASSERT(k.m_offset.m_x >= 0 && k.m_offset.m_y >= 0);
    key = k;
    return true;
}

}  // namespace terrain
