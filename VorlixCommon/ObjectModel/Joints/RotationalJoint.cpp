/*
 * Builds a free-turning Bullet hinge for the bearing and, while a controller drives it, runs the
 * hinge motor and reads back angle, speed and impulse around each physics step. The step works on
 * m_appliedMotorState and m_hingeState; synchronize exchanges these with the session's command and
 * the published reading. A motor command set during the ticks has to pass through handOverTick
 * before synchronize can apply it.
 */
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

// The text is given separately from the condition, so a report can show other wording than the
// expression tested.
#define BEARING_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

namespace {

constexpr double kPi = 3.14159265358979323846;
// Turns angles per tick into speeds and back, so it has to match the fixed physics step.
constexpr double kTicksPerSecond = 40.0;

btHingeConstraint* hingeOf(const std::shared_ptr<JointPhysicsProxy>& proxy)
{
    if (!proxy || !proxy->m_constraint) return nullptr;
    const bool hinge = proxy->m_constraint->getConstraintType() == HINGE_CONSTRAINT_TYPE;
    BEARING_ASSERT_TEXT(hinge, "p->m_constraint->getConstraintType() == HINGE_CONSTRAINT_TYPE");
    return hinge ? static_cast<btHingeConstraint*>(proxy->m_constraint) : nullptr;
}

}  // namespace

RotationalJoint::~RotationalJoint()
{
    // The driving controller has to be detached before the bearing goes.
    BEARING_ASSERT_TEXT(m_jointController == nullptr, "m_jointController == nullptr");
}

double RotationalJoint::targetAngleVelocity(double current, double target, double velocity)
{
    // Brings the target within half a turn of the current angle, so the bearing takes the short
    // way. From 3.0 to -3.0 the target becomes 3.283, a turn of 0.283 forwards instead of 6 back.
    target = std::fmod(target, 2.0 * kPi);
    while (target > current && target - current > kPi) target -= 2.0 * kPi;
    while (target < current && current - target > kPi) target += 2.0 * kPi;
    // The most one tick may turn. At speed 2 that is 0.05, so an error of 0.283 gives full speed,
    // while 0.01 gives 0.4 and lands on the target in one tick.
    const double limit = std::fabs(velocity) / kTicksPerSecond;
    return std::clamp(target - current, -limit, limit) * kTicksPerSecond;
}

double RotationalJoint::unwrapAngle(double previous, double angle)
{
    // The hinge angle jumps between pi and -pi. From 3.1 to -3.1 the result is 3.183, a small step
    // forwards rather than nearly a full turn back. This holds while a tick turns less than a
    // quarter turn.
    if (previous >= kPi / 2 && angle < 0) return angle + 2.0 * kPi;
    if (previous <= -kPi / 2 && angle > 0) return angle - 2.0 * kPi;
    return angle;
}

std::shared_ptr<JointPhysicsProxy> RotationalJoint::createConstraint()
{
    return buildConstraint(getLocalFrameA(), getLocalFrameB(),
                           [](btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB) {
                               auto* hinge = new btHingeConstraint(a, b, frameInA, frameInB, true);
                               for (int axis = 0; axis < 6; ++axis) {
                                   hinge->setParam(BT_CONSTRAINT_CFM, 0.0f, axis);
                                   hinge->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
                                   hinge->setParam(BT_CONSTRAINT_STOP_ERP, 0.5f, axis);
                               }
                               // Bullet records the applied impulse only with feedback on, and
                               // afterPhysicsStep reads it.
                               hinge->enableFeedback(true);
                               return hinge;
                           });
}

void RotationalJoint::beforePhysicsStep()
{
    BEARING_ASSERT_TEXT(m_uWorldId != kNoWorld, "m_uWorldId != 0xffffui16");
    btHingeConstraint* hinge = hingeOf(getPhysicsProxy());
    if (!hinge) return;
    // Without a controller the bearing turns freely and no reading is requested, so the hinge
    // state keeps its last values.
    if (!m_motorEnabled) {
        hinge->enableAngularMotor(false, 0.0f, 0.0f);
        return;
    }
    m_angleReadPending = true;
    if (!isComplete()) {
        BEARING_ASSERT_TEXT(false, "isComplete() && \"Trying to set motor state for incomplete joint.\"");
        return;
    }
    const MotorState& motor = m_appliedMotorState;
    const double velocity = motor.hasTargetAngle
                                ? targetAngleVelocity(hinge->getHingeAngle(), motor.targetAngle, motor.velocity)
                                : motor.velocity;
    hinge->enableAngularMotor(m_motorEnabled, btScalar(velocity), motor.maxImpulse);
    // Wakes both bodies only when the motor can really turn them, so that a bearing held still
    // lets them sleep.
    if (std::fabs(velocity) > 0.01 && motor.maxImpulse > 0.01f) {
        hinge->getRigidBodyA().activate();
        hinge->getRigidBodyB().activate();
        noteBodyWritten(&hinge->getRigidBodyA());
        noteBodyWritten(&hinge->getRigidBodyB());
    }
}

void RotationalJoint::afterPhysicsStep()
{
    if (!m_angleReadPending) return;
    if (btHingeConstraint* hinge = hingeOf(getPhysicsProxy())) {
        const double angle = hinge->getHingeAngle();
        const double previous = m_hingeState.angle;
        // Must come before the new angle is stored. The unwrapped angle serves this difference
        // alone; the stored one stays within a turn.
        m_hingeState.angularVelocity = float((unwrapAngle(previous, angle) - previous) * kTicksPerSecond);
        m_hingeState.appliedImpulse = hinge->getAppliedImpulse();
        m_hingeState.angle = angle;
    }
    m_angleReadPending = false;
}

void RotationalJoint::handOverTick()
{
    // Without the flag the tick copy is old, and copying it would overwrite a command the session
    // has given since.
    if (!m_tickMotorSet) return;
    m_motorState = m_tickMotorState;
    m_tickMotorSet = false;
}

void RotationalJoint::synchronize()
{
    m_publishedHingeState = m_hingeState;
    m_appliedMotorState = m_motorState;
}

void RotationalJoint::setController(const std::shared_ptr<ControllerBase>& controller)
{
    Joint::setController(controller);
    m_motorEnabled = m_jointController != nullptr;
    if (!m_motorEnabled) {
        m_motorState.velocity = 0.0;
        m_motorState.maxImpulse = 0.0f;
        m_motorState.hasTargetAngle = false;
        // Cleared at once rather than at the next synchronize, so that a controller attached
        // before then does not start with the old command.
        m_appliedMotorState = m_motorState;
    }
}

float RotationalJoint::getAngle() const
{
    BEARING_ASSERT_TEXT(m_uWorldId != kNoWorld, "m_uWorldId != 0xffffui16");
    const btHingeConstraint* hinge = hingeOf(getPhysicsProxy());
    // Reads the live hinge, unlike the published state that scripts get; 0 while there is no
    // hinge.
    return hinge ? const_cast<btHingeConstraint*>(hinge)->getHingeAngle() : 0.0f;
}
