/*
 * Carries the driver's keys from the local player to the bearings. Key actions set local bits,
 * which are sent to the server when they differ from the last sent ones; the server accepts them
 * from the seated user and writes them into update and tick states. Each game tick turns the
 * current bits into steer and drive inputs, on clients by way of the recorded history. The physics
 * tick then moves the wheel angle and the bearings toward that input, and update moves the pose.
 */
#include "VorlixCommon/Interactables/SteeringController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

namespace {

// Lies outside the four input bits, so keys and the request mark share one byte.
constexpr std::uint8_t kRequestFlag = 0x80;

// A result of 0 means the action is no steering key, and the callers then pass it on to the seat.
std::uint8_t bitOfAction(std::int32_t action)
{
    switch (action) {
    case SeatAction_Left: return SteeringInput_Left;
    case SeatAction_Right: return SteeringInput_Right;
    case SeatAction_Forward: return SteeringInput_Forward;
    case SeatAction_Backward: return SteeringInput_Backward;
    default: return 0;
    }
}

// Never passes the target; the step must not be negative. From 0.45 toward 0.471 with a step of
// 0.05 the result is 0.471.
template <typename T>
T moveTowards(T value, T target, T step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

SteeringController::SteeringController(std::uint32_t id) : SeatController(id)
{
    m_controllerType = ControllerType_Steering;
}

std::int32_t SteeringController::getTickStatePriorityBonus(std::uint64_t userId) const
{
    // A fresh input change outranks everything else until postSynchronize clears the mark.
    // Otherwise an occupied seat ranks higher for its own occupant than for other users.
    if (m_inputChanged) return 10000;
    if (!m_seatedCharacter) return 0;
    return m_seatedCharacter->getOwnerId() == userId ? 50 : 25;
}

bool SteeringController::loadDefinition(const Json::Value& typeData)
{
    if (!SeatController::loadDefinition(typeData)) return false;
    const Json::Value& angle = typeData.isObject() ? typeData["steerAngle"] : Json::Value::nullSingleton();
    const float degrees = angle.isNumeric() ? angle.asFloat() : 45.0f;
    m_steerAngle = degrees * std::numbers::pi_v<float> / 180.0f;
    return true;
}

bool SteeringController::onAction(std::int32_t action)
{
    if (const std::uint8_t bit = bitOfAction(action)) {
        m_localInputBits |= bit;
        return true;
    }
    return SeatController::onAction(action);
}

bool SteeringController::onActionRelease(std::int32_t action)
{
    if (const std::uint8_t bit = bitOfAction(action)) {
        m_localInputBits &= static_cast<std::uint8_t>(~bit);
        return true;
    }
    return SeatController::onActionRelease(action);
}

std::int32_t SteeringController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    if (!hasConnectionOutput(connectionType)) return SeatController::getFreeChildSlots(connectionType, alert);
    // Bearings are counted from the joint list, other outputs through the shared helper. With 250
    // bearings 5 slots are free, and the result does not go below 0.
    if (connectionType & ConnectionType_Bearing) {
        const auto free = 255 - static_cast<std::int32_t>(m_jointList.size());
        if (free <= 0 && alert) showAlert("#{ALERT_MAX_BEARINGS_SEAT}");
        return std::max(free, 0);
    }
    return freeChildSlots(connectionType, alert, 255, "#{ALERT_MAX_CONNECTIONS_SEAT}");
}

bool SteeringController::connectJoint(JointPtr joint)
{
    // The key is taken first because the move leaves the parameter empty. The entry is created
    // only once the base class has accepted the joint.
    const NetObj* key = joint.get();
    if (!ControllerBase::connectJoint(std::move(joint))) return false;
    m_joints[key] = SteeringJoint{};
    return true;
}

bool SteeringController::disconnectJoint(JointPtr joint)
{
    const NetObj* key = joint.get();
    if (!ControllerBase::disconnectJoint(std::move(joint))) return false;
    m_joints.erase(key);
    return true;
}

void SteeringController::disconnectAllJoints()
{
    m_joints.clear();
    ControllerBase::disconnectAllJoints();
}

bool SteeringController::toggleJointReversed(const JointPtr& joint)
{
    // Only the server flips the direction; markChanged then flags the new state.
    if (!SharedCore::isServer()) return false;
    auto it = m_joints.find(joint.get());
    if (it == m_joints.end()) return false;
    it->second.reversed = !it->second.reversed;
    markChanged();
    return true;
}

bool SteeringController::isJointReversed(const JointPtr& joint) const
{
    auto it = m_joints.find(joint.get());
    return it != m_joints.end() && it->second.reversed;
}

double SteeringController::getJointAngle(const JointPtr& joint) const
{
    auto it = m_joints.find(joint.get());
    return it == m_joints.end() ? 0.0 : it->second.angle;
}

void SteeringController::writeJointLinkData(const JointPtr& joint, BitStream& stream) const
{
    auto it = m_joints.find(joint.get());
    const SteeringJoint entry = it == m_joints.end() ? SteeringJoint{} : it->second;
    stream.write(entry.reversed);
    stream.write(entry.angle);
}

// Both values are read before the joint is checked, so an entry for an unknown joint is still
// consumed and the stream stays aligned for what follows.
void SteeringController::readJointLinkData(const JointPtr& joint, BitStream& stream)
{
    SteeringJoint entry;
    if (!stream.read(entry.reversed) || !stream.read(entry.angle)) return;
    // A not-a-number angle would survive each later moveTowards and reach the motor, so it is
    // replaced here.
    if (!std::isfinite(entry.angle)) entry.angle = 0.0;
    if (!joint) return;
    auto it = m_joints.find(joint.get());
    if (it != m_joints.end()) it->second = entry;
}

bool SteeringController::getBoneOffset(const std::string& boneName, Vec3f& offset, bool& freeRotation) const
{
    if (!SeatController::getBoneOffset(boneName, offset, freeRotation)) return false;
    if (!m_bones.at(boneName).steers) return true;
    // Turn the bone about the wheel's axis line by the wheel angle.
    const btVector3 pivot(m_pivot.x, m_pivot.y, m_pivot.z);
    // The rotation formula below holds for a unit axis. At a wheel angle of 0 the cosine is 1 and
    // the sine 0, so the offset comes out unchanged.
    const btVector3 axis(m_axis.x, m_axis.y, m_axis.z);
    const btVector3 d = btVector3(offset.x, offset.y, offset.z) - pivot;
    const float c = std::cos(-m_wheelAngle);
    const float s = std::sin(-m_wheelAngle);
    const btVector3 turned = pivot + c * d + s * axis.cross(d) + (1.0f - c) * axis.dot(d) * axis;
    offset = Vec3f{turned.x(), turned.y(), turned.z()};
    return true;
}

void SteeringController::onGameTick(std::uint32_t)
{
    // Clients take the bits recorded for the playback tick. While the history is empty the bits
    // from the last update state stay in use.
    if (!SharedCore::isServer() && !m_inputHistory.empty())
        m_inputHistory.lookup(controllerLinks().getPlaybackTick(), m_inputBits);
    // Opposite keys held together cancel to 0.
    m_steerInput = ((m_inputBits & SteeringInput_Right) ? 1.0f : 0.0f) - ((m_inputBits & SteeringInput_Left) ? 1.0f : 0.0f);
    m_driveInput =
        ((m_inputBits & SteeringInput_Forward) ? 1.0f : 0.0f) - ((m_inputBits & SteeringInput_Backward) ? 1.0f : 0.0f);
}

void SteeringController::onPhysicsTick()
{
    // The wheel covers about 0.106 of its full angle per tick, so it goes from the centre to full
    // lock in 10 ticks.
    m_wheelAngle = moveTowards(m_wheelAngle, m_steerAngle * m_steerInput, m_steerAngle * kWheelRate * kTickSeconds);
    const double target = m_steerInput * kBearingLock;
    for (const JointPtr& joint : m_jointList) {
        auto it = m_joints.find(joint.get());
        if (it == m_joints.end()) continue;
        SteeringJoint& entry = it->second;
        // Steering right drives a normal bearing toward -0.471 rad and a reversed one toward
        // +0.471. At 0.05 per tick it takes 10 ticks from the centre, the last one shortened. The
        // angle is tracked even for joints that are not rotational.
        entry.angle = moveTowards(entry.angle, entry.reversed ? target : -target, kBearingStep);
        auto* bearing = dynamic_cast<RotationalJoint*>(joint.get());
        if (!bearing) continue;
        // The command must act in this very step: measured against the angle of this step, a
        // command applied one step late overshoots by as much as it corrects and never settles.
        RotationalJoint::MotorState motor;
        // A gap of 0.05 rad gives 2 rad/s, which closes it in one tick of 0.025 s.
        motor.velocity = (entry.angle - bearing->getAngle()) * 40.0;
        motor.maxImpulse = kBearingImpulse;
        bearing->setMotorStateNow(motor);
    }
}

void SteeringController::update(float dt)
{
    // The pose weight runs from 0 to 1 with the centre at 0.5, so it is mapped to -1..1 for the
    // step and back. From the centre with full right input and a dt of 0.1, w becomes 0.424 and
    // the weight 0.712.
    const float w = moveTowards(2.0f * m_poseWeight - 1.0f, m_steerInput, kWheelRate * dt);
    m_poseWeight = (w + 1.0f) / 2.0f;
}

void SteeringController::postSynchronize(std::uint32_t tickCount)
{
    // A call with a tick count of 0 keeps the mark, so the raised priority lasts until a tick has
    // really passed.
    if (SharedCore::isServer() && tickCount != 0) m_inputChanged = 0;
}

void SteeringController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    SeatController::writeUpdateState(stream, toDatabase, initial);
    // Held keys are not stored in the database; zero is written so that the layout stays the same
    // for both uses.
    stream.write(toDatabase ? std::uint8_t(0) : m_inputBits);
}

