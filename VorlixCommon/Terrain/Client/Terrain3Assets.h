#pragma once
// The client terrain's static assets (rocks, trees): the placements of the 64-unit cells around
// the viewer, asked of the generator at a detail level that falls with distance, each given a
// client-side instance id and handed to the instanced asset table. update (background load,
// under the generator's lock) only collects the changes; apply (main thread) performs them on
// the table; prepare empties the hand-over lists before the next load.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace rend {
class RenderableProcessor;
}

namespace terrain {

class StaticAssetRendering;

// A cell seen at one detail level; ordered by level, then y, then x.
struct CellKey {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t level = 0;
    std::int32_t unused = 0;
    friend bool operator<(const CellKey& a, const CellKey& b)
    {
        if (a.level != b.level) return a.level < b.level;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    }
    friend bool operator==(const CellKey& a, const CellKey& b) { return a.level == b.level && a.y == b.y && a.x == b.x; }
};

class Terrain3Assets {
public:
    static constexpr std::int32_t kWindowRadius = 7;
    // Squared distance bounds of the detail levels 0 .. 3, inclusive; beyond the last, not loaded.
    static constexpr float kLevelBounds[4] = {10000.0f, 40000.0f, 160000.0f, 640000.0f};

    explicit Terrain3Assets(rend::RenderableProcessor* processor = nullptr);
    ~Terrain3Assets();
    Terrain3Assets(const Terrain3Assets&) = delete;
    Terrain3Assets& operator=(const Terrain3Assets&) = delete;

    // Makes the table and loads the asset database into it.
    void init();
    // The same with a table the caller filled (tests, tools).
    void init(std::shared_ptr<StaticAssetRendering> table);
    void update(const std::shared_ptr<ITerrainGenerator>& generator, float x, float y);
    void apply();
    void prepare();
    void refresh(const std::vector<CellKey>& keys, const std::shared_ptr<ITerrainGenerator>& generator);

    // The detail level of a cell seen from (x, y), or -1 when it is too far.
    static std::int32_t levelFor(std::int32_t cellX, std::int32_t cellY, float x, float y);

    const std::map<CellKey, std::vector<std::uint32_t>>& cells() const { return m_cells; }
    const std::vector<std::uint32_t>& removedIds() const { return m_removed; }
    const std::unordered_map<std::uint32_t, TerrainAssetInstance>& addedInstances() const { return m_added; }
    StaticAssetRendering* table() const { return m_table.get(); }

private:
    void loadCell(const CellKey& key, ITerrainGenerator& generator);
    void removeCell(const CellKey& key);
    void removeAll();

    std::uint32_t m_uNextId = 1;
    std::shared_ptr<StaticAssetRendering> m_table;
    std::map<CellKey, std::vector<std::uint32_t>> m_cells;
    std::vector<std::uint32_t> m_removed;
    std::unordered_map<std::uint32_t, TerrainAssetInstance> m_added;
    rend::RenderableProcessor* m_pProcessor = nullptr;
};

}  // namespace terrain
