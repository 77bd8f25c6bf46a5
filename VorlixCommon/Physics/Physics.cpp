/*
 * Answers ray and penetration queries over two sources: the world physics behind m_pBase, and a
 * collision world that initCollisionWorld creates here. A ray carries one callback through both,
 * and a count adds the two results. Without the local world a query uses m_pBase alone; without
 * m_pBase it yields false, 0 or null.
 */
#include "VorlixCommon/Physics/Physics.h"

#include "VorlixCommon/Framework/Assert.h"

Physics* g_vorlixPhysics = nullptr;
ContactProcessedCallback g_collisionEffectsCallback = nullptr;

Physics::Physics()
{
    VORLIX_ASSERT(g_vorlixPhysics == nullptr);
    g_vorlixPhysics = this;
}

Physics::~Physics()
{
    // An object that is not the registered one leaves the global pointer alone.
    if (g_vorlixPhysics == this) g_vorlixPhysics = nullptr;
    // The world goes first, because its destructor still uses the broadphase and the dispatcher.
    delete m_pCollisionWorld;
    delete m_pBroadphase;
    delete m_pDispatcher;
    delete m_pCollisionConfiguration;
}

void Physics::initCollisionWorld()
{
    // Ahead of the early return, so a callback set after the first call is installed by calling
    // again.
    if (g_collisionEffectsCallback) gContactProcessedCallback = g_collisionEffectsCallback;
    if (m_pCollisionWorld) return;
    m_pCollisionConfiguration = new btDefaultCollisionConfiguration();
    m_pDispatcher = new btCollisionDispatcher(m_pCollisionConfiguration);
    m_pBroadphase = new btDbvtBroadphase();
    m_pCollisionWorld = new btCollisionWorld(m_pDispatcher, m_pBroadphase, m_pCollisionConfiguration);
}

bool Physics::rayTestShapeIndex(const btVector3& from, const btVector3& delta, const btCollisionObject* ignoredObject,
                                RaycastResult& result)
{
    const btVector3 to = from + delta;
    CollisionObjectSet ignore{ignoredObject};
    ShapeIndexRayResultCallbackkWithIgnoreSet callback(from, to, &ignore);
    callback.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    callback.m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    // The hit kept from this world is the one the cast through m_pBase has to beat.
    if (m_pCollisionWorld) m_pCollisionWorld->rayTest(from, to, callback);
    VORLIX_ASSERT(m_pBase);
    if (!m_pBase) return false;
    return m_pBase->raycast(EPhysicsCastWorld::InterpolatedRaycastWorld, from, to, result, callback);
}

std::int32_t Physics::countPenetrations(btCollisionObject* object, bool includeTerrain, const CollisionObjectSet& ignoreSet)
{
    VORLIX_ASSERT(m_pBase);
    if (!m_pBase) return 0;
    std::int32_t count = m_pBase->countPenetrations(object, includeTerrain, ignoreSet);
    if (m_pCollisionWorld && object) {
        PenetrationCountContactResultCallback callback(includeTerrain, ignoreSet, 0.04f);
        m_pCollisionWorld->contactTest(object, callback);
        count += callback.count;
    }
    return count;
}

std::shared_ptr<BodyPhysicsProxy> Physics::getBodyPhysics(std::uint32_t bodyId) const
{
    return m_pBase ? m_pBase->getBodyPhysics(bodyId) : nullptr;
}
