/*
 * Builds a Bullet slider for the piston, steers its motor before each physics step and derives the
 * visible extension and the sound from the measured distance. Commands written to the drive state
 * take effect once synchronize has copied them, and the measured length travels back through
 * handOverTick and the next synchronize. Lengths in the drive state are in cells of 0.25 world
 * units, while distances and slider limits are in world units, so the code converts wherever the
 * two meet.
 */
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

namespace {

constexpr float kCell = 0.25f;
constexpr float kErrorClamp = 0.666666f;
// The inverse of kErrorClamp, so that a clamped error times this gain is 1 and the motor runs at
// exactly the commanded speed.
constexpr float kDriveGain = 1.5000015f;

// Slider frames carry the slide direction in their X column: X = z axis, Y = x × z, Z = x.
btTransform sliderFrame(const btVector3& origin, const Vec3i& zAxis, const Vec3i& xAxis)
{
    const btVector3 x(btScalar(zAxis.x), btScalar(zAxis.y), btScalar(zAxis.z));
    const btVector3 z(btScalar(xAxis.x), btScalar(xAxis.y), btScalar(xAxis.z));
    const btVector3 y = z.cross(x);
    // btMatrix3x3 takes its values row by row, so each triple gathers one component of all three
    // axes and the axes end up as columns.
    return btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), origin);
}

}  // namespace

PistonJoint::PistonJoint(std::int32_t id, const Uuid& shapeUuid, std::uint32_t color)
    : Joint(id, shapeUuid, color)
{
    if (pistonJointCreateAudioEventHook) m_audioEvent = pistonJointCreateAudioEventHook("Piston");
}

PistonJoint::~PistonJoint()
{
    if (m_audioEvent) m_audioEvent->release(false);
}

float PistonJoint::driveVelocity(float errorCells, float speedCells)
{
    if (std::fabs(errorCells) <= 0.01f) return 0.0f;
    // At 2 cells per second an error of 3 cells gives 2 * 0.25 * 1 = 0.5 units per second; an
    // error of a third of a cell gives about 0.25, and a negative error reverses the sign.
    return speedCells * kCell * std::clamp(errorCells, -kErrorClamp, kErrorClamp) * kDriveGain;
}

float PistonJoint::extensionAt(float distance, std::uint32_t length)
{
    // The retracted piston already spans one cell, which is not travel. With length 5 the travel
    // is 1.0, so a distance of 0.75 gives an extension of 0.5.
    const float travel = float(length) * kCell - kCell;
    if (travel <= 0.0f) return 0.0f;
    return std::clamp((distance - kCell) / travel, 0.0f, 1.0f);
}

void PistonJoint::setPistonLength(std::uint32_t length)
{
    // The slider's limits are fixed when it is built, so a new length needs a new constraint; the
    // same length again must not cause one.
    if (length != m_length) m_rebuildConstraint = true;
    m_length = length;
}

void PistonJoint::setController(const std::shared_ptr<ControllerBase>& controller)
{
    Joint::setController(controller);
    // Runs on detaching as well as attaching, so a force set for the previous controller does not
    // carry over. Target length and speed stay.
    m_driveState.maxForce = 100000.0f;
}

