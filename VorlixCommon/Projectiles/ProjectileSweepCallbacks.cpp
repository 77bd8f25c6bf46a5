/*
 * Decides what a projectile's sweep may touch and which contact stops it. Bullet asks
 * needsCollision for a broadphase proxy first, then hands contacts to addSingleResult, where the
 * derived callbacks drop the shooter's own before the base class separates sensors from solid
 * hits. The collected sensors and the child index stay in the callback for the caller to read
 * after the sweep.
 */
#include "VorlixCommon/Projectiles/ProjectileSweepCallbacks.h"

#include "VorlixCommon/Physics/PhysicsProxy.h"

ProjectileConvexResultCallback::ProjectileConvexResultCallback()
    : btCollisionWorld::ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0))
{
    m_collisionFilterGroup = 1;
    m_collisionFilterMask = -1;
    m_closestHitFraction = 1.0f;
}

bool ProjectileConvexResultCallback::needsCollision(btBroadphaseProxy* proxy0) const
{
    // The group test below would reject such an object: the sweep's group is 1, and 1 & 128 is 0.
    if (proxy0->m_collisionFilterMask == kAlwaysTestedMask) return true;
    return (proxy0->m_collisionFilterGroup & m_collisionFilterMask) != 0 &&
           (m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
}

btScalar ProjectileConvexResultCallback::addSingleResult(btCollisionWorld::LocalConvexResult& convexResult,
                                                         bool normalInWorldSpace)
{
    PhysicsProxy* proxy = PhysicsProxy::fromObject(convexResult.m_hitCollisionObject);
    if (proxy && proxy->getProxyType() == PhysicsProxyType::Vision) {
        visionProxies.push_back(static_cast<VisionPhysicsProxy*>(proxy));
        // The closest fraction is left as it was, so the sweep goes on behind the sensor and can
        // still find a solid hit.
        return 1.0f;
    }
    if (proxy && proxy->getProxyType() == PhysicsProxyType::Body && convexResult.m_localShapeInfo) {
        // For a compound, Bullet passes the child's index in m_triangleIndex. A closer hit on
        // another kind of object leaves this value standing, so read it only when the final hit is
        // a body.
        hitShapeIndex = convexResult.m_localShapeInfo->m_triangleIndex;
    }
    return ClosestConvexResultCallback::addSingleResult(convexResult, normalInWorldSpace);
}

btScalar ProjectileIgnoreShapeConvexResultCallback::addSingleResult(btCollisionWorld::LocalConvexResult& convexResult,
                                                                    bool normalInWorldSpace)
{
    // Object and child index must both match, so the other shapes of the firing body can still be
    // hit.
    if (convexResult.m_hitCollisionObject == ignoredObject && convexResult.m_localShapeInfo &&
        convexResult.m_localShapeInfo->m_triangleIndex == ignoredShapeIndex) {
        return 1.0f;
    }
    return ProjectileConvexResultCallback::addSingleResult(convexResult, normalInWorldSpace);
}

bool ProjectileConvexResultCallbackWithIgnoreSet::needsCollision(btBroadphaseProxy* proxy0) const
{
    const auto* object = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    if (ignoreSet && ignoreSet->count(object)) return false;
    return ProjectileConvexResultCallback::needsCollision(proxy0);
}

btScalar ProjectileConvexResultCallbackWithIgnoreSet::addSingleResult(btCollisionWorld::LocalConvexResult& convexResult,
                                                                      bool normalInWorldSpace)
{
    if (ignoreSet && ignoreSet->count(convexResult.m_hitCollisionObject)) return 1.0f;
    return ProjectileConvexResultCallback::addSingleResult(convexResult, normalInWorldSpace);
}
