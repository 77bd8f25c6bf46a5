#pragma once
// Level ground at height 0 everywhere: the terrain of every world type until the terrain
// subsystem brings its generated and scripted terrain.
#include "VorlixCommon/World/TerrainGenerator.h"

namespace terrain {

class FlatTerrainGenerator : public ITerrainGenerator {
public:
    enum class State { New, Initialized, Created, Loaded };

    void initialize() override;
    void create(std::uint32_t seed, const CellBounds& bounds) override;
    void load() override;
    using ITerrainGenerator::getHeightAt;
    float getHeightAt(float, float) const override { return 0.0f; }

    State getState() const { return m_state; }
    std::uint32_t getSeed() const { return m_seed; }
    const CellBounds& getBounds() const { return m_bounds; }

private:
    State m_state = State::New;
    std::uint32_t m_seed = 0;
    CellBounds m_bounds;
};

}  // namespace terrain
