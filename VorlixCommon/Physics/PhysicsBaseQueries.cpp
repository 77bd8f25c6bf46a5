/*
 * Answers ray, sweep and contact queries against three Bullet worlds: dynamics, tick raycast and
 * interpolated raycast. The closest-hit methods set up a Bullet callback, run it in one world and,
 * on a hit, let fillHit translate the result into proxy terms. The shape-index rays go through
 * raycast, which also resolves ids and local-space values for each kind of proxy. Rays and sweeps
 * take a delta rather than an end point, except in raycast, and hit fractions are measured along
 * that path.
 */
#include "VorlixCommon/Physics/PhysicsBase.h"

#include <cstring>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"

btCollisionWorld* PhysicsBase::queryWorld(EPhysicsCastWorld castWorld) const
{
    // A value without its own case, InterpolatedRaycastWorld included, ends in the interpolated
    // world.
    switch (castWorld) {
    case EPhysicsCastWorld::DynamicsWorld: return m_pDynamicsWorld;
    case EPhysicsCastWorld::TickRaycastWorld: return m_pTickRaycastWorld;
    default: return m_pInterpolatedRaycastWorld;
    }
}

void PhysicsBase::fillHit(const btCollisionObject* object, float fraction, const btVector3& point, const btVector3& normal,
                          PhysicsHit& hit) const
{
    hit.fraction = fraction;
    hit.point = point;
    hit.normal = normal;
    // An object with no proxy is reported as terrain surface with a null hit.proxy, so callers
    // must check the pointer before using it.
    PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
    hit.proxy = proxy;
    hit.proxyType = proxy ? proxy->getProxyType() : PhysicsProxyType::TerrainSurface;
}

bool PhysicsBase::rayTestClosest(EPhysicsCastWorld castWorld, const btVector3& from, const btVector3& delta, PhysicsHit& hit)
{
    btCollisionWorld* world = queryWorld(castWorld);
    const btVector3 to = from + delta;
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    // Group and mask must be set before the test, because Bullet consults them while it walks the
    // world's objects.
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = kQueryMaskNoSensors;
    world->rayTest(from, to, callback);
    // Bullet leaves m_collisionObject null until something is hit. A miss returns here with the
    // caller's hit unchanged. On a hit the fraction scales delta: with delta (0, 0, -10) and
    // fraction 0.25 the hit lies 2.5 units below from.
    if (!callback.m_collisionObject) return false;
    fillHit(callback.m_collisionObject, callback.m_closestHitFraction, callback.m_hitPointWorld, callback.m_hitNormalWorld, hit);
    return true;
}

bool PhysicsBase::convexSweepClosest(const btConvexShape* shape, const btVector3& from, const btVector3& delta, PhysicsHit& hit)
{
    const btVector3 to = from + delta;
    btCollisionWorld::ClosestConvexResultCallback callback(from, to);
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = kQueryMaskNoSensors;
    // Both transforms have the identity rotation, so the shape slides from start to end without
    // turning.
    m_pDynamicsWorld->convexSweepTest(shape, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                      callback, 0);
    // The fraction starts at 1 and is lowered by closer hits, so 1 means nothing was in the way.
    // This must be checked before the hit object is used, since that pointer is null on a miss.
    if (!(callback.m_closestHitFraction < 1.0f)) return false;
    fillHit(callback.m_hitCollisionObject, callback.m_closestHitFraction, callback.m_hitPointWorld, callback.m_hitNormalWorld, hit);
    return true;
}

bool PhysicsBase::convexSweepClosestIgnoring(const btConvexShape* shape, const btVector3& from, const btVector3& delta,
                                             PhysicsHit& hit, CollisionObjectSet ignoreSet)
{
    const btVector3 to = from + delta;
    // The sweep runs in the tick raycast world, not in the dynamics world that convexSweepClosest
    // uses. The callback receives the address of the by-value parameter, which is valid only until
    // this method returns.
    ClosestConvexResultCallbackWithIgnoreSet callback(from, to, &ignoreSet);
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = kQueryMaskNoSensors;
    m_pTickRaycastWorld->convexSweepTest(shape, btTransform(btQuaternion::getIdentity(), from),
                                         btTransform(btQuaternion::getIdentity(), to), callback, 0);
    if (!(callback.m_closestHitFraction < 1.0f)) return false;
    fillHit(callback.m_hitCollisionObject, callback.m_closestHitFraction, callback.m_hitPointWorld, callback.m_hitNormalWorld, hit);
    return true;
}

