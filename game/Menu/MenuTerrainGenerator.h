#pragma once
// The ground of the menu's background: one tile centred on the world origin. Its colours are
// darkened by up to half by the repeating ground pattern, as the world's own plains are.
#include <cstdint>
#include <string>

#include "VorlixCommon/Terrain/TileTerrainGenerator.h"

namespace terrain {

class MenuTerrainGenerator : public TileTerrainGenerator {
public:
    // World units of one terrain cell.
    static constexpr std::int32_t kCellSize = 64;

    MenuTerrainGenerator() = default;
    ~MenuTerrainGenerator() override;

    PackedColor getColorAt(int x, int y, int level) override;
    bool resolveCell(int cx, int cy, TileCellKey& key) override;
    // The one tile, whatever the id.
    std::string getTilePath(int tileId) const override;

    // An extent in world units; the cell counts truncate toward zero.
    void setTile(const std::string& path, std::int32_t sizeX, std::int32_t sizeY);
    std::int32_t cellsX() const { return m_iCellsX; }
    std::int32_t cellsY() const { return m_iCellsY; }

private:
    std::string m_tilePath;
    std::int32_t m_iCellsX = 0;
    std::int32_t m_iCellsY = 0;
};

}  // namespace terrain
