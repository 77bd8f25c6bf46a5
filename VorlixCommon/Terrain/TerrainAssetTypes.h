#pragma once
// The records the terrain asset tables share: the slope flags of a kind and its physics
// definition. Placements refer to a kind by uuid only; everything else comes from these.
#include <cstdint>
#include <memory>
#include <string>

#include "VorlixCommon/Physics/PhysicsProxy.h"

class btCollisionShape;

// How a kind follows sloped ground ("slope" of its entry). A kind never has both.
enum TerrainAssetFlag : std::uint32_t {
    TerrainAssetFlag_SlopeSkew = 1,
    TerrainAssetFlag_SlopeRotate = 2,
};

// The slope flag of a "slope" text: exactly "skew" or "rotate" (case counts), anything else none.
std::uint32_t terrainAssetSlopeFlags(const std::string& slope);

// One kind as its physics table holds it. The template shape is the table's; every placement
// gets a baked copy of it.
struct TerrainAssetPhysicsDef {
    TerrainAssetPhysicsDef();
    ~TerrainAssetPhysicsDef();
    TerrainAssetPhysicsDef(const TerrainAssetPhysicsDef&) = delete;
    TerrainAssetPhysicsDef& operator=(const TerrainAssetPhysicsDef&) = delete;

    std::uint32_t m_uFlags = 0;
    // Null when the kind has no collision mesh or it could not be read.
    btCollisionShape* m_pShape = nullptr;
    // Null without a "physics" object.
    std::shared_ptr<const TerrainAssetPhysicsProperties> m_pProperties;
};