bool PhysicsBase::rayTestShapeIndex(const btVector3& from, const btVector3& delta, RaycastResult& result)
{
    const btVector3 to = from + delta;
    // The callback type matters: raycast looks for it by dynamic_cast to report which child shape
    // of a body was hit.
    ShapeIndexRayResultCallback callback(from, to);
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = kQueryMaskNoSensors;
    return raycast(EPhysicsCastWorld::TickRaycastWorld, from, to, result, callback);
}

bool PhysicsBase::rayTestShapeIndexIgnoring(const btVector3& from, const btVector3& delta, RaycastResult& result,
                                            CollisionObjectSet ignoreSet)
{
    const btVector3 to = from + delta;
    ShapeIndexRayResultCallbackkWithIgnoreSet callback(from, to, &ignoreSet);
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = kQueryMaskNoSensors;
    return raycast(EPhysicsCastWorld::TickRaycastWorld, from, to, result, callback);
}

// The callback must be built with the same from and to as passed here, because Bullet interpolates
// the hit point from the callback's own copies. Filters must also be set by the caller beforehand.
bool PhysicsBase::raycast(EPhysicsCastWorld castWorld, const btVector3& from, const btVector3& to, RaycastResult& result,
                          btCollisionWorld::ClosestRayResultCallback& callback)
{
    const bool tickWorld = castWorld == EPhysicsCastWorld::TickRaycastWorld;
    if (!tickWorld && castWorld != EPhysicsCastWorld::InterpolatedRaycastWorld) {
        ::assertFailed("eCastWorld == EPhysicsCastWorld::TickRaycastWorld || eCastWorld == EPhysicsCastWorld::InterpolatedRaycastWorld",
                       __FILE__, __LINE__);
    }
    // If execution continues past the assertion, a request for the dynamics world is answered by
    // the interpolated world.
    btCollisionWorld* world = tickWorld ? m_pTickRaycastWorld : m_pInterpolatedRaycastWorld;
    world->rayTest(from, to, callback);
    // Origin, direction, type and valid are written even on a miss. The other fields then keep
    // whatever the caller's result held, so they may be read only after a hit.
    result.originWorld = from;
    result.directionWorld = to - from;
    result.type = PhysicsProxyType::Invalid;
    result.valid = callback.m_collisionObject != nullptr;
    if (!result.valid) return false;

    result.normalWorld = callback.m_hitNormalWorld;
    result.pointWorld = callback.m_hitPointWorld;
    result.fraction = callback.m_closestHitFraction;
    // Identity is the frame for kinds that set no transform below; their local point and normal
    // then equal the world values.
    result.objectTransform = btTransform::getIdentity();
    result.interpolatedTransform = btTransform::getIdentity();
    PhysicsProxy* proxy = PhysicsProxy::fromObject(callback.m_collisionObject);
    result.type = proxy ? proxy->getProxyType() : PhysicsProxyType::TerrainSurface;
    if (proxy) {
        switch (proxy->getProxyType()) {
        case PhysicsProxyType::Body: {
            auto* body = static_cast<BodyPhysicsProxy*>(proxy);
            result.id = body->m_bodyId;
            // Only shape-index callbacks know the child; any other callback leaves "unknown".
            auto* indexed = dynamic_cast<ShapeIndexRayResultCallback*>(&callback);
            result.extra = indexed ? indexed->m_shapeIndex : -1;
            // The local offset is applied on top of the hit object's transform, so local results
            // are in the body's own frame and not in that of the collision object.
            result.objectTransform = callback.m_collisionObject->getWorldTransform() * body->m_localOffset;
            result.interpolatedTransform = body->getInterpolatedWorldTransform();
            break;
        }
        case PhysicsProxyType::Lift: {
            auto* lift = static_cast<LiftPhysicsProxy*>(proxy);
            result.id = lift->m_liftId;
            result.extra = lift->m_liftPart;
            break;
        }
        case PhysicsProxyType::Character: result.id = static_cast<CharacterPhysicsProxy*>(proxy)->m_characterId; break;
        case PhysicsProxyType::Harvestable: result.id = static_cast<HarvestablePhysicsProxy*>(proxy)->m_harvestableId; break;
        case PhysicsProxyType::Joint: {
            // A joint hit counts only if its body A can be found, since that body supplies the
            // frame for the local values. Valid is therefore withdrawn first and restored once
            // directory, body and query object have all been obtained.
            result.valid = false;
            const std::int32_t jointId = static_cast<JointPhysicsProxy*>(proxy)->m_jointId;
            std::int32_t bodyA = 0;
            if (g_physicsObjectDirectory && g_physicsObjectDirectory->getJointBodyA(jointId, bodyA)) {
                std::shared_ptr<BodyPhysicsProxy> body = getBodyPhysics(static_cast<std::uint32_t>(bodyA));
                // The frame comes from the same world the ray was cast in; mixing worlds could
                // pair a hit point with a body pose from another moment.
                btCollisionObject* frameObject =
                    body ? (tickWorld ? body->getTickQueryObject() : body->getInterpolatedQueryObject()) : nullptr;
                if (frameObject) {
                    result.id = jointId;
                    result.objectTransform = frameObject->getWorldTransform() * body->m_localOffset;
                    result.interpolatedTransform = body->getInterpolatedWorldTransform();
                    result.valid = true;
                }
            }
            break;
        }
        case PhysicsProxyType::TerrainAsset: {
            const Uuid& uuid = static_cast<TerrainAssetPhysicsProxy*>(proxy)->m_assetUuid;
            // The 16 uuid bytes are spread over four 32-bit fields in memory order. Copying id,
            // extra, word2 and word3 back in that order restores the uuid.
            std::int32_t words[4];
            std::memcpy(words, uuid.data(), sizeof(words));
            result.id = words[0];
            result.extra = words[1];
            result.word2 = words[2];
            result.word3 = words[3];
            break;
        }
        default: break;
        }
    }
    // For a pure rotation the transpose is the inverse, so no general matrix inversion is needed.
    // The normal is only rotated, while the point is first made relative to the origin: with no
    // rotation and origin (10, 0, 0), world point (12, 0, 0) becomes (2, 0, 0).
    const btMatrix3x3 inverse = result.objectTransform.getBasis().transpose();
    result.normalLocal = inverse * result.normalWorld;
    result.pointLocal = inverse * (result.pointWorld - result.objectTransform.getOrigin());
    return result.valid;
}

