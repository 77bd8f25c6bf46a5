#pragma once
// What a projectile hit asks the server's request handling to destroy. Both records are packed;
// toBytes gives their little-endian images.
#include <array>
#include <cstdint>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Vec3i.h"

// Who asked; decides the effect that a removal plays.
enum DestructionSource : std::uint8_t {
    DestructionSource_Script = 0,  // plays nothing
    DestructionSource_Projectile = 1,
    DestructionSource_Sledgehammer = 2,
    DestructionSource_Explosion = 3,  // collects debris for the players near it
};

// Cut the cells [regionMin, regionMax) out of the blocks of one body.
struct BlockDestructionRequest {
    static constexpr std::size_t kSize = 75;
    std::int32_t bodyId = 0;
    std::int32_t childShapeId = 0;
    Vec3i regionMin;
    Vec3i regionMax;
    std::uint8_t level = 0;
    std::uint8_t force = 0;
    Uuid shapeUuid;
    btVector3 position{0, 0, 0};
    btVector3 direction{0, 0, 0};
    std::uint8_t source = 0;

    std::array<std::uint8_t, kSize> toBytes() const;
};
using BlockRegionRequest = BlockDestructionRequest;

// Remove one child shape (body id -1 when it has none).
// Projectiles, hammer hits, explosions and scripts all queue this one record.
struct ShapeDestructionRequest {
    static constexpr std::size_t kSize = 51;
    std::int32_t bodyId = -1;
    std::int32_t childShapeId = -1;
    std::uint8_t level = 0;
    std::uint8_t force = 0;
    Uuid shapeUuid;
    btVector3 position{0, 0, 0};
    btVector3 direction{0, 0, 0};
    std::uint8_t source = 0;

    std::array<std::uint8_t, kSize> toBytes() const;
};
