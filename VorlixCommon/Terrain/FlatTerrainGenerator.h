/*
 * Answers terrain queries with constants or empty lists, so the results depend on neither
 * position, seed nor lifecycle state. The seed, bounds and state are kept just for their getters.
 */
#pragma once
// Level ground at height 0 everywhere, with no assets, resources, creations or clutter: the
// terrain of worlds that have no generated or scripted ground.
#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace terrain {

class FlatTerrainGenerator : public ITerrainGenerator {
public:
    // Names the last lifecycle call made. The order is not enforced: load directly after
    // construction gives Loaded.
    enum class State { New, Initialized, Created, Loaded };

    void initialize() override;
    void create(std::uint32_t seed, const CellBounds& bounds) override;
    void load() override;

    float getHeightAt(int, int, int) override { return 0.0f; }
    PackedColor getColorAt(int, int, int) override { return 0xFFFFFFFFu; }
    void getMaterialAt(int, int, int, std::uint32_t& first, std::uint32_t& second) override;
    std::int8_t getClutterIdxAt(int, int) override { return -1; }
    std::string getEffectMaterialAt(int, int) override { return {}; }
    // The three list getters return references to members, which stay valid as long as the
    // generator lives.
    const std::vector<TerrainAssetInstance>& getAssetsForCell(int, int, int) override { return m_assets; }
    const std::vector<TerrainResourceInstance>& getResourcesForCell(int, int) override { return m_resources; }
    const std::vector<TerrainCreationInstance>& getCreationsForCell(int, int) override { return m_creations; }

    State getState() const { return m_state; }
    std::uint32_t getSeed() const { return m_seed; }
    const CellBounds& getBounds() const { return m_bounds; }

private:
    State m_state = State::New;
    std::uint32_t m_seed = 0;
    CellBounds m_bounds;
    // Const and never filled, so one empty list can serve all cells.
    const std::vector<TerrainAssetInstance> m_assets;
    const std::vector<TerrainResourceInstance> m_resources;
    const std::vector<TerrainCreationInstance> m_creations;
};

}  // namespace terrain
