#pragma once
// A body that exists in a world but is neither saved nor moved by the simulation: a static
// collision object without the material callback, made from another body's shapes by the
// creation import.
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

class GhostBody : public RigidBody {
public:
    explicit GhostBody(std::int32_t id) : RigidBody(id) {}
    GhostBody(std::int32_t id, std::uint16_t worldId, const btTransform& transform) : RigidBody(id, worldId, transform) {}

    NetObjTypeId getTypeId() const override { return NetObjTypeId::GhostBody; }
    bool isPersistent() const override { return false; }
    bool isGhost() const override { return true; }
    std::shared_ptr<BodyPhysicsProxy> rebuildPhysics(bool merge) override;
};
