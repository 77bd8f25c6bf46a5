#pragma once
// The session's physics materials: named bundles of the effects and sounds of hitting or
// destroying a surface, looked up by name, by terrain position, or through a terrain asset's
// proxy. No physical constants live here.
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Physics/IntPos.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

struct PhysicsMaterial {
    std::string hitEffectProjectile;
    std::string hitEffectHammer;
    std::string hitSound;
    float hitSoundMaterialId = 2.0f;
    std::string destroyEffectProjectile;
    std::string destroyEffectHammer;
    std::string destroySound;
    float destroySoundMaterialId = 2.0f;
};

// A terrain physics cell as the material lookup reads it: 64 x 64 material indices, x-major
// (byte lx * 64 + ly). 0 is no material, k means entry k - 1 of the material name list.
class TerrainMaterialCell {
public:
    virtual ~TerrainMaterialCell() = default;
    virtual const std::uint8_t* getMaterialIndices() const = 0;
};

class PhysicsMaterialManager {
public:
    static constexpr const char* kMaterialFile = "$GAME_DATA/Objects/Database/physicsmaterials.json";
    static constexpr std::int32_t kCellPoints = 64;

    PhysicsMaterialManager();
    ~PhysicsMaterialManager();
    PhysicsMaterialManager(const PhysicsMaterialManager&) = delete;
    PhysicsMaterialManager& operator=(const PhysicsMaterialManager&) = delete;

    void load();
    // Reads one material file (path variables allowed). Missing, empty or unparsable files leave
    // only the built-in default.
    void loadFile(const std::string& path);
    void loadText(const std::string& text);

    const PhysicsMaterial& getMaterial(const std::string& name) const;
    // Entry index - 1 of the name list for 1 <= index <= list size, otherwise "".
    const std::string& getMaterialName(std::uint32_t index) const;
    const std::vector<std::string>& getMaterialNames() const { return m_materialNames; }
    // The byte a terrain cell stores for a material name: 1 + its first position in the name
    // list, 0 when absent. Positions from 255 on do not fit a byte and also give 0 (with a
    // warning), rather than wrapping onto another material.
    std::uint8_t getTerrainMaterialIndex(const std::string& name) const;

    // Only x and y count; they are truncated toward zero, then split into cells of 64 points.
    const PhysicsMaterial& getTerrainMaterialAt(glm::vec3 position) const;
    // The first cell registered at a position stays.
    void insertTerrainCell(const IntPos& position, const TerrainMaterialCell* cell);
    // Called when a cell unloads, so no lookup reads it afterwards. Removes the entry only when it
    // is that cell.
    void removeTerrainCell(const IntPos& position, const TerrainMaterialCell* cell);

    // The first proxy registered for an asset uuid stays.
    void addTerrainAssetPhysics(const std::shared_ptr<TerrainAssetPhysicsProxy>& proxy);
    std::shared_ptr<TerrainAssetPhysicsProxy> getTerrainAssetPhysics(const Uuid& assetUuid) const;

private:
    struct UuidHash {
        std::size_t operator()(const Uuid& uuid) const noexcept;
    };

    PhysicsMaterial m_defaultMaterial;
    std::map<std::string, PhysicsMaterial> m_materials;
    std::vector<std::string> m_materialNames;
    // Terrain cells and asset proxies arrive from terrain loading while hits look them up.
    mutable std::shared_mutex m_terrainMutex;
    std::unordered_map<Uuid, std::shared_ptr<TerrainAssetPhysicsProxy>, UuidHash> m_terrainAssetPhysicsMap;
    std::map<IntPos, const TerrainMaterialCell*> m_terrainCells;
};

extern PhysicsMaterialManager* g_vorlixPhysicsMaterialManager;

// The material named "Default", or the built-in default when there is none.
const PhysicsMaterial& getDefaultPhysicsMaterial();
