#pragma once
// Result callbacks of a projectile's sphere sweep. Sensor volumes do not stop the sweep: they are
// collected as it passes through them. Objects registered with filter mask 128 are always
// tested, whatever their group.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <set>
#include <vector>

class VisionPhysicsProxy;

class ProjectileConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
    static constexpr int kAlwaysTestedMask = 128;

    ProjectileConvexResultCallback();
    bool needsCollision(btBroadphaseProxy* proxy0) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace) override;

    // Child index in the hit body's raycast compound; -1 until a body is hit.
    std::int32_t hitShapeIndex = -1;
    std::vector<VisionPhysicsProxy*> visionProxies;
};

// Passes through one child shape of one body: the shape that fired.
class ProjectileIgnoreShapeConvexResultCallback : public ProjectileConvexResultCallback {
public:
    ProjectileIgnoreShapeConvexResultCallback(const btCollisionObject* ignored, std::int32_t shapeIndex)
        : ignoredObject(ignored), ignoredShapeIndex(shapeIndex)
    {
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace) override;

    const btCollisionObject* ignoredObject = nullptr;
    std::int32_t ignoredShapeIndex = -1;
};

// Passes through every object of a set: the firing character.
class ProjectileConvexResultCallbackWithIgnoreSet : public ProjectileConvexResultCallback {
public:
    explicit ProjectileConvexResultCallbackWithIgnoreSet(const std::set<const btCollisionObject*>* ignore)
        : ignoreSet(ignore)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy0) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& convexResult, bool normalInWorldSpace) override;

    const std::set<const btCollisionObject*>* ignoreSet = nullptr;
};
