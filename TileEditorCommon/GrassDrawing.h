#pragma once
// The tile's grass and ground clutter drawn through the terrain's clutter manager: 64-unit cells
// at all four sample subsets (every level reaches 10000 units, so the whole tile is dense), each
// subset's instances built from the grass's sampler. The grass names refreshed cells; a refresh
// rebuilds them and drops the manager's cells that lie outside the tile.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TileEditorCommon/TerrainGrass.h"

namespace rend {
class RenderableProcessor;
}
namespace terrain {
class Terrain3ClutterManager;
}

namespace tilebuilder {

class GrassDrawing {
public:
    static constexpr int kCellSize = 64;
    static constexpr int kLevels = 4;

    // Null processor: the frame renderer's scene. Loads the clutter kinds of the definition file.
    explicit GrassDrawing(rend::RenderableProcessor* processor = nullptr,
                          const std::string& definitionPath = "$GAME_DATA/Terrain/Database/clutter.json");
    ~GrassDrawing();
    GrassDrawing(const GrassDrawing&) = delete;
    GrassDrawing& operator=(const GrassDrawing&) = delete;

    // The kinds in the manager's order: the grass's list, so its indices are the manager's.
    std::vector<ClutterDefinition> clutterKinds() const;
    // The kind at a point of a cell (-1 for none) with the ground's height, colour and normal there.
    using Sampler = std::function<int(int cellX, int cellY, float px, float py, float& height, std::uint32_t& colour,
                                      Vec3f& normal)>;
    // The tile's size in cells (x, y).
    using CellCount = std::function<std::pair<int, int>()>;

    // The grass whose samples are drawn (not owned); it is told to report its refreshes here.
    void attach(TerrainGrass* grass);
    // Samples from elsewhere; the owner calls refresh itself.
    void attach(Sampler sampler, CellCount cells);
    void refresh(int xFrom, int xTo, int yFrom, int yTo);
    void releaseAll();

    terrain::Terrain3ClutterManager& manager() const { return *m_manager; }

private:
    std::shared_ptr<terrain::Terrain3ClutterManager> m_manager;
    TerrainGrass* m_pGrass = nullptr;
    Sampler m_sampler;
    CellCount m_cells;
};

}  // namespace tilebuilder
