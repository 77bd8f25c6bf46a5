#pragma once
// The objects placed on the tile being edited: library assets, blueprints, the preview character
// and the block grid, each an entity with an id and the transform its system gives it. The tile
// file stores the assets and blueprints of each cell (the character and the grid never).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"

namespace tilebuilder {

enum class TileEditorSystemType : std::uint8_t { Asset = 0, Blueprint = 1, Character = 2, Grid = 3 };

// Position, rotation and the system's uniform scale (0.25 for an entity scale of 1).
struct EntityTransform {
    Vec3f position;
    Quatf rotation;
    float scale = 0.25f;
};

struct Entity {
    int id = 0;
    TileEditorSystemType system = TileEditorSystemType::Asset;
    Uuid asset;        // asset kind (assets)
    std::string name;  // blueprint name (blueprints)
    EntityTransform transform;
    std::map<std::string, std::uint32_t> colors;
    bool changed = false;
};

class Entities {
public:
    // The squared diagonal of an asset kind's model box at scale 1 (0 for an unknown kind).
    using AssetBoundsFunction = std::function<float(const Uuid&)>;
    // Asset size classes by box diagonal: [0, 8), [8, 24), [24, 72), [72, max].
    static constexpr float kSizeClassLimits[5] = {0.0f, 8.0f, 24.0f, 72.0f, 3.4028235e38f};
    // Objects at or beyond this height are not written.
    static constexpr float kHeightLimit = 8192.0f;

    void setAssetBounds(AssetBoundsFunction bounds) { m_assetBounds = std::move(bounds); }

    // New ids count up from 1 and are never reused until clear; 0 on failure.
    int addAsset(const Uuid& asset, const Vec3f& position, const Quatf& rotation, float scale,
                 const std::map<std::string, std::uint32_t>& colors);
    int addBlueprint(const std::string& name, const EntityTransform& transform);
    bool remove(int id);
    void clear();
    Entity* getEntity(int id);
    const std::vector<Entity>& entities() const { return m_entities; }

    // Records of one cell and size class; bytes written (0 and count 0 for none). Cell (cx, cy)
    // takes the objects in [64 cx, 64 cx + 64] along each axis not taken by an earlier cell, so an
    // object on a shared border is stored exactly once.
    std::size_t writeCellAssets(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int sizeClass,
                                std::uint32_t& count, int cellsX, int cellsY) const;
    std::size_t writeCellBlueprints(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, std::uint32_t& count,
                                    int cellsX, int cellsY) const;
    // False when the records run past the section's length; the records before stay added.
    bool readCellAssets(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count,
                        std::uint32_t version);
    bool readCellBlueprints(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count);

    // The cell that stores an object at (x, y, z), or false outside the tile.
    static bool cellOf(const Vec3f& position, int cellsX, int cellsY, int& cellX, int& cellY);

private:
    int m_nextId = 1;
    std::vector<Entity> m_entities;
    AssetBoundsFunction m_assetBounds;
};

}  // namespace tilebuilder
