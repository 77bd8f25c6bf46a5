#pragma once
// A source of terrain for one world. A world makes one generator per processor: in a new world
// the first one generates the terrain data from the seed (create) and the others read what it
// stored (load); in a loaded world every one loads.
#include <cstdint>

namespace terrain {

// Terrain cell bounds, in cells of 64 units: minX..maxX and minY..maxY, both ends included.
struct CellBounds {
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
};

class ITerrainGenerator {
public:
    virtual ~ITerrainGenerator() = default;
    virtual void initialize() = 0;
    // Generates the terrain data of the bounds from the seed.
    virtual void create(std::uint32_t seed, const CellBounds& bounds) = 0;
    // Reads the data a create call stored.
    virtual void load() = 0;
    // Height of the ground surface in world units at a world position.
    virtual float getHeightAt(float x, float y) const = 0;
};

}  // namespace terrain
