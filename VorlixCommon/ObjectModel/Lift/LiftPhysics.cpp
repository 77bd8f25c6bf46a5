// The lift in the physics of its world: a base proxy (plate and column) standing on the lift's
// cell and a platform proxy moved with the height, both kinematic so that the solver carries
// whatever rests on the platform with the platform's velocity.
#include "VorlixCommon/ObjectModel/Lift/Lift.h"

#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

namespace {
// Must be half of the lift's kCell: shapes are sized in half cells here while positions are
// computed from kCell.
constexpr float kHalfCell = 0.125f;
constexpr std::uint8_t kBasePart = 0;
constexpr std::uint8_t kPlatformPart = 1;

// Bullet gives an object a broadphase handle when it enters a world and clears it on removal, so
// the handle itself tells membership and no separate flag has to be kept in step.
bool inWorld(const std::shared_ptr<LiftPhysicsProxy>& proxy)
{
    return proxy && proxy->getRigidBody() && proxy->getRigidBody()->getBroadphaseHandle() != nullptr;
}

void setOrigin(LiftPhysicsProxy& proxy, const btVector3& origin)
{
    // The rigid body and both query objects carry their own transforms, so all must move together
    // or queries would find the lift at its old place. Only the origin changes; the rotation
    // stays.
    for (btCollisionObject* object : {static_cast<btCollisionObject*>(proxy.getRigidBody()), proxy.getTickQueryObject(),
                                      proxy.getInterpolatedQueryObject()}) {
        if (object) object->getWorldTransform().setOrigin(origin);
    }
}

btTransform childAt(float z)
{
    return btTransform(btQuaternion::getIdentity(), btVector3(0, 0, z));
}
}  // namespace

// Builds one of the two proxies without placing it or adding it to a world; updatePhysicsProxies
// does both, once the two proxies exist.
void Lift::buildProxy(bool platform)
{
    // Two crossed boxes of 4 x 2 and 2 x 4 cells, one cell thick, form a 4 x 4 plate without its
    // corner cells.
    auto* boxX = new btBoxShape(btVector3(kHalfCell * 4, kHalfCell * 2, kHalfCell));
    auto* boxY = new btBoxShape(btVector3(kHalfCell * 2, kHalfCell * 4, kHalfCell));
    auto* compound = new btCompoundShape();
    // The base's origin is at its underside, the platform's at its centre. updatePhysicsProxies
    // adds kHalfCell to the platform's height for that reason.
    const float boxZ = platform ? 0.0f : kHalfCell;
    compound->addChildShape(childAt(boxZ), boxX);
    compound->addChildShape(childAt(boxZ), boxY);
    if (!platform) {
        m_pColumnShape = new btCylinderShapeZ(btVector3(kHalfCell, kHalfCell, kHalfCell * 0.96f));
        // Has to be the third child: updatePhysicsProxies moves the column as child index 2.
        compound->addChildShape(childAt(2 * kHalfCell), m_pColumnShape);
    }

    auto proxy = std::make_shared<LiftPhysicsProxy>(m_uWorldId, m_iId, platform ? kPlatformPart : kBasePart);
    PhysicsObjectDescription description;
    description.shape = compound;
    description.mass = 0;
    buildPhysicsObjects(*proxy, description);
    btRigidBody* rb = proxy->getRigidBody();
    rb->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setLinearVelocity(btVector3(0, 0, 0));

    if (platform) {
        m_pPlatformBoxX = boxX;
        m_pPlatformBoxY = boxY;
        m_pPlatformCompound = compound;
        m_platformProxy = proxy;
    } else {
        m_pBaseBoxX = boxX;
        m_pBaseBoxY = boxY;
        m_pBaseCompound = compound;
        m_baseProxy = proxy;
    }
}

// Brings both proxies to the current position and height, puts them in the world if they are not
// there, then sets the velocities. Without a physics world the transforms and the column are still
// updated.
void Lift::updatePhysicsProxies()
{
    if (!m_baseProxy || !m_platformProxy) return;
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
    const float h = m_height;
    const btVector3 base(kCell * m_position.x, kCell * m_position.y, kCell * m_position.z);
    // The platform's centre: at h = 3 it lies 4.5 cells above the base's origin, so the platform
    // fills the fifth cell and its top is at h + 2 cells, the height from which placementTransform
    // hangs the creation.
    const btVector3 platform(base.x(), base.y(), base.z() + kCell * (h + 1) + kHalfCell);
    btRigidBody* baseBody = m_baseProxy->getRigidBody();
    btRigidBody* platformBody = m_platformProxy->getRigidBody();

    float dz = 0.0f;
    if (baseBody->getWorldTransform().getOrigin() != base || platformBody->getWorldTransform().getOrigin() != platform) {
        dz = platform.z() - platformBody->getWorldTransform().getOrigin().z();
        // Out of the worlds while the column changes, so the broadphase sees the new bounds.
        for (const auto& proxy : {m_baseProxy, m_platformProxy}) {
            if (physics && inWorld(proxy)) physics->removeProxy(proxy);
        }
        setOrigin(*m_baseProxy, base);
        setOrigin(*m_platformProxy, platform);
        // Half height and centre grow by the same kHalfCell per level, so the column's lower end
        // stays put while its top follows the platform. At h = 2 the centre is at 4 half cells and
        // the half height is 2.96 of them, margin aside.
        m_pColumnShape->setImplicitShapeDimensions(btVector3(kHalfCell, kHalfCell, kHalfCell * (h + 0.96f)));
        m_pBaseCompound->updateChildTransform(2, childAt(2 * kHalfCell + kHalfCell * h), true);
    }
    if (physics) {
        for (const auto& proxy : {m_baseProxy, m_platformProxy}) {
            if (!inWorld(proxy)) physics->addProxy(proxy);
        }
    }

    // The platform has a velocity only in a call that moved it and left it between levels. On the
    // step from 3.9 to level 4 dz is positive, yet the velocity becomes zero, so the load is not
    // pushed on after arrival.
    if (dz != 0.0f && h != static_cast<float>(m_level)) {
        platformBody->setLinearVelocity(btVector3(0, 0, dz > 0 ? kPlatformSpeed : -kPlatformSpeed));
        platformBody->activate(true);
        baseBody->setLinearVelocity(btVector3(0, 0, 0));
        baseBody->activate(true);
    } else {
        platformBody->setLinearVelocity(btVector3(0, 0, 0));
        baseBody->setLinearVelocity(btVector3(0, 0, 0));
    }
}

// The proxies are kept, so a later updatePhysicsProxies adds them to the world again.
void Lift::removeFromWorld()
{
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(m_uWorldId);
    for (const auto& proxy : {m_baseProxy, m_platformProxy}) {
        if (physics && inWorld(proxy)) physics->removeProxy(proxy);
    }
    m_bSoundPlaying = false;
}

void Lift::collectRigidBodies(CollisionObjectSet& objects) const
{
    if (m_baseProxy) objects.insert(m_baseProxy->getRigidBody());
    if (m_platformProxy) objects.insert(m_platformProxy->getRigidBody());
}
