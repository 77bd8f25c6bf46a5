/*
 * Takes the proxy that buildFixedProxy makes and replaces its collision flags as a whole, leaving
 * just the static one.
 */
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"

#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

std::shared_ptr<BodyPhysicsProxy> GhostBody::rebuildPhysics(bool merge)
{
    std::shared_ptr<BodyPhysicsProxy> proxy = buildFixedProxy(merge);
    proxy->m_isDynamic = false;
    proxy->getRigidBody()->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    return proxy;
}
