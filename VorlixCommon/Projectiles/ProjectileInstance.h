#pragma once
// One projectile in flight and the ballistic path it follows.
#include <cstdint>

#include <LinearMath/btVector3.h>

enum ProjectileHitKind : std::uint8_t {
    ProjectileHitKind_None = 0,
    ProjectileHitKind_Shape = 1,
    ProjectileHitKind_Character = 2,
    ProjectileHitKind_TerrainAsset = 3,
    ProjectileHitKind_TerrainSurface = 4,
};

enum ProjectileOwnerKind : std::uint8_t {
    ProjectileOwnerKind_Shape = 0,
    ProjectileOwnerKind_Player = 1,
};

// Gravity of the path, units per second squared.
inline const btVector3 kProjectileGravity{0.0f, 0.0f, -10.0f};

struct ProjectileInstance {
    std::uint16_t definitionIndex = 0;
    std::uint8_t ownerKind = 0;
    std::uint32_t ownerId = 0;
    btVector3 position{0, 0, 0};  // at spawnTick
    btVector3 velocity{0, 0, 0};  // units per second
    btVector3 visualStart{0, 0, 0};  // zero: none
    std::uint32_t spawnTick = 0;
    std::uint32_t lastTick = 0;
    btVector3 lastRenderPosition{0, 0, 0};
    float renderTime = 0.0f;
    // Seconds after spawnTick at which the projectile hit. A hit in the first instant of the
    // spawn tick gives 0, so `hasHit` rather than the time says whether it hit.
    float hitTime = 0.0f;
    bool hasHit = false;
    btVector3 hitPoint{0, 0, 0};
    btVector3 hitNormal{0, 0, 1};
    std::uint8_t hitKind = ProjectileHitKind_None;
    // The ChildShape, CharacterPhysicsProxy or TerrainAssetPhysicsProxy hit; valid only during
    // the step that processes the hit.
    const void* hitTarget = nullptr;
};

// Seconds of flight at `tick` (the tick difference wraps as unsigned 32-bit).
inline float projectileFlightTime(const ProjectileInstance& instance, std::uint32_t tick)
{
    return static_cast<float>(tick - instance.spawnTick) * 0.025f;
}

// Position on the path `t` seconds after the spawn tick.
inline btVector3 projectilePathPosition(const btVector3& start, const btVector3& velocity, float t)
{
    return start + velocity * t + kProjectileGravity * (0.5f * t * t);
}
