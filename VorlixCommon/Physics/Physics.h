#pragma once
// The client's physics facade: the world physics the client shows, plus a collision world of
// client-only objects that some queries also search.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

#include "VorlixCommon/Physics/PhysicsBase.h"

class Physics {
public:
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Installs the collision-effects hook as the library's contact-processed callback (when one
    // is set) and creates the client collision world.
    void initCollisionWorld();

    // One ray (every group, sensors included) through the client world and then the
    // interpolated-raycast world; the result describes the closer hit of the two.
    bool rayTestShapeIndex(const btVector3& from, const btVector3& delta, const btCollisionObject* ignoredObject, RaycastResult& result);
    std::int32_t countPenetrations(btCollisionObject* object, bool includeTerrain, const CollisionObjectSet& ignoreSet);
    std::shared_ptr<BodyPhysicsProxy> getBodyPhysics(std::uint32_t bodyId) const;

    btCollisionWorld* getCollisionWorld() const { return m_pCollisionWorld; }

    PhysicsBase* m_pBase = nullptr;

private:
    btDbvtBroadphase* m_pBroadphase = nullptr;
    btDefaultCollisionConfiguration* m_pCollisionConfiguration = nullptr;
    btCollisionDispatcher* m_pDispatcher = nullptr;
    btCollisionWorld* m_pCollisionWorld = nullptr;
};

extern Physics* g_vorlixPhysics;
// The collision effects' contact-processed function, installed by the effects subsystem; null
// until then.
extern ContactProcessedCallback g_collisionEffectsCallback;
