#pragma once
// What a body needs from the object registry and from the object kinds that are not part of the
// body model: lifts, joints, players and the renderer's transform slots. The registry installs
// the implementation (g_pRigidBodyLinks) for the session. The registry's attach and detach of
// child shapes go through ChildShapeLinks (ChildShape.h), which the registry also installs.
//
// Joints, lifts and the player manager arrive with their own classes; until then the registry
// answers "no such object" for them (no lift is found, a joint has no placement, an observer has
// no character), which every caller here treats as the normal absent case.
#include <cstdint>
#include <memory>
#include <optional>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"

class ChildShape;
class DynamicBody;
class NetObj;
class RigidBody;
class StaticBody;

// A joint's box on the grid of the body of its child shape A: one cell thick, stretched along its
// main axis by its length, bonding only on the two faces of that axis.
struct JointPlacement {
    Vec3i position;
    Vec3i axis{0, 0, 1};
    std::int32_t length = 0;
    CellBox cellBox;
    // The joint's own cell on side A when it differs from the box position (a joint pointing
    // along a negative axis has its box start one cell further along).
    std::optional<Vec3i> attachment;

    // The cell at the joint's free end.
    Vec3i farEnd() const { return attachment.value_or(position) + axis * length; }
};

class RigidBodyLinks {
public:
    virtual ~RigidBodyLinks() = default;

    // Registry, server only: new registered bodies with fresh ids.
    virtual std::shared_ptr<StaticBody> createStaticBody(std::uint16_t worldId, const btTransform& transform) = 0;
    virtual std::shared_ptr<DynamicBody> createDynamicBody(std::uint16_t worldId, const btTransform& transform) = 0;

    // Lifts: false when the lift is unknown.
    virtual bool hasLift(std::int32_t liftId) = 0;
    // Puts the body on the lift's list (and its lift id on the body); false when the lift is unknown.
    virtual bool addBodyToLift(std::int32_t liftId, const std::shared_ptr<RigidBody>& body) = 0;
    virtual void removeBodyFromLift(std::int32_t liftId, const std::shared_ptr<RigidBody>& body) = 0;

    // Joints: false when the object is not a joint the registry knows.
    virtual bool getJointPlacement(const NetObj& joint, JointPlacement& placement) = 0;
    // Server: the joint takes the shape as its child shape B, attached at the given cell.
    virtual void attachJointChildShapeB(NetObj& joint, const std::shared_ptr<ChildShape>& shape, const Vec3i& cell) = 0;

    // Players: the world position of the character of the player with that user id.
    virtual bool getObserverPosition(std::uint64_t userId, btVector3& position) = 0;
    // Replication: the client's current tick delay behind the server.
    virtual std::int32_t getTickDelay() = 0;
    // Renderer: sets the body's transform slot when it has one.
    virtual void setRenderTransform(std::int32_t bodyId, const btTransform& transform) = 0;
};

extern RigidBodyLinks* g_pRigidBodyLinks;
