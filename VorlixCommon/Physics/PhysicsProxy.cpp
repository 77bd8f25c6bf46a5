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
    if (m_constraint) {
        delete m_constraint;
        countDeallocation();
    }
}
