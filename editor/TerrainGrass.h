#pragma once
// Grass and clutter of the open tile: per 64 x 64 cell a grid of 128 x 128 samples (one every
// half unit), each the index of a grass item or 255 for none. The items are the clutter kinds of
// the game's clutter list, in its order; their uuids tie a tile's indices to this list.
//
// What draws the grass listens for rebuilt cells and asks `sample` for the kind and the ground
// at each point it places clutter on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Uuid.h"
#include "editor/Brush.h"

namespace ordwright {

class TerrainSurface;

class TerrainGrass {
public:
    static constexpr int kSamples = 128;
    static constexpr std::size_t kSampleCount = std::size_t(kSamples) * kSamples;
    static constexpr std::uint8_t kNone = 0xFF;

    struct Item {
        std::string name;
        Uuid uuid;
    };

    using RefreshListener = std::function<void(int xFrom, int xTo, int yFrom, int yTo)>;

    // The ground the grass grows on (not owned); without it clutter stands at height 0.
    void initialize(const TerrainSurface* surface) { m_pSurface = surface; }
    // Told the inclusive cell range of every rebuild, and an empty range when the cells go.
    void setRefreshListener(RefreshListener listener) { m_refreshListener = std::move(listener); }

    // Reads the clutter list ("clutterList": name and uuid of each kind); a missing or broken
    // file leaves the list empty with an error line.
    void loadItems(const std::string& clutterPath);
    void setItems(std::vector<Item> items) { m_items = std::move(items); }
    const std::vector<Item>& items() const { return m_items; }
    void getClutterNames(std::vector<std::string>& names) const;

    // Cells for a tile of the given size in world units, every sample empty.
    void resize(int sizeX, int sizeY);
    void clear();
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isDirty() const { return m_bDirty; }
    void markDirty() { m_bDirty = true; }
    void rebuildCells(int x0, int x1, int y0, int y1);

    // Sets the samples under the stroke to the selected items (erasing: to none).
    void paint(const std::vector<std::int32_t>& selection, const BrushStroke& stroke, bool erase);

    // Section bytes of a cell: u8 count, count x (u8 index, 16-byte uuid), 128 x 128 samples.
    std::size_t sectionSize(int x, int y) const;
    // 0 when the cell is unknown or the section does not fit.
    std::size_t writeCell(std::uint8_t* buffer, std::size_t capacity, int x, int y) const;
    // Appends what the cells' sections are made of: the items' uuids and every cell's samples.
    void appendImage(std::vector<std::uint8_t>& out) const;
    // Whether `readCell` would take the section.
    static bool isReadable(const std::uint8_t* bytes, std::size_t size, std::uint32_t fileVersion);
    // Files before version 2 and above 999999 hold the raw samples, where 255 keeps the sample
    // there is. False (nothing changed) on a malformed section or an unknown cell.
    bool readCell(const std::uint8_t* bytes, std::size_t size, int x, int y, std::uint32_t fileVersion);

    std::uint8_t sample(int cellX, int cellY, int sx, int sy) const;
    // The item at a point of a cell given in units from the cell's corner (-1 for none or outside
    // the tile), with the ground's height, normal and vertex colour there.
    int sample(int cellX, int cellY, float px, float py, float& height, std::uint32_t& colour, glm::vec3& normal) const;

    // The largest section a cell can have: every item in its table.
    static constexpr std::size_t kMaxSectionSize = 1 + 17 * 256 + std::size_t(kSamples) * kSamples;

private:
    // Marks the values the samples hold; returns how many of them are items.
    std::size_t usedItems(const std::vector<std::uint8_t>& samples, std::array<bool, 256>& used) const;
    std::vector<std::uint8_t>* cell(int x, int y);
    const std::vector<std::uint8_t>* cell(int x, int y) const;

    const TerrainSurface* m_pSurface = nullptr;
    RefreshListener m_refreshListener;
    std::vector<Item> m_items;
    std::vector<std::vector<std::uint8_t>> m_cells;
    int m_width = 0;
    int m_height = 0;
    bool m_bDirty = false;
};

}  // namespace ordwright
