/*
 * Decides which objects a physics query may see and what is kept of each hit. Bullet drives the
 * callbacks: in a world sweep or ray it first asks needsCollision about a broadphase entry, then
 * reports hits to addSingleResult, where the base class keeps the nearest. The contact callbacks
 * receive contact points one by one and keep the deepest, a count, or a set of object ids. The
 * proxy in an object's user pointer leads from the hit to its kind and id.
 */
#include "VorlixCommon/Physics/PhysicsQueries.h"

#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace {

// An object without a proxy is not terrain, so a count that leaves terrain out still includes it.
bool isTerrain(const btCollisionObject* object)
{
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
    if (!proxy) return false;
    const PhysicsProxyType type = proxy->getProxyType();
    return type == PhysicsProxyType::TerrainSurface || type == PhysicsProxyType::TerrainAsset;
}

// The id a proxy carries for its game object.
bool proxyObjectId(const PhysicsProxy& proxy, std::int32_t& id)
{
    // The type tag picks the cast, so a class must return only its own tag. Terrain and
    // placeholder proxies give false and leave id as it was. A new kind with an id needs a case
    // here, or its penetrations stay out of the lists.
    switch (proxy.getProxyType()) {
    case PhysicsProxyType::Body: id = static_cast<const BodyPhysicsProxy&>(proxy).m_bodyId; return true;
    case PhysicsProxyType::Lift: id = static_cast<const LiftPhysicsProxy&>(proxy).m_liftId; return true;
    case PhysicsProxyType::Character: id = static_cast<const CharacterPhysicsProxy&>(proxy).m_characterId; return true;
    case PhysicsProxyType::Harvestable: id = static_cast<const HarvestablePhysicsProxy&>(proxy).m_harvestableId; return true;
    case PhysicsProxyType::Joint: id = static_cast<const JointPhysicsProxy&>(proxy).m_jointId; return true;
    case PhysicsProxyType::Vision: id = static_cast<const VisionPhysicsProxy&>(proxy).m_controllerId; return true;
    default: return false;
    }
}

// Bullet tests both ways: the mask here takes every group, but the object's own mask must also
// include the default group, or the object is not reported however deep it overlaps.
void setQueryFilter(btCollisionWorld::ContactResultCallback& callback)
{
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = btBroadphaseProxy::AllFilter;
}

}  // namespace

VirtualContactResultCallback::VirtualContactResultCallback(VirtualContact* contact, const btCollisionShape* ignoredShape)
    : m_contact(contact), m_ignoredShape(ignoredShape)
{
    setQueryFilter(*this);
}

btScalar VirtualContactResultCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* obj0, int, int index0,
                                                       const btCollisionObjectWrapper* obj1, int, int index1)
{
    // Inside a compound the wrapper carries the child shape, so one child can be left out while
    // its siblings still count.
    if (m_ignoredShape && (obj0->getCollisionShape() == m_ignoredShape || obj1->getCollisionShape() == m_ignoredShape)) return 0;
    const float distance = cp.getDistance();
    // The flag is tested first because a new record holds distance 0, which would beat a first
    // contact at 0.01. Contacts at -0.01, -0.05 and -0.02 leave -0.05; a tie keeps the earlier
    // one.
    if (m_contact->hit && distance >= m_contact->distance) return 0;
    m_contact->hit = true;
    m_contact->distance = distance;
    m_contact->index0 = index0;
    m_contact->shape0 = obj0->getCollisionShape();
    m_contact->index1 = index1;
    m_contact->shape1 = obj1->getCollisionShape();
    // Bullet makes no use of a contact callback's return value, so 0 does not end the query.
    return 0;
}

PenetrationCountContactResultCallback::PenetrationCountContactResultCallback(bool include, const CollisionObjectSet& ignoreSet,
                                                                             float marginValue)
    : m_ignoreSet(ignoreSet), margin(marginValue), includeTerrain(include)
{
    setQueryFilter(*this);
}

btScalar PenetrationCountContactResultCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* obj0, int,
                                                                int, const btCollisionObjectWrapper* obj1, int, int)
{
    const btCollisionObject* a = obj0->getCollisionObject();
    const btCollisionObject* b = obj1->getCollisionObject();
    // Either side may be the ignored one. With the query object itself in the set, every contact
    // would be dropped and the count would stay 0.
    if (m_ignoreSet.count(a) || m_ignoreSet.count(b)) return 0;
    // With a margin of 0.05, a distance of -0.03 is let pass and one of -0.06 counts. The negated
    // test also drops a distance that is not a number.
    if (!(cp.getDistance() < -margin)) return 0;
    if (!includeTerrain && (isTerrain(a) || isTerrain(b))) return 0;
    // Counts contact points, not objects: one box reported with four points adds 4.
    ++count;
    return 0;
}

BodyPenetrationListResultCallback::BodyPenetrationListResultCallback(PenetrationList* list, const btCollisionObject* queryObject)
    : m_list(list), m_queryObject(queryObject)
{
    setQueryFilter(*this);
}

