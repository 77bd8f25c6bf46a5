// What a sequence does every tick: read its parent, move the play head, steer each bearing's
// motor toward the target frame's angle, drive each piston to its setting and play the bearing
// sounds.
#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

namespace {
constexpr float kFullTurn = 6.2831855f;
constexpr float kHalfTurn = 3.1415927f;
constexpr double kDegreesToRadians = 0.017453292519943295;
// This is the reciprocal of 0.025f worked out in double, so it lies just under 40. It turns an
// angle gap into the velocity that closes the gap within one tick.
constexpr double kTicksPerSecond = 39.99999940395356;
constexpr float kSoundThreshold = 0.01f;
constexpr float kSoundLoadScale = 0.00025f;
}  // namespace

// Gives null when the joint is gone or is not a rotational one, so callers must test the result.
// The shared pointer locked here ends on return, so the raw pointer owns nothing and is meant for
// use at once, not for keeping.
RotationalJoint* SequenceController::bearingOf(const SequenceJointColumn& column) const
{
    const auto joint = column.joint.lock();
    return joint ? dynamic_cast<RotationalJoint*>(joint.get()) : nullptr;
}

bool SequenceController::isOnLift() const
{
    const std::shared_ptr<RigidBody> body = m_hostChildShape ? getHostBody() : nullptr;
    return body && body->isOnLift();
}

// Only the first parent counts; with none, this method leaves m_parentActive and m_power as they
// were. updateTiming must run before the joint and piston steps, because both read the target
// frame it sets.
void SequenceController::evaluate()
{
    if (!m_parentList.empty()) {
        const ControllerPtr& parent = m_parentList.front();
        m_parentActive = parent->isActive();
        m_power = parent->getPower();
        // A plain logic input that is off plays the timeline back.
        if (!m_parentActive && parent->getConnectionOutput() == ConnectionType_Logic) m_power = -1.0f;
    }
    updateTiming();
    updateBearingSounds();
    updateJointTargets();
    drivePistons();
}

// Advances m_time, then derives the frame being approached (m_targetFrame) and the one being left
// (m_sourceFrame). With 5 frames of 0.5 s the total is 2.0 s; at 0.6 s the position is 1.2 frames,
// so forward play gives target 2 and source 1, and backward play gives target 1 and source 2.
void SequenceController::updateTiming()
{
    const bool onLift = isOnLift();
    // This is the offset from the target frame back to the source frame, hence -1 while playing
    // forward.
    const std::int32_t direction = (m_power > 0.0f && !onLift) ? -1 : 1;
    const std::int32_t maxIndex = m_frameCount - 1;
    const float totalTime = static_cast<float>(maxIndex) * m_timePerFrame;
    // Mode 0 moves whatever the parent's state is, which lets an inactive logic input run it back
    // to the start. The other modes stand still while the parent is inactive.
    const float step = (m_parentActive || m_playMode == 0) ? kTickSeconds : 0.0f;
    if (onLift)
        m_time = 0.0;
    else if (m_power != 0.0f)
        m_time += m_power > 0.0f ? step : -step;
    m_loopCount = 0;

    if (m_playMode == 0 || m_playMode == 2) {
        if (m_playMode == 0) {
            m_time = std::clamp(m_time, 0.0, static_cast<double>(totalTime));
            const double x = m_time / m_timePerFrame;
            m_targetFrame = static_cast<std::int32_t>(m_power > 0.0f ? std::ceil(x) : std::floor(x));
            m_targetFrame = std::min(m_targetFrame, maxIndex);
        } else if (totalTime > 0.0f) {
            // Here m_time is not clamped, and floor keeps the rest within one pass even for
            // negative times. With a total of 2.0 s, 4.6 s gives loop 2 and a rest of 0.6 s, while
            // -0.5 s gives loop -1 and a rest of 1.5 s.
            m_loopCount = static_cast<std::int32_t>(std::floor(m_time / totalTime));
            const double x = (m_time - static_cast<double>(m_loopCount) * totalTime) / m_timePerFrame;
            m_targetFrame = static_cast<std::int32_t>(m_power > 0.0f ? std::ceil(x) : std::floor(x));
        } else {
            // A sequence with a single frame has a total time of zero, which must not reach the
            // divisions above.
            m_targetFrame = 0;
        }
        VORLIX_ASSERT(m_targetFrame >= 0 && m_targetFrame <= maxIndex);
        m_sourceFrame = m_targetFrame + direction;
        // A source of -1 means there is no frame to come from: the play head is at the first frame
        // going forward or at the last going backward.
        if (m_sourceFrame > maxIndex || (m_targetFrame == 0 && direction == -1)) m_sourceFrame = -1;
    } else if (m_playMode == 1 || m_playMode == 3) {
        m_time = std::clamp(m_time, 0.0, 2.0 * static_cast<double>(totalTime));
    }
}

