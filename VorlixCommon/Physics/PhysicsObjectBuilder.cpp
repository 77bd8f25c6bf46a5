/*
 * Builds the Bullet objects a proxy owns, up to two query objects and one rigid body, from a
 * single description. buildPhysicsObjects fills each slot through replace, so a repeated call
 * swaps the old objects for new ones and empties the slots the description does not ask for. It
 * neither adds objects to a world nor takes them out.
 */
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"

#include "VorlixCommon/Framework/AllocationCounters.h"

namespace {

btCollisionObject* makeQueryObject(PhysicsProxy& proxy, const PhysicsObjectDescription& description)
{
    countAllocation();
    auto* object = new btCollisionObject();
    // Bullet does not take ownership of shapes, so the shape must outlive every object built from
    // it.
    object->setCollisionShape(description.queryShape ? description.queryShape : description.shape);
    object->setWorldTransform(description.startTransform);
    object->setUserPointer(&proxy);
    object->setCollisionFlags(object->getCollisionFlags() | description.queryFlags);
    return object;
}

btRigidBody* makeRigidBody(PhysicsProxy& proxy, const PhysicsObjectDescription& description)
{
    // With no motion state, Bullet takes the initial pose from m_startWorldTransform, set next.
    btRigidBody::btRigidBodyConstructionInfo info(description.mass, nullptr, description.shape, description.inertia);
    info.m_startWorldTransform = description.startTransform;
    info.m_friction = description.friction;
    info.m_restitution = description.restitution;
    info.m_linearDamping = description.damping.linear;
    info.m_angularDamping = description.damping.angular;
    info.m_angularSleepingThreshold = description.damping.angularSleepingThreshold;
    info.m_additionalDamping = description.damping.additional;
    info.m_additionalDampingFactor = description.damping.additionalFactor;
    info.m_additionalLinearDampingThresholdSqr = description.damping.additionalLinearThresholdSqr;
    info.m_additionalAngularDampingThresholdSqr = description.damping.additionalAngularThresholdSqr;
    countAllocation();
    auto* body = new btRigidBody(info);
    body->setUserPointer(&proxy);
    // Bullet's constructor marks a body of mass 0 as static; combining the flags keeps that mark.
    body->setCollisionFlags(body->getCollisionFlags() | description.bodyFlags);
    return body;
}

template <typename T>
void replace(T*& slot, T* object)
{
    // The new object is already built when this runs, as it is an argument. Worlds hold raw
    // pointers, so the old object must have left its world before.
    deleteCountedObject(slot);
    slot = object;
}

}  // namespace

void buildPhysicsObjects(PhysicsProxy& proxy, const PhysicsObjectDescription& description)
{
    replace(proxy.m_pTickRaycastCollisionObject, description.withTickQuery ? makeQueryObject(proxy, description) : nullptr);
    replace(proxy.m_pInterpolatedRaycastCollisionObject,
            description.withInterpolatedQuery ? makeQueryObject(proxy, description) : nullptr);
    replace(proxy.m_pDynamicsWorldRigidBody, description.withRigidBody ? makeRigidBody(proxy, description) : nullptr);
}
