/*
 * Owns a Bullet collision world and answers closest-hit ray queries in it. initialize() has to run
 * before objects can be added through world(); until then a ray test reports no hit.
 */
#include "editor/Collision.h"

#include <btBulletCollisionCommon.h>

namespace ordwright {

Collision::Collision() = default;

Collision::~Collision()
{
    // The world holds plain pointers to the other three and uses them while it is destroyed, so it
    // goes first.
    m_world.reset();
    m_broadphase.reset();
    m_dispatcher.reset();
    m_configuration.reset();
}

void Collision::initialize()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    info.m_useEpaPenetrationAlgorithm = 1;
    m_configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
    m_broadphase = std::make_unique<btDbvtBroadphase>();
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());
    m_world = std::make_unique<btCollisionWorld>(m_dispatcher.get(), m_broadphase.get(), m_configuration.get());
}

RayHit Collision::rayTest(const glm::vec3& from, const glm::vec3& to, int group, int mask) const
{
    RayHit result;
    if (!m_world)
        return result;
    const btVector3 start(from.x, from.y, from.z), end(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback callback(start, end);
    callback.m_collisionFilterGroup = group;
    // Bullet's default filter works both ways: the object's group must be in this mask, and the
    // object's own mask must contain the ray's group.
    callback.m_collisionFilterMask = mask;
    // Refreshes the bounds first, so objects moved since the last query are found where they are
    // now.
    m_world->updateAabbs();
    m_world->computeOverlappingPairs();
    m_world->rayTest(start, end, callback);
    if (!callback.hasHit())
        return result;
    result.hit = true;
    result.point = {callback.m_hitPointWorld.x(), callback.m_hitPointWorld.y(), callback.m_hitPointWorld.z()};
    result.normal = {callback.m_hitNormalWorld.x(), callback.m_hitNormalWorld.y(), callback.m_hitNormalWorld.z()};
    if (callback.m_collisionObject != nullptr)
        result.userIndex = callback.m_collisionObject->getUserIndex();
    return result;
}

}  // namespace ordwright