void SteeringController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    SeatController::readUpdateState(stream, fromDatabase);
    std::uint8_t bits = 0;
    if (stream.read(bits)) m_inputBits = bits & 0x0F;
}

void SteeringController::writeTickState(BitStream& stream) const
{
    stream.write(m_inputBits);
}

void SteeringController::readTickState(std::int32_t tick, BitStream& stream)
{
    std::uint8_t bits = 0;
    (void)stream.read(bits);
    // The mask keeps only the four steering bits.
    m_inputHistory.append(static_cast<std::uint32_t>(tick), bits & 0x0F);
}

bool SteeringController::isClientStateDirty() const
{
    return m_localInputBits != m_sentInputBits || SeatController::isClientStateDirty();
}

void SteeringController::clearClientStateDirty()
{
    m_sentInputBits = m_localInputBits;
    SeatController::clearClientStateDirty();
}

void SteeringController::writeClientState(BitStream& stream) const
{
    // The base class's dirty flag decides whether a character id follows the byte, so this must
    // run before clearClientStateDirty.
    const bool request = SeatController::isClientStateDirty();
    stream.write(static_cast<std::uint8_t>(m_localInputBits | (request ? kRequestFlag : 0)));
    if (request) stream.write(m_requestCharacterId);
}

void SteeringController::readClientStateFrom(std::uint64_t senderUserId, BitStream& stream)
{
    std::uint8_t byte = 0;
    if (!stream.read(byte)) return;
    if (byte & kRequestFlag) {
        std::int32_t id = -1;
        // The request is handled before the driver check below, so that check sees whoever sits
        // here afterwards.
        if (stream.read(id)) applyRequest(senderUserId, id);
    }
    // Only the seated driver steers; anyone else's keys, and keys on an empty seat, count as none.
    const bool driver = m_seatedCharacter && m_seatedCharacter->getOwnerId() == senderUserId;
    // Keys from another user leave an occupied seat's current bits as they are, so they cannot
    // release what the driver holds. An empty seat gets 0 whoever sends.
    const std::uint8_t bits = driver ? static_cast<std::uint8_t>(byte & 0x0F) : m_inputBits;
    const std::uint8_t applied = m_seatedCharacter ? bits : 0;
    if (applied != m_inputBits) m_inputChanged = 1;
    m_inputBits = applied;
}
