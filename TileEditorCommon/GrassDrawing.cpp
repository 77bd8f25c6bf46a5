/*
 * Draws the grass by answering the clutter manager's queries about points on the ground from a
 * replaceable sampler. The manager gets one callback that looks the sampler up at call time, so
 * attaching another source needs no new manager. Attaching alone leaves the built cells as they
 * are; refresh replaces them, called through the attached grass's listener or by the owner of a
 * custom sampler.
 */
#include "TileEditorCommon/GrassDrawing.h"

#include <algorithm>

#include "VorlixCommon/Terrain/Client/Terrain3ClutterManager.h"

namespace tilebuilder {

GrassDrawing::GrassDrawing(rend::RenderableProcessor* processor, const std::string& definitionPath)
{
    const float distances[4] = {10000.0f, 10000.0f, 10000.0f, 10000.0f};
    m_manager = std::make_shared<terrain::Terrain3ClutterManager>(kCellSize, distances, processor);
    m_manager->setDensityLevel(4);
    terrain::ClutterTable table;
    m_manager->init(
        table,
        [this](terrain::IntPos cell, terrain::FloatPos p, float& height, unsigned& colour, Vec3f& normal) {
            // With nothing attached the answer is -1, no clutter at this point.
            if (!m_sampler) return -1;
            std::uint32_t shade = colour;
            const int kind = m_sampler(cell.x, cell.y, p.x, p.y, height, shade, normal);
            colour = shade;
            return kind;
        },
        definitionPath);
}

GrassDrawing::~GrassDrawing()
{
    // The listener points at this object, so the grass, which must still be alive here, has to
    // drop it first.
    if (m_pGrass != nullptr) m_pGrass->setRefreshListener({});
    releaseAll();
}

std::vector<ClutterDefinition> GrassDrawing::clutterKinds() const
{
    std::vector<ClutterDefinition> kinds;
    for (const terrain::ClutterDefinition& d : m_manager->definitions()) kinds.push_back({d.uuid, d.name});
    return kinds;
}

void GrassDrawing::attach(TerrainGrass* grass)
{
    if (m_pGrass != nullptr) m_pGrass->setRefreshListener({});
    m_pGrass = grass;
    m_sampler = {};
    m_cells = {};
    if (grass == nullptr) return;
    m_sampler = [grass](int cellX, int cellY, float px, float py, float& height, std::uint32_t& colour, Vec3f& normal) {
        return grass->sample(cellX, cellY, px, py, height, colour, normal);
    };
    m_cells = [grass] { return std::make_pair(grass->cellsX(), grass->cellsY()); };
    grass->setRefreshListener([this](int xFrom, int xTo, int yFrom, int yTo) { refresh(xFrom, xTo, yFrom, yTo); });
}

void GrassDrawing::attach(Sampler sampler, CellCount cells)
{
    // Detaches any grass first, so its refreshes no longer arrive here; the cast picks the pointer
    // overload.
    attach(static_cast<TerrainGrass*>(nullptr));
    m_sampler = std::move(sampler);
    m_cells = std::move(cells);
}

void GrassDrawing::releaseAll()
{
    for (auto& [key, cell] : m_manager->cells()) m_manager->releaseCell(cell);
    m_manager->cells().clear();
}

// Both ranges include their last cell and are clamped to the tile: with 4 by 4 cells, refresh(-1,
// 1, 3, 9) rebuilds x 0 to 1 at y 3, eight entries over the four levels. With no cell count set
// the tile counts as empty, so every entry is released.
void GrassDrawing::refresh(int xFrom, int xTo, int yFrom, int yTo)
{
    auto& cells = m_manager->cells();
    const auto [cellsX, cellsY] = m_cells ? m_cells() : std::make_pair(0, 0);
    // A smaller tile opened after a larger one leaves no clutter beyond its edge.
    for (auto it = cells.begin(); it != cells.end();) {
        if (it->first.x < cellsX && it->first.y < cellsY) {
            ++it;
            continue;
        }
        m_manager->releaseCell(it->second);
        it = cells.erase(it);
    }
    for (int y = std::max(0, yFrom); y <= yTo && y < cellsY; ++y) {
        for (int x = std::max(0, xFrom); x <= xTo && x < cellsX; ++x) {
            for (int level = 0; level < kLevels; ++level) {
                const terrain::CellKey key{x, y, level};
                terrain::ClutterCell& cell = cells[key];
                m_manager->releaseCell(cell);
                m_manager->rebuildCell(key, cell);
                m_manager->registerCell(key);
            }
        }
    }
}

}  // namespace tilebuilder
