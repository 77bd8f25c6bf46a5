#pragma once
// The one object every user of the ground asks: the server's physics cells (heights, assets,
// resources and creations) and the client terrain (surface, colours, materials, clutter).
//
// Coordinates: x and y horizontal, z up, in world units. A terrain cell is 64 x 64 units; the
// cell of a coordinate is floor(coordinate / 64), so negative coordinates lie in negative cells.
// Positions in the per-cell lists are relative to the cell's minimum corner.
//
// Levels of detail 0 (finest) to 5 have lodScale 1 .. 32. Heights and colours of a level lie on
// a grid of spacing 2 * lodScale (33 .. 2 samples per cell side), materials on a grid of spacing
// lodScale (65 .. 3 samples per side); border samples are shared with the neighbour cells.
// Clutter has one level, a 0.5-unit grid queried in half units (128 x 128 samples per cell).
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"

namespace terrain {

constexpr int kCellSize = 64;
constexpr int kLevelCount = 6;
// Clutter samples per cell side (one every 0.5 units).
constexpr int kClutterCellSamples = 128;

constexpr int lodScale(int level) { return 1 << level; }
// Spacing of the height and colour grid of a level, in world units.
constexpr int heightSpacing(int level) { return 2 * lodScale(level); }
// Samples per cell side of the height and colour grid (33 at level 0) and of the material grid
// (65 at level 0).
constexpr int heightSamplesPerSide(int level) { return 32 / lodScale(level) + 1; }
constexpr int materialSamplesPerSide(int level) { return 64 / lodScale(level) + 1; }

// floor(value / divisor) for a positive divisor, also for negative values.
constexpr std::int32_t floorDiv(std::int32_t value, std::int32_t divisor)
{
    const std::int32_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}
// The non-negative remainder that goes with floorDiv.
constexpr std::int32_t floorMod(std::int32_t value, std::int32_t divisor)
{
    return ((value % divisor) + divisor) % divisor;
}

// Terrain cell bounds, in cells of 64 units: minX..maxX and minY..maxY, both ends included.
struct CellBounds {
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
};

// Packed colour: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using PackedColor = std::uint32_t;

// A rotation as the terrain data stores it: x, y, z, w, not necessarily normalised.
struct Quat4f {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    friend bool operator==(const Quat4f&, const Quat4f&) = default;
};

// One placed static asset.
struct TerrainAssetInstance {
    Uuid uuid;
    Vec3f pos;  // relative to the cell corner
    Quat4f rot;
    float scale = 1.0f;
    Vec3f slopeNormal{0.0f, 0.0f, 1.0f};
    // Material name -> packed colour, overriding the asset's own colour of that material.
    std::map<std::string, std::uint32_t> colors;
};

// One resource (harvestable) placement.
struct TerrainResourceInstance {
    Uuid uuid;
    Vec3f pos;  // relative to the cell corner
    Quat4f rot;
};

// One creation placed in a cell.
struct TerrainCreationInstance {
    std::string name;  // the blueprint path
    Vec3f pos;         // relative to the cell corner
    Quat4f rot;
};

// Clutter definition -> global clutter index (only the low 8 bits are used).
using ClutterTable = std::unordered_map<Uuid, std::int32_t>;

// The interface implements the interpolating, normal and coarse-level queries itself on top of
// the sample queries, so every generator gets them alike.
//
// The world calls initialize once, then create (new worlds, and tile worlds always) or load;
// clients then hand over the clutter table before the first query. A list returned by one of the
// per-cell queries belongs to the generator and stays valid only until its next query: callers
// copy what they keep. A thread brackets a series of queries with lock and unlock.
class ITerrainGenerator {
public:
    virtual void setClutterTable(ClutterTable&& table);
    virtual void initialize();
    // The world's cell bounds (minimum x, maximum x, minimum y, maximum y), ends included.
    virtual void create(std::uint32_t seed, const CellBounds& bounds);
    virtual void load();
    virtual void lock();
    virtual void unlock();

    virtual float getHeightInterpolated(float x, float y, int level);
    // x, y on the level's height grid (multiples of 2 * lodScale).
    virtual float getHeightAt(int x, int y, int level) = 0;
    virtual PackedColor getColorInterpolated(float x, float y, int level);
    virtual PackedColor getColorAt(int x, int y, int level) = 0;
    // x, y on the level's material grid (multiples of lodScale); materials 0-3 go to first
    // (material 0 in its lowest byte), 4-7 to second.
    virtual void getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second) = 0;
    // x, y in half world units; -1 is no clutter.
    virtual std::int8_t getClutterIdxAt(int x, int y) = 0;
    // The material sound and particle effects use at a world position.
    virtual std::string getEffectMaterialAt(int x, int y) = 0;
    virtual Vec3f getNormalInterpolated(float x, float y, int level);
    virtual Vec3f getNormalAt(int x, int y, int level);
    // The height and normal the next coarser grid has at a point of this level's grid, for
    // blending one level into the next.
    virtual float getCoarseHeightAt(int x, int y, int level);
    virtual Vec3f getCoarseNormalAt(int x, int y, int level);
    virtual const std::vector<TerrainAssetInstance>& getAssetsForCell(int cx, int cy, int level) = 0;
    virtual const std::vector<TerrainResourceInstance>& getResourcesForCell(int cx, int cy) = 0;
    virtual const std::vector<TerrainCreationInstance>& getCreationsForCell(int cx, int cy) = 0;

    // Generators are held through this interface and deleted through it.
    virtual ~ITerrainGenerator() = default;
};

// Holds a generator's lock for a scope.
class TerrainGeneratorLock {
public:
    explicit TerrainGeneratorLock(ITerrainGenerator& generator) : m_generator(generator) { m_generator.lock(); }
    ~TerrainGeneratorLock() { m_generator.unlock(); }
    TerrainGeneratorLock(const TerrainGeneratorLock&) = delete;
    TerrainGeneratorLock& operator=(const TerrainGeneratorLock&) = delete;

private:
    ITerrainGenerator& m_generator;
};

}  // namespace terrain
