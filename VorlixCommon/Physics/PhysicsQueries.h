/*
 * Gives callers of Bullet's contact tests, sweeps and rays a place for the answer and a way to
 * leave objects out. The contact callbacks write through a caller's pointer or count in a field,
 * to be read once the query returns. The sweep and ray callbacks put filters in front of Bullet's
 * closest-hit callbacks and leave the hit in the inherited fields. Whatever is passed by pointer
 * stays the caller's and must outlive the query.
 */
#pragma once
// Records the physics queries fill, and the result callbacks that filter and collect hits.
// Collision filter groups: 1 query objects and callbacks, 2 static, 16 sensor volumes (left out
// of rays and sweeps), 32 characters.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <set>
#include <utility>

#include "VorlixCommon/Physics/PhysicsProxy.h"

// Every group but the sensor-trigger group.
constexpr int kQueryMaskNoSensors = ~static_cast<int>(btBroadphaseProxy::SensorTrigger);

// The worlds match a proxy's three objects: rigid body, tick query object and interpolated query
// object. A proxy built without one of them cannot be hit through its own object in that world.
enum class EPhysicsCastWorld : std::int32_t {
    DynamicsWorld = 0,
    TickRaycastWorld = 1,
    InterpolatedRaycastWorld = 2,
};

// The proxy is borrowed, so a stored hit must not outlast it. A fresh record already names a
// terrain type while its proxy is null.
struct PhysicsHit {
    float fraction = 0.0f;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
    PhysicsProxyType proxyType = PhysicsProxyType::TerrainSurface;
    PhysicsProxy* proxy = nullptr;
};

struct RaycastResult {
    bool valid = false;
    // As the direction keeps its length, a hit lies at origin plus fraction times direction: from
    // z 10 to z 0, fraction 0.25 is z 7.5.
    btVector3 originWorld{0, 0, 0};
    btVector3 directionWorld{0, 0, 0};  // end minus start, not normalised
    btTransform objectTransform = btTransform::getIdentity();
    btTransform interpolatedTransform = btTransform::getIdentity();
    btVector3 normalWorld{0, 0, 0};
    btVector3 normalLocal{0, 0, 0};
    btVector3 pointWorld{0, 0, 0};
    btVector3 pointLocal{0, 0, 0};
    PhysicsProxyType type = PhysicsProxyType::Invalid;
    // Bodies: id and child-shape index (-1 unknown); lifts: id and part; characters,
    // harvestables, joints: id. A terrain-asset hit writes the asset uuid over all four words.
    std::int32_t id = 0;
    // The words from id to word3 must stay adjacent and in this order, as 4 x 4 bytes take the 16
    // of a uuid. Check type before reading them as an id.
    std::int32_t extra = -1;
    std::int32_t word2 = 0;
    std::int32_t word3 = 0;
    float fraction = 0.0f;
};

// Read hit before distance, since 0 is also a real touching distance. Sides 0 and 1 are kept as
// the contact delivers them, so neither is fixed as the query object's.
struct VirtualContact {
    bool hit = false;
    float distance = 0.0f;  // deepest contact, negative when penetrating
    std::int32_t index0 = 0;
    const btCollisionShape* shape0 = nullptr;
    std::int32_t index1 = 0;
    const btCollisionShape* shape1 = nullptr;
};

using PenetrationList = std::set<std::pair<std::int32_t, std::int32_t>>;  // (object id, child index)
using CollisionObjectSet = std::set<const btCollisionObject*>;

// Start each query with a fresh record: a contact left from an earlier one would still compete as
// the deepest.
class VirtualContactResultCallback : public btCollisionWorld::ContactResultCallback {
public:
    VirtualContactResultCallback(VirtualContact* contact, const btCollisionShape* ignoredShape = nullptr);
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* obj0, int partId0, int index0,
                             const btCollisionObjectWrapper* obj1, int partId1, int index1) override;

private:
    VirtualContact* m_contact;
    const btCollisionShape* m_ignoredShape;
};

class PenetrationCountContactResultCallback : public btCollisionWorld::ContactResultCallback {
public:
    PenetrationCountContactResultCallback(bool includeTerrain, const CollisionObjectSet& ignoreSet, float margin);
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* obj0, int partId0, int index0,
                             const btCollisionObjectWrapper* obj1, int partId1, int index1) override;

    // A copy, unlike the pointers the sweep and ray callbacks hold: later changes to the caller's
    // set have no effect here.
    CollisionObjectSet m_ignoreSet;
    // Never reset by the callback, so reusing it adds the next query's points on top.
    std::int32_t count = 0;
    float margin = 0.0f;
    bool includeTerrain = false;
};

class BodyPenetrationListResultCallback : public btCollisionWorld::ContactResultCallback {
public:
    BodyPenetrationListResultCallback(PenetrationList* list, const btCollisionObject* queryObject);
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* obj0, int partId0, int index0,
                             const btCollisionObjectWrapper* obj1, int partId1, int index1) override;
    // Called once per contact point that is deep enough, with the object that is not the query
    // object. Overrides narrow what is listed and pass the rest to the base.
    virtual void onPenetration(const btCollisionObject* object, std::int32_t index);

protected:
    PenetrationList* m_list;
    const btCollisionObject* m_queryObject;
};

class StaticBodyPenetrationListResultCallback : public BodyPenetrationListResultCallback {
public:
    using BodyPenetrationListResultCallback::BodyPenetrationListResultCallback;
    void onPenetration(const btCollisionObject* object, std::int32_t index) override;
};

class ClosestConvexResultCallbackWithIgnoreSet : public btCollisionWorld::ClosestConvexResultCallback {
public:
    ClosestConvexResultCallbackWithIgnoreSet(const btVector3& from, const btVector3& to, const CollisionObjectSet* ignoreSet);
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override;

private:
    // May be null, which ignores nothing.
    const CollisionObjectSet* m_ignoreSet;
};

// Sees only objects flagged static.
class CameraConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
    CameraConvexResultCallback(const btVector3& from, const btVector3& to);
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override;
};

// Keeps the child index (compound child, or triangle index) of the closest hit.
class ShapeIndexRayResultCallback : public btCollisionWorld::ClosestRayResultCallback {
public:
    ShapeIndexRayResultCallback(const btVector3& from, const btVector3& to);
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;

    // Stays -1 until a hit brings shape information.
    std::int32_t m_shapeIndex = -1;
};

class ShapeIndexRayResultCallbackkWithIgnoreSet : public ShapeIndexRayResultCallback {
public:
    ShapeIndexRayResultCallbackkWithIgnoreSet(const btVector3& from, const btVector3& to, const CollisionObjectSet* ignoreSet);
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;

private:
    const CollisionObjectSet* m_ignoreSet;
};
