#include "VorlixCommon/Physics/ContactAddedCallback.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

namespace {

// The ground is a height field cut into cells, each a mesh of its own: where a body rests across
// the border of two cells the edge between them has no neighbour in either mesh, so the edge
// correction leaves the contact's normal as the narrow phase found it, pointing sideways from the
// edge, and the body is pushed over. Every face of a height field looks up: a contact with a
// cell's triangle takes that face's normal.
void useGroundFaceNormal(btManifoldPoint& cp, const btCollisionObjectWrapper* triangleWrap, float sign)
{
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(triangleWrap->getCollisionObject());
    if (!proxy || proxy->getProxyType() != PhysicsProxyType::TerrainSurface) return;
    const auto* triangle = static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape());
    btVector3 face = (triangle->m_vertices1[1] - triangle->m_vertices1[0]).cross(triangle->m_vertices1[2] - triangle->m_vertices1[0]);
    if (face.length2() < SIMD_EPSILON) return;
    face = triangleWrap->getWorldTransform().getBasis() * face.normalized();
    if (face.z() < 0) face = -face;
    cp.m_normalWorldOnB = face * sign;
}

}  // namespace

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
        useGroundFaceNormal(cp, colObj0Wrap, -1.0f);
        return false;
    }
    if (colObj1Wrap->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, colObj1Wrap, colObj0Wrap, partId1, index1, 0);
        if (cp.m_normalWorldOnB.z() < 0) cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
        useGroundFaceNormal(cp, colObj1Wrap, 1.0f);
        return false;
    }
    return false;
}