void SequenceController::updateBearingSounds()
{
    for (auto& [key, column] : m_jointColumns) {
        RotationalJoint* bearing = bearingOf(column);
        if (!bearing || !column.sound) continue;
        const RotationalJoint::HingeState& hinge = bearing->getPublishedHingeState();
        // Converts radians per second to turns per second, the unit of the threshold and of the
        // "velocity" parameter.
        const float turns = std::fabs(hinge.angularVelocity) / kFullTurn;
        // An impulse of 0 gives a load of 0.5, 2000 gives 0.25 and 4000 gives 0; a negative
        // impulse raises the load above 0.5.
        const float load = 0.5f - hinge.appliedImpulse * 0.5f * kSoundLoadScale;
        Vec3f position;
        if (const std::shared_ptr<RigidBody> bodyA = bearing->getBodyA()) {
            if (const auto proxy = getBodyProxy(*bodyA)) {
                // The last tick's frame: the world's task may be stepping the body now.
                const btVector3 origin = (proxy->getTickWorldTransform() * bearing->getLocalFrameA()).getOrigin();
                position = Vec3f{origin.x(), origin.y(), origin.z()};
            }
        }
        column.sound->set3DAttributes(position, Vec3f{}, Vec3f{0.0f, 1.0f, 0.0f}, Vec3f{0.0f, 0.0f, 1.0f});
        if (turns > kSoundThreshold) {
            column.sound->setParameter("velocity", turns);
            column.sound->setParameter("load", load);
            if (!column.sound->isPlaying()) column.sound->start();
        } else {
            column.sound->requestStop(false);
        }
    }
}

// Writes only the pending values. onPhysicsTick reads target and speed, which stay unchanged until
// postSynchronize copies the pending pair over.
void SequenceController::updateJointTargets()
{
    for (auto& [key, column] : m_jointColumns) {
        if (!bearingOf(column)) continue;
        // Each finished loop adds the net turn from start to end, so a looping bearing keeps
        // turning instead of snapping back. With start 0, end 90, loop 2 and a frame angle of 45
        // the sum is 225 degrees, a target of about -3.927 rad, or +3.927 when reversed.
        std::int32_t angle = (column.endAngle - column.startAngle) * m_loopCount;
        if (m_targetFrame > static_cast<std::int32_t>(kSequenceFrameCount) - 1)
            angle += column.endAngle;
        else if (m_targetFrame >= 0)
            angle += column.m_sequenceFrameList[static_cast<std::size_t>(m_targetFrame)].targetAngle;
        // The stretch between two frames takes its speed from the higher frame in both directions:
        // 1 to 2 uses the target, 2 to 1 uses the source. Without such a frame the speed is one
        // full turn per frame time.
        const std::int32_t speedFrame = m_power > 0.0f ? m_targetFrame : m_sourceFrame;
        const double speed = speedFrame >= 0 && speedFrame < static_cast<std::int32_t>(kSequenceFrameCount)
                                 ? column.m_sequenceFrameList[static_cast<std::size_t>(speedFrame)].speed
                                 : kFullTurn / m_timePerFrame;
        // Positive frame angles turn the hinge the negative way.
        column.pendingTarget = -static_cast<double>(angle) * kDegreesToRadians * (column.reverse ? -1.0 : 1.0);
        column.pendingSpeed = speed;
    }
}

