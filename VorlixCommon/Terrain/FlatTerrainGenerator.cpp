/*
 * Records the last lifecycle step along with the seed and bounds given to create, and answers the
 * same two material weights for any position.
 */
#include "VorlixCommon/Terrain/FlatTerrainGenerator.h"

namespace terrain {

void FlatTerrainGenerator::initialize()
{
    m_state = State::Initialized;
}

void FlatTerrainGenerator::create(std::uint32_t seed, const CellBounds& bounds)
{
    m_seed = seed;
    m_bounds = bounds;
    m_state = State::Created;
}

void FlatTerrainGenerator::load()
{
    m_state = State::Loaded;
}

void FlatTerrainGenerator::getMaterialAt(int, int, int, std::uint32_t& first, std::uint32_t& second)
{
    // All weight on material 0.
    first = 0xFF;
    second = 0;
}

}  // namespace terrain
