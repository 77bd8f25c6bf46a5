#pragma once
// The grass and ground clutter painted on the tile: per cell a 128 x 128 grid of samples (one
// every 0.5 metres), each naming one clutter kind by its index in the clutter list, or 255 for
// none. It answers the clutter placement's sampler from the ground it is built on and writes and
// reads the tile file's clutter sections. Whoever draws the clutter listens for cell refreshes.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "TileEditorCommon/Brush.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"

namespace tilebuilder {

class TerrainSurface;

struct ClutterDefinition {
    Uuid uuid;
    std::string name;
};

class TerrainGrass {
public:
    static constexpr int kSamples = 128;
    static constexpr std::uint8_t kNone = 255;

    struct GrassCell {
        // Kinds that samples of the cell used since it was cleared: the clutter table's source.
        std::map<std::int8_t, Uuid> usedClutter;
        std::array<std::uint8_t, kSamples * kSamples> samples;
        GrassCell() { samples.fill(kNone); }
    };
    struct CellKey {
        int x = 0, y = 0;
        friend bool operator<(const CellKey& a, const CellKey& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
    };
    // Cells (inclusive ranges) whose clutter instances must be rebuilt.
    using RefreshListener = std::function<void(int xFrom, int xTo, int yFrom, int yTo)>;

    // The clutter kinds in list order (at most 128 can be painted).
    TerrainGrass(const TerrainSurface* surface, std::vector<ClutterDefinition> clutter);

    void create(int sizeX, int sizeY);
    void release();
    int getClutterNames(std::vector<std::string>& names) const;
    // Each sample in reach changes with a probability of about its weight: painting sets one of
    // the selected kinds, erasing clears samples holding any of them.
    void paint(const std::vector<std::uint8_t>& selected, const BrushStroke& stroke, bool erase);
    void refreshCells(int xFrom, int xTo, int yFrom, int yTo);
    // The sampler for clutter placement: the kind at a point of a cell (-1 for none or outside),
    // with the ground's height, shaded colour and normal there.
    int sample(int cellX, int cellY, float px, float py, float& height, std::uint32_t& colour, Vec3f& normal) const;

    // One clutter section; its size (0 when it does not fit).
    std::size_t writeCell(std::uint8_t* out, std::size_t capacity, int cellX, int cellY);
    // False when the section is shorter than its table and samples.
    bool readCell(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t version);

    void setRefreshListener(RefreshListener listener) { m_refreshListener = std::move(listener); }
    const std::vector<ClutterDefinition>& clutter() const { return m_clutter; }
    const std::map<CellKey, GrassCell>& cells() const { return m_cells; }
    std::uint8_t sampleAt(int globalX, int globalY) const;
    int cellsX() const { return m_cellsX; }
    int cellsY() const { return m_cellsY; }

    bool m_bDirty = false;

private:
    GrassCell& cellAt(int x, int y);

    const TerrainSurface* m_pSurface;
    std::vector<ClutterDefinition> m_clutter;
    std::unordered_map<Uuid, std::uint8_t> m_clutterIndexOfUuid;
    int m_cellsX = 0, m_cellsY = 0;
    std::map<CellKey, GrassCell> m_cells;
    RefreshListener m_refreshListener;
};

}  // namespace tilebuilder