void SequenceController::drivePistons()
{
    for (const ControllerPtr& child : m_controllerList) {
        if (child->getControllerType() != ControllerType_Piston) continue;
        // The static_cast relies on the type check just above. Settings count from 0 and lengths
        // from 1, so setting 0 asks for length 1.
        auto* piston = static_cast<PistonController*>(child.get());
        const auto length = static_cast<float>(static_cast<std::uint32_t>(getOutputFor(child) + 1));
        piston->driveJoint(length, getOutputValueFor(child), -1.0f);
    }
}

std::int32_t SequenceController::getOutputFor(const ControllerPtr& child) const
{
    auto it = m_controllerColumns.find(child.get());
    if (it == m_controllerColumns.end() || m_targetFrame < 0 ||
        m_targetFrame >= static_cast<std::int32_t>(kSequenceFrameCount))
        return 0;
    return it->second.m_sequenceFrameList[static_cast<std::size_t>(m_targetFrame)];
}

// The result is a signed rate: the change of setting, widened by 2 in its own direction, over the
// frame time. From setting 2 to 5 with 0.5 s frames, x is 3 and the result is 5 / 3 * 6 = 10; from
// 5 to 2 it is -10.
float SequenceController::getOutputValueFor(const ControllerPtr& child) const
{
    auto it = m_controllerColumns.find(child.get());
    if (it == m_controllerColumns.end()) return 0.0f;
    const auto& frames = it->second.m_sequenceFrameList;
    const auto frameValue = [&](std::int32_t frame) {
        return frame >= 0 && frame < static_cast<std::int32_t>(kSequenceFrameCount) ? frames[static_cast<std::size_t>(frame)]
                                                                                   : 0;
    };
    float x = static_cast<float>(frameValue(m_targetFrame) - (m_sourceFrame > -1 ? frameValue(m_sourceFrame) : 0));
    // An unchanged setting would divide by zero below, so it counts as a step of 1.
    if (x == 0.0f) x = 1.0f;
    return ((x > 0.0f ? 2.0f : -2.0f) + x) / x * (x / m_timePerFrame);
}

// This is the hand-over point between updateJointTargets and onPhysicsTick.
void SequenceController::postSynchronize(std::uint32_t)
{
    for (auto& [key, column] : m_jointColumns) {
        column.target = column.pendingTarget;
        column.speed = column.pendingSpeed;
    }
}

// Follows each bearing's angle over several turns, moves a set point toward the target at limited
// speed and commands the motor to reach that set point. On the lift this state is zeroed and no
// command is given, so motion later starts from a set point of 0.
void SequenceController::onPhysicsTick()
{
    if (isOnLift()) {
        for (auto& [key, column] : m_jointColumns) {
            column.revolutions = 0;
            column.accumulatedAngle = 0.0;
            column.setPoint = 0.0;
        }
        return;
    }
    for (auto& [key, column] : m_jointColumns) {
        RotationalJoint* bearing = bearingOf(column);
        if (!bearing) continue;
        const float a = bearing->getAngle();
        const float candidate = static_cast<float>(column.revolutions) * kFullTurn + a;
        // The joint's angle wraps, so a jump of more than half a turn is taken as a crossing. From
        // 3.1 to -3.1 the difference is -6.2, the turn count goes up and the accumulated angle
        // becomes about 3.183. This holds only while a bearing turns less than half a turn per
        // tick.
        if (candidate - column.accumulatedAngle < -kHalfTurn)
            ++column.revolutions;
        else if (candidate - column.accumulatedAngle > kHalfTurn)
            --column.revolutions;
        column.accumulatedAngle = static_cast<float>(static_cast<float>(column.revolutions) * kFullTurn + a);
        const double step = column.speed * kTickSeconds;
        // min and max stop the set point exactly on the target, so it does not swing around it.
        if (column.target > column.setPoint)
            column.setPoint = std::min(column.setPoint + step, column.target);
        else if (column.setPoint > column.target)
            column.setPoint = std::max(column.setPoint - step, column.target);
        RotationalJoint::MotorState motor;
        // A gap of 0.05 rad gives about 2 rad/s, just enough to close it in one tick.
        motor.velocity = static_cast<float>((column.setPoint - column.accumulatedAngle) * kTicksPerSecond);
        motor.maxImpulse = kMaxBearingImpulse;
        motor.hasTargetAngle = false;
        bearing->setMotorStateNow(motor);
    }
}
