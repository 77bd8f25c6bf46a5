#include "VorlixCommon/Physics/ContactAddedCallback.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

bool contactAddedCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* colObj0Wrap, int partId0, int index0,
                          const btCollisionObjectWrapper* colObj1Wrap, int partId1, int index1)
{
    const PhysicsProxy* p0 = PhysicsProxy::fromObject(colObj0Wrap->getCollisionObject());
    const PhysicsProxy* p1 = PhysicsProxy::fromObject(colObj1Wrap->getCollisionObject());
    if (p0 && p1 && p0->getProxyType() == PhysicsProxyType::Body && p1->getProxyType() == PhysicsProxyType::Body) {
        const std::int32_t group0 = static_cast<const BodyPhysicsProxy*>(p0)->m_jointGroup;
        const std::int32_t group1 = static_cast<const BodyPhysicsProxy*>(p1)->m_jointGroup;
        if (group0 != 0 && group0 == group1) {
            cp.m_combinedFriction = 0;
            cp.m_combinedRestitution = 0;
            return true;
        }
    }
    // The solver pushes object 0 along m_normalWorldOnB and object 1 against it.
    if (colObj0Wrap->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, colObj0Wrap, colObj1Wrap, partId0, index0, 0);
        if (cp.m_normalWorldOnB.z() > 0) cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
        return false;
    }
    if (colObj1Wrap->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, colObj1Wrap, colObj0Wrap, partId1, index1, 0);
        if (cp.m_normalWorldOnB.z() < 0) cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
        return false;
    }
    return false;
}