// Sweeps a sphere of radius 0.2 and returns only the fraction of delta it can travel: 0.5 on a
// delta 4 units long means 2 units.
float PhysicsBase::cameraSweep(const btVector3& from, const btVector3& delta)
{
    btSphereShape sphere(0.2f);
    const btVector3 to = from + delta;
    CameraConvexResultCallback callback(from, to);
    callback.m_collisionFilterMask = kQueryMaskNoSensors;
    m_pDynamicsWorld->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                      callback);
    return callback.m_closestHitFraction;
}

bool PhysicsBase::contactPairTest(btCollisionObject* objectA, btCollisionObject* objectB, VirtualContact& contact)
{
    // The reset comes before the null check, so a failed call cannot leave an earlier contact in
    // place.
    contact = VirtualContact{};
    if (!objectA || !objectB) return false;
    VirtualContactResultCallback callback(&contact);
    m_pTickRaycastWorld->contactPairTest(objectA, objectB, callback);
    return contact.hit;
}

std::int32_t PhysicsBase::countPenetrations(btCollisionObject* object, bool includeTerrain, CollisionObjectSet ignoreSet)
{
    // A null object also gives 0, so 0 alone does not prove that a test was run.
    if (!object) return 0;
    PenetrationCountContactResultCallback callback(includeTerrain, ignoreSet, 0.04f);
    m_pDynamicsWorld->contactTest(object, callback);
    return callback.count;
}

std::int32_t PhysicsBase::listPenetratingBodies(btCollisionObject* object, PenetrationList& list)
{
    // The list is not cleared here, and the return value is its whole size. A list that arrives
    // with 2 entries and a null object returns 2, so callers wanting only new entries must pass an
    // empty list.
    if (!object) return static_cast<std::int32_t>(list.size());
    BodyPenetrationListResultCallback callback(&list, object);
    m_pDynamicsWorld->contactTest(object, callback);
    return static_cast<std::int32_t>(list.size());
}

std::int32_t PhysicsBase::listPenetratingStaticBodies(btCollisionObject* object, PenetrationList& list)
{
    if (!object) return static_cast<std::int32_t>(list.size());
    // Differs from listPenetratingBodies only in the callback, which decides what is entered in
    // the list.
    StaticBodyPenetrationListResultCallback callback(&list, object);
    m_pDynamicsWorld->contactTest(object, callback);
    return static_cast<std::int32_t>(list.size());
}

std::int32_t PhysicsBase::listPenetratingBodiesInTickWorld(btCollisionObject* object, PenetrationList& list)
{
    if (!object) return static_cast<std::int32_t>(list.size());
    BodyPenetrationListResultCallback callback(&list, object);
    // Tests against the objects and poses of the tick raycast world, which the other two list
    // methods do not consult.
    m_pTickRaycastWorld->contactTest(object, callback);
    return static_cast<std::int32_t>(list.size());
}
