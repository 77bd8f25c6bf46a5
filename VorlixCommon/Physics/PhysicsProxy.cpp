/*
 * Frees the Bullet objects that proxies own and keeps the live-allocation counter in step. A
 * derived destructor deletes its own object first, then the base destructor deletes the three
 * common slots, so one object must not sit in two slots.
 */
#include "VorlixCommon/Physics/PhysicsProxy.h"

#include "VorlixCommon/Framework/AllocationCounters.h"

void deleteCountedObject(btCollisionObject* object)
{
    if (!object) return;
    delete object;
    countDeallocation();
}

PhysicsProxy::~PhysicsProxy()
{
    deleteCountedObject(m_pTickRaycastCollisionObject);
    deleteCountedObject(m_pInterpolatedRaycastCollisionObject);
    deleteCountedObject(m_pDynamicsWorldRigidBody);
}

void PhysicsProxy::adoptObjects(btRigidBody* rigidBody, btCollisionObject* tickObject,
                                btCollisionObject* interpolatedObject)
{
    // An object handed in again for the slot it already fills is kept, since deleting it would
    // leave the slot dangling. Null empties a slot.
    if (m_pDynamicsWorldRigidBody != rigidBody) deleteCountedObject(m_pDynamicsWorldRigidBody);
    if (m_pTickRaycastCollisionObject != tickObject) deleteCountedObject(m_pTickRaycastCollisionObject);
    if (m_pInterpolatedRaycastCollisionObject != interpolatedObject)
        deleteCountedObject(m_pInterpolatedRaycastCollisionObject);
    m_pDynamicsWorldRigidBody = rigidBody;
    m_pTickRaycastCollisionObject = tickObject;
    m_pInterpolatedRaycastCollisionObject = interpolatedObject;
}

InvalidPhysicsProxy::~InvalidPhysicsProxy()
{
    deleteCountedObject(m_pObject);
}

LiftPhysicsProxy::~LiftPhysicsProxy()
{
    deleteCountedObject(m_pObject);
}

VisionPhysicsProxy::~VisionPhysicsProxy()
{
    deleteCountedObject(m_pObject);
}

JointPhysicsProxy::~JointPhysicsProxy()
{
    // A constraint is not a btCollisionObject, so deleteCountedObject cannot take it.
    if (m_constraint) {
        delete m_constraint;
        countDeallocation();
    }
}
