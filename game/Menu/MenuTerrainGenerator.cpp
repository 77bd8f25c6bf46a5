#include "game/Menu/MenuTerrainGenerator.h"

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/TiledPattern.h"
#include "game/Menu/MenuScene.h"

namespace terrain {

MenuTerrainGenerator::~MenuTerrainGenerator() = default;

void MenuTerrainGenerator::setTile(const std::string& path, std::int32_t sizeX, std::int32_t sizeY)
{
    // The tile reader opens only paths under a path variable (and inside its folder), so an
    // expanded path goes back to that form.
    m_tilePath = g_vorlixDirectoryManager != nullptr && !path.empty() && path[0] != '$'
                     ? g_vorlixDirectoryManager->collapsePath(path)
                     : path;
    m_iCellsX = sizeX / kCellSize;
    m_iCellsY = sizeY / kCellSize;
}

PackedColor MenuTerrainGenerator::getColorAt(int x, int y, int level)
{
    return blendPackedColour(TileTerrainGenerator::getColorAt(x, y, level), 0.5f * sampleTiledPattern64(x, y));
}

bool MenuTerrainGenerator::resolveCell(int cx, int cy, TileCellKey& key)
{
    std::int32_t localX = 0;
    std::int32_t localY = 0;
    if (!menuTileCell(m_iCellsX, m_iCellsY, cx, cy, localX, localY)) return false;
    key.m_tileId = 1;
    key.m_offset.m_x = localX;
    key.m_offset.m_y = localY;
    return true;
}

std::string MenuTerrainGenerator::getTilePath(int /*tileId*/) const { return m_tilePath; }

}  // namespace terrain
