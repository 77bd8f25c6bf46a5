/*
 * Turns two attachment frames and a spring setting into a Bullet constraint, then each frame reads
 * the spring's length back as a compression from 0 to 1 that drives the sound. The setters only
 * store values and raise the rebuild flag. The new numbers reach the physics when createConstraint
 * runs again and lowers the flag.
 */
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

namespace {

constexpr float kCell = 0.25f;
constexpr float kDamping = 2500.0f;

}  // namespace

SpringJoint::SpringJoint(std::int32_t id, const Uuid& shapeUuid, std::uint32_t color)
    : Joint(id, shapeUuid, color)
{
    if (springJointCreateAudioEventHook) m_audioEvent = springJointCreateAudioEventHook("Suspension");
}

SpringJoint::~SpringJoint()
{
    if (m_audioEvent) m_audioEvent->release(false);
}

float SpringJoint::compressionAt(float distance, std::uint32_t length)
{
    // Travel is the full length less the one cell that always remains. With length 3 it is 0.75 -
    // 0.25 = 0.5, so a distance of 0.5 gives 1 - 0.25 / 0.5 = 0.5. The clamp absorbs distances
    // slightly outside the limits.
    const float travel = float(length) * kCell - kCell;
    if (travel <= 0.0f) return 0.0f;
    return std::clamp(1.0f - (distance - kCell) / travel, 0.0f, 1.0f);
}

void SpringJoint::setSpringLength(std::uint32_t length)
{
    if (length != m_uSpringLength) m_rebuildConstraint = true;
    m_uSpringLength = length;
}

void SpringJoint::setStiffness(float stiffness)
{
    if (stiffness != m_stiffness) m_rebuildConstraint = true;
    m_stiffness = stiffness;
}

btTransform SpringJoint::getLocalTransform() const
{
    VORLIX_ASSERT(m_uSpringLength != 0);
    btTransform frame = getLocalFrameA();
    // Half a cell for each cell beyond the first: length 3 shifts by 0.25, length 1 leaves the
    // frame where it is.
    const float shift = (float(m_uSpringLength) - 1.0f) * 0.125f;
    frame.setOrigin(frame.getOrigin() + frame.getBasis().getColumn(2) * shift);
    return frame;
}

std::shared_ptr<JointPhysicsProxy> SpringJoint::createConstraint()
{
    // Local copies, so the lambda captures plain values and not the joint itself.
    const float upper = float(m_uSpringLength) * kCell;
    const float stiffness = m_stiffness;
    const float rest = getRestLength();
    std::shared_ptr<JointPhysicsProxy> proxy = buildConstraint(
        getLocalFrameA(), getLocalFrameB(),
        [=](btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB) {
            auto* spring = new btGeneric6DofSpring2Constraint(a, b, frameInA, frameInB, RO_XYZ);
            spring->setAngularLowerLimit(btVector3(0, 0, 0));
            spring->setAngularUpperLimit(btVector3(0, 0, 0));
            // Equal limits lock x and y, while z may run from one cell to the full length.
            spring->setLinearLowerLimit(btVector3(-0.0f, -0.0f, kCell));
            spring->setLinearUpperLimit(btVector3(0, 0, upper));
            spring->enableSpring(2, true);
            spring->setStiffness(2, stiffness, false);
            spring->setDamping(2, kDamping, true);
            // The rest point lies one cell past the upper limit. At length 3 it is 1.0 against a
            // limit of 0.75, so the spring still pushes when fully extended.
            spring->setEquilibriumPoint(2, rest);
            for (int axis = 0; axis < 3; ++axis) {
                spring->setParam(BT_CONSTRAINT_CFM, axis == 2 ? 0.25f : 0.0f, axis);
                spring->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
                spring->setParam(BT_CONSTRAINT_ERP, 0.2f, axis);
                spring->setParam(BT_CONSTRAINT_STOP_ERP, 0.5f, axis);
            }
            return spring;
        });
    // A build that gave no proxy leaves the flag up, so the request for a new constraint is not
    // lost.
    if (proxy) m_rebuildConstraint = false;
    return proxy;
}

void SpringJoint::updateEffects(float dt)
{
    if (!isComplete()) {
        m_compression = 0.0f;
        if (m_audioEvent && m_audioEvent->isPlaying()) m_audioEvent->requestStop(false);
        return;
    }
    VORLIX_ASSERT(m_uWorldId != kNoWorld);
    if (!getPhysicsProxy() || !getBodyProxyA() || !getBodyProxyB()) return;
    // Kept before the overwrite, because the sound follows the rate of change: from 0.50 to 0.55
    // in 0.025 s gives 0.05 / 0.025 * 10 = 20.
    const float previous = m_compression;
    m_compression = compressionAt(getCurrentLength(true), m_uSpringLength);
    if (!m_audioEvent) return;
    if (!m_audioEvent->isPlaying()) m_audioEvent->start();
    // A frame without time (a paused or repeated frame) has no rate of change to hear.
    m_audioEvent->setParameter("velocity", dt > 0.0f ? (m_compression - previous) / dt * 10.0f : 0.0f);
    placeSound(*m_audioEvent);
}
