/*
 * Stores the seed and bounds it is given and records the latest set-up step, without enforcing
 * their order.
 */
#include "VorlixCommon/World/FlatTerrainGenerator.h"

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

}  // namespace terrain
