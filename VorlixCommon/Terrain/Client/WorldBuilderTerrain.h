#pragma once
// The world builder's ground: the client terrain's surface and assets without streaming, level
// changes or background loads. The whole world is drawn at one detail level, and only the cells
// an edit touched are built again, on the calling (main) thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/Physics/IntPos.h"
#include "VorlixCommon/Terrain/Client/Terrain3Assets.h"
#include "VorlixCommon/Terrain/Client/Terrain3TreeNode.h"

namespace rend {
class RenderableProcessor;
}

namespace terrain {

class ITerrainGenerator;
class Terrain3Surface;
class StaticAssetRendering;

class WorldBuilderTerrain {
public:
    // The detail level every patch and asset cell is drawn at.
    static constexpr std::int32_t kLevel = 2;

    // Patches and assets go to the processor; null means the current frame renderer's scene.
    explicit WorldBuilderTerrain(rend::RenderableProcessor* processor = nullptr);
    ~WorldBuilderTerrain();
    WorldBuilderTerrain(const WorldBuilderTerrain&) = delete;
    WorldBuilderTerrain& operator=(const WorldBuilderTerrain&) = delete;

    // Makes the surface and the assets (with their asset database); before any refresh.
    void init();
    void setGenerator(std::shared_ptr<ITerrainGenerator> generator) { m_generator = std::move(generator); }
    // Builds the cells' patches and asset instances again from the generator.
    void refreshCells(const std::vector<IntPos>& cells);

    // One patch record per 2 x 2 block of cells, in order of the blocks' first cell.
    static NodeRecordList surfaceRecords(const std::vector<IntPos>& cells);
    static std::vector<CellKey> assetKeys(const std::vector<IntPos>& cells);

    const std::shared_ptr<Terrain3Surface>& surface() const { return m_surface; }
    const std::shared_ptr<Terrain3Assets>& assets() const { return m_assets; }
    const std::shared_ptr<ITerrainGenerator>& generator() const { return m_generator; }
    // Null without assets.
    StaticAssetRendering* staticAssetRenderer() const;

private:
    std::shared_ptr<Terrain3Surface> m_surface;
    std::shared_ptr<Terrain3Assets> m_assets;
    std::shared_ptr<ITerrainGenerator> m_generator;
    rend::RenderableProcessor* m_pProcessor = nullptr;
};

}  // namespace terrain