btScalar BodyPenetrationListResultCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* obj0, int,
                                                            int index0, const btCollisionObjectWrapper* obj1, int, int index1)
{
    // Overlaps shallower than 0.04 are not listed: -0.03 is dropped, -0.05 goes on.
    if (!(cp.getDistance() < -0.04f)) return 0;
    // The query object can arrive on either side; the other side is reported, with its own index.
    if (obj0->getCollisionObject() == m_queryObject) {
        onPenetration(obj1->getCollisionObject(), index1);
    } else {
        onPenetration(obj0->getCollisionObject(), index0);
    }
    return 0;
}

void BodyPenetrationListResultCallback::onPenetration(const btCollisionObject* object, std::int32_t index)
{
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
    std::int32_t id = 0;
    // The set merges repeated points: four contacts with child 3 of body 12 leave the single entry
    // (12, 3).
    if (proxy && proxyObjectId(*proxy, id)) m_list->insert({id, index});
}

void StaticBodyPenetrationListResultCallback::onPenetration(const btCollisionObject* object, std::int32_t index)
{
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
    // Drops dynamic bodies only. Lifts, characters and other proxies with an id still reach the
    // base class and are listed.
    if (proxy && proxy->getProxyType() == PhysicsProxyType::Body && static_cast<const BodyPhysicsProxy*>(proxy)->m_isDynamic) return;
    BodyPenetrationListResultCallback::onPenetration(object, index);
}

ClosestConvexResultCallbackWithIgnoreSet::ClosestConvexResultCallbackWithIgnoreSet(const btVector3& from, const btVector3& to,
                                                                                   const CollisionObjectSet* ignoreSet)
    : ClosestConvexResultCallback(from, to), m_ignoreSet(ignoreSet)
{
}

bool ClosestConvexResultCallbackWithIgnoreSet::needsCollision(btBroadphaseProxy* proxy) const
{
    // An object turned away here costs no narrow-phase test. In a Bullet collision world the
    // client object of a broadphase proxy is the collision object, which makes the cast valid.
    if (m_ignoreSet && m_ignoreSet->count(static_cast<const btCollisionObject*>(proxy->m_clientObject))) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
}

btScalar ClosestConvexResultCallbackWithIgnoreSet::addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace)
{
    // Bullet's single-object sweeps do not ask needsCollision, so the set is checked again.
    // Returning 1, the full length, without calling the base leaves the closest hit as it was.
    if (m_ignoreSet && m_ignoreSet->count(result.m_hitCollisionObject)) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
}

CameraConvexResultCallback::CameraConvexResultCallback(const btVector3& from, const btVector3& to)
    : ClosestConvexResultCallback(from, to)
{
    // Fraction 1 is the end of the path: without a hit it stays 1 and the hit object stays null.
    m_closestHitFraction = 1;
    m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    m_hitCollisionObject = nullptr;
}

bool CameraConvexResultCallback::needsCollision(btBroadphaseProxy* proxy) const
{
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Rigid bodies with mass do not carry the static flag, so the sweep passes through them.
    if (!object || !object->isStaticObject()) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
}

btScalar CameraConvexResultCallback::addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace)
{
    if (!result.m_hitCollisionObject || !result.m_hitCollisionObject->isStaticObject()) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
}

ShapeIndexRayResultCallback::ShapeIndexRayResultCallback(const btVector3& from, const btVector3& to)
    : ClosestRayResultCallback(from, to)
{
    // The default cast against convex shapes can take a box's rounded edge for the first hit where
    // another box's flat face of the same compound lies a hair closer (the two boxes of a lift's
    // platform top), and hands back that edge's slanted normal: the cast that honours the margins
    // finds the face.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
}

btScalar ShapeIndexRayResultCallback::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace)
{
    // For a child of a compound Bullet puts the child's number in the triangle index. The info is
    // null for a hit on a lone convex shape.
    if (result.m_localShapeInfo) m_shapeIndex = result.m_localShapeInfo->m_triangleIndex;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
}

ShapeIndexRayResultCallbackkWithIgnoreSet::ShapeIndexRayResultCallbackkWithIgnoreSet(const btVector3& from, const btVector3& to,
                                                                                     const CollisionObjectSet* ignoreSet)
    : ShapeIndexRayResultCallback(from, to), m_ignoreSet(ignoreSet)
{
}

bool ShapeIndexRayResultCallbackkWithIgnoreSet::needsCollision(btBroadphaseProxy* proxy) const
{
    if (m_ignoreSet && m_ignoreSet->count(static_cast<const btCollisionObject*>(proxy->m_clientObject))) return false;
    return ShapeIndexRayResultCallback::needsCollision(proxy);
}

btScalar ShapeIndexRayResultCallbackkWithIgnoreSet::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace)
{
    // Must come before the base call, which would store the ignored object's shape index and
    // fraction.
    if (m_ignoreSet && m_ignoreSet->count(result.m_collisionObject)) return 1;
    return ShapeIndexRayResultCallback::addSingleResult(result, normalInWorldSpace);
}
