#pragma once
// What a controller asks of the object world besides its host child shape: lookups by id, the
// joints it drives or sits on, the render-side creation registry and the playback tick. Joints
// reach the controllers as plain NetObj handles, the same way child shapes and bodies hold them,
// so every question about a joint goes through this interface.
//
// The registry answers (controllerLinks()) unless a session or a test installs its own
// implementation in g_pControllerLinks. The registry knows no joint class yet: its answers for
// joints are "none", so joints can be neither looked up nor driven until they join the registry.
#include <cstdint>
#include <memory>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

class ChildShape;
class ControllerBase;
class NetObj;
class RigidBody;

class ControllerLinks {
public:
    virtual ~ControllerLinks() = default;

    // Empty when absent or when the object wants destruction.
    virtual std::shared_ptr<ControllerBase> getController(std::int32_t id) = 0;
    virtual std::shared_ptr<ChildShape> getChildShape(std::int32_t id) = 0;
    virtual std::shared_ptr<NetObj> getJoint(std::int32_t id) = 0;

    // The joint's connection type mask: 4 (bearing) for rotational joints, 0 otherwise.
    virtual std::uint32_t getJointConnectionType(const NetObj& joint) = 0;
    // The controller that drives the joint (empty clears it).
    virtual void setJointController(NetObj& joint, const std::shared_ptr<ControllerBase>& controller) = 0;
    // The controller the joint hosts (pistons and springs); empty clears it. The joint calls the
    // controller's _setHostJoint.
    virtual void setJointHostedController(NetObj& joint, const std::shared_ptr<ControllerBase>& controller) = 0;
    virtual std::shared_ptr<RigidBody> getJointBodyA(const NetObj& joint) = 0;
    virtual std::shared_ptr<RigidBody> getJointBodyB(const NetObj& joint) = 0;
    virtual Uuid getJointShapeUuid(const NetObj& joint) = 0;
    // Grid position of the joint on body A's grid (units of 0.25).
    virtual Vec3i getJointPosition(const NetObj& joint) = 0;
    virtual btTransform getJointWorldTransform(const NetObj& joint) = 0;
    // The joint's frame on body A's body frame: getJointWorldTransform without the body.
    virtual btTransform getJointLocalTransform(const NetObj& joint) = 0;

    // Render-side creation registry.
    virtual void removeControllerRender(std::uint16_t worldId, std::int32_t controllerId) = 0;
    virtual void addChildShapeRender(std::uint16_t worldId, const std::shared_ptr<ChildShape>& shape) = 0;
    virtual void addJointRender(std::uint16_t worldId, const std::shared_ptr<NetObj>& joint) = 0;

    // Client playback tick of the received tick states: the current game tick plus the display
    // offset of the measured tick lag.
    virtual std::uint32_t getPlaybackTick() = 0;
};

// Installed by a session or a test; null means the registry's answers.
extern ControllerLinks* g_pControllerLinks;

ControllerLinks& controllerLinks();
