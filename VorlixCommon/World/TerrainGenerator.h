#pragma once
// A source of terrain for one world. A world makes one generator per processor: in a new world
// the first one generates the terrain data from the seed (create) and the others read what it
// stored (load); in a loaded world every one loads.
//
// Cells are 64 x 64 world units; cell (cx, cy) covers [64 cx, 64 cx + 64) x [64 cy, 64 cy + 64).
// Positions in the per-cell lists are relative to the cell's minimum corner.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"

namespace terrain {

// Terrain cell bounds, in cells of 64 units: minX..maxX and minY..maxY, both ends included.
struct CellBounds {
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
};

// A rotation as the terrain data stores it: x, y, z, w, not necessarily normalised.
struct Quat4f {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct TerrainAssetInstance {
    Uuid uuid;
    Vec3f pos;
    Quat4f rot;
    float scale = 1.0f;
    Vec3f slopeNormal{0.0f, 0.0f, 1.0f};
    std::map<std::string, std::uint32_t> colors;
};

struct TerrainResourceInstance {
    Uuid uuid;
    Vec3f pos;
    Quat4f rot;
};

struct TerrainCreationInstance {
    std::string name;
    Vec3f pos;
    Quat4f rot;
};

class ITerrainGenerator {
public:
    virtual ~ITerrainGenerator() = default;
    virtual void initialize() = 0;
    // Generates the terrain data of the bounds from the seed.
    virtual void create(std::uint32_t seed, const CellBounds& bounds) = 0;
    // Reads the data a create call stored.
    virtual void load() = 0;
    // Bracket a series of queries by one thread; a generator whose queries must not overlap
    // holds its lock between them.
    virtual void lock() {}
    virtual void unlock() {}
    // Height of the ground surface in world units at a world position.
    virtual float getHeightAt(float x, float y) const = 0;
    // Height at a point of a level's height grid (level 0: every 2 units).
    virtual float getHeightAt(std::int32_t x, std::int32_t y, std::int32_t /*level*/) { return getHeightAt(float(x), float(y)); }
    // The name of the material sound and particle effects use at an integer world position.
    virtual std::string getEffectMaterialAt(std::int32_t /*x*/, std::int32_t /*y*/) { return {}; }
    // The lists belong to the generator and stay valid until its next query.
    virtual const std::vector<TerrainAssetInstance>& getAssetsForCell(std::int32_t, std::int32_t, std::int32_t) { return m_noAssets; }
    virtual const std::vector<TerrainResourceInstance>& getResourcesForCell(std::int32_t, std::int32_t) { return m_noResources; }
    virtual const std::vector<TerrainCreationInstance>& getCreationsForCell(std::int32_t, std::int32_t) { return m_noCreations; }

private:
    std::vector<TerrainAssetInstance> m_noAssets;
    std::vector<TerrainResourceInstance> m_noResources;
    std::vector<TerrainCreationInstance> m_noCreations;
};

}  // namespace terrain
