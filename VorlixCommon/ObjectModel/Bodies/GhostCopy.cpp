/*
 * Turns a body into a ghost by moving its shapes over, not duplicating them. The second overload
 * supplies the global registry and hands on to the first.
 */
#include "VorlixCommon/ObjectModel/Bodies/GhostCopy.h"

#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"

std::shared_ptr<RigidBody> createGhostCopy(GOMBase& registry, const std::shared_ptr<RigidBody>& body, const btTransform& transform)
{
    if (!body) return nullptr;
    if (!body->isStatic() && !body->isDynamic()) return nullptr;
    if (body->wantsDestruction()) return nullptr;
    // The refusals above come before this call, so a refused body leaves no empty ghost in the
    // registry.
    std::shared_ptr<RigidBody> ghost = registry.createGhostBody(transform, body->getWorldId());
    if (!ghost) return nullptr;
    // The last shape first, each through the registry with the block grid updated.
    RigidBody::moveAllShapes(body, ghost);
    return ghost;
}

std::shared_ptr<RigidBody> createGhostCopy(const std::shared_ptr<RigidBody>& body, const btTransform& transform)
{
    return g_vorlixGOMBase ? createGhostCopy(*g_vorlixGOMBase, body, transform) : nullptr;
}