std::shared_ptr<JointPhysicsProxy> PistonJoint::createConstraint()
{
    // Shorter than two cells the limits would cross (lower above upper), which leaves the
    // slider free: such a piston waits for its length instead.
    if (m_length < kMinimumLength) return nullptr;
    // Frame A sits half the full length ahead of A's cell, which makes the limits relative to that
    // midpoint. With length 8, h is 1.0 and the limits are -0.75 and 1.0, so B moves between 0.25
    // and 2.0 from A's cell centre.
    const float h = float(m_length) * 0.5f * kCell;
    const btVector3 axisA(btScalar(m_zAxisA.x), btScalar(m_zAxisA.y), btScalar(m_zAxisA.z));
    const btTransform frameA = sliderFrame(cellCentre(m_positionA) + axisA * h, m_zAxisA, m_xAxisA);
    const btTransform frameB = sliderFrame(cellCentre(m_positionB), m_zAxisB, m_xAxisB);
    std::shared_ptr<JointPhysicsProxy> proxy = buildConstraint(
        frameA, frameB, [h](btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB) {
            auto* slider = new btSliderConstraint(a, b, frameInA, frameInB, true);
            // Equal angular limits lock the rotation about the slide axis.
            slider->setUpperAngLimit(0.0f);
            slider->setLowerAngLimit(0.0f);
            slider->setUpperLinLimit(h);
            slider->setLowerLinLimit(kCell - h);
            slider->setPoweredLinMotor(true);
            slider->setParam(BT_CONSTRAINT_CFM, 0.0f, 0);
            slider->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, 0);
            slider->setParam(BT_CONSTRAINT_ERP, 0.2f, 0);
            slider->setParam(BT_CONSTRAINT_STOP_ERP, 0.5f, 0);
            return slider;
        });
    // Without a proxy the request stays up, so a length change is not lost while a body is
    // missing.
    if (proxy) m_rebuildConstraint = false;
    return proxy;
}

void PistonJoint::beforePhysicsStep()
{
    if (!isComplete()) return;
    std::shared_ptr<JointPhysicsProxy> proxy = getPhysicsProxy();
    if (!proxy || !proxy->m_constraint || proxy->m_constraint->getConstraintType() != SLIDER_CONSTRAINT_TYPE) return;
    auto* slider = static_cast<btSliderConstraint*>(proxy->m_constraint);
    const float current = getCurrentLength(false) * 4.0f;
    const float error = m_syncedDriveState.targetLength - current;
    slider->setTargetLinMotorVelocity(driveVelocity(error, m_syncedDriveState.speed));
    slider->setMaxLinMotorForce(m_syncedDriveState.maxForce);
    // A sleeping body would ignore the motor. The bound matches the dead zone in driveVelocity, so
    // a piston that has arrived no longer keeps its body awake.
    if (std::fabs(error) > 0.01f) {
        slider->getRigidBodyB().activate();
        noteBodyWritten(&slider->getRigidBodyB());
    }
    m_tickMeasuredLength = current;
}

void PistonJoint::updateEffects(float dt)
{
    if (!isComplete()) {
        m_extension = 0.0f;
        if (m_audioEvent && m_audioEvent->isPlaying()) m_audioEvent->requestStop(false);
        return;
    }
    VORLIX_ASSERT(m_uWorldId != kNoWorld);
    // The extension keeps its last value while the constraint or a body proxy is missing.
    if (!getPhysicsProxy() || !getBodyProxyA() || !getBodyProxyB()) return;
    const float distance = getCurrentLength(true);
    const float previous = m_extension;
    m_extension = extensionAt(distance, m_length);
    // A frame without time has no rate: it counts as standing still.
    const float rate = dt > 0.0f ? (m_extension - previous) / dt : 0.0f;
    if (m_audioEvent) updateSound(distance, previous, rate);
}

void PistonJoint::updateSound(float distance, float previous, float rate)
{
    const bool playing = m_audioEvent->isPlaying();
    // The lower threshold while playing keeps a slowing piston audible until it really stops.
    const float threshold = playing ? 0.0003f : 0.0006f;
    // Both tests must hold: a blocked piston is far from its target but does not move, and one
    // that has arrived may still jitter. The second compares the change per call, not per second.
    const bool moving = std::fabs(distance * 4.0f - m_syncedDriveState.targetLength) > 0.05f &&
                        std::fabs(previous - m_extension) > threshold;
    if (!playing && moving)
        m_audioEvent->start();
    else if (playing && !moving)
        m_audioEvent->stop(true);
    if (moving) {
        m_audioEvent->setParameter("direction", rate > 0.0f ? 1.0f : 0.0f);
        // The rate is in full strokes per second, so the parameter reaches 1 at five strokes per
        // second.
        m_audioEvent->setParameter("velocity", std::clamp(std::fabs(rate) * 0.2f, 0.0f, 1.0f));
        m_audioEvent->setParameter("height", m_extension);
    }
    // Also runs after a stop, so that a sound fading out stays with the piston.
    placeSound(*m_audioEvent);
}
