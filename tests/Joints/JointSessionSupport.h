#pragma once
// A server session whose world runs the registry's joint steps around each fixed tick, as the
// client world wires them, with a way to mount a joint between two one-block bodies.
#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"

namespace registrytest {

// A session whose world runs the registry's per-tick joint steps around each fixed tick, as the
// client world wires them.
struct JointSession : ServerSession {
    JointSession()
    {
        WorldCallbacks callbacks;
        callbacks.preTick = [this](std::uint32_t tick) { registry->applyTick(static_cast<std::int32_t>(tick)); };
        callbacks.postTick = [this](std::uint32_t tick) { registry->updateJoints(tick); };
        worlds->getSessionWorld()->setCallbacks(std::move(callbacks));
    }

    // Side A on the base's only block at cellA, side B on the carried body's only block at cellB;
    // both sides share the axis (the carried body is not turned).
    void mount(const std::shared_ptr<Joint>& joint, const std::shared_ptr<RigidBody>& base, const Vec3i& cellA,
               const std::shared_ptr<RigidBody>& carried, const Vec3i& cellB, const Vec3i& zAxis = {0, 0, 1},
               const Vec3i& xAxis = {1, 0, 0})
    {
        const auto shapeA = base->getShapes().front();
        const auto shapeB = carried->getShapes().front();
        joint->setAttachmentA(cellA, zAxis, xAxis, shapeA);
        shapeA->addJoint(cellA, joint);
        joint->setAttachmentB(cellB, zAxis, xAxis, shapeB);
        shapeB->addJoint(cellB, joint);
    }

    btVector3 positionOf(const std::shared_ptr<RigidBody>& body) const
    {
        return registry->getBodyProxy(body->getId())->getWorldTransform().getOrigin();
    }
};


}  // namespace registrytest
