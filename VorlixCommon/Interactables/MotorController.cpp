/*
 * Runs the part of an engine that does not depend on its kind: gears, throttle ramp, bearing links
 * and their saved and networked state. Each evaluation reads the first parent, lets the derived
 * class compute a pending velocity and impulse through setDrive, then writes the applied pair into
 * the bearings. The pending pair becomes the applied one only in postSynchronize, so a new drive
 * value reaches the motors on the following evaluation. Gears must be loaded before a gear number
 * is requested or read, since each number is clamped against the current list.
 */
#include "VorlixCommon/Interactables/MotorController.h"

#include <algorithm>
#include <numbers>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

namespace {
// A list must stay below this size, so the last index is at most 253 and fits the one-byte gear
// number.
constexpr std::size_t kMaxGears = 255;
}

MotorController::MotorController(std::uint32_t id) : ControllerBase(id)
{
    m_maxParentCount = 1;
}

MotorController::~MotorController()
{
    if (m_engineSound) m_engineSound->release(false);
    if (m_brakeSound) m_brakeSound->release(false);
}

bool MotorController::loadDefinition(const Json::Value& typeData)
{
    const Json::Value& gears = typeData.isObject() ? typeData["gears"] : Json::Value::nullSingleton();
    // Checked before the old list is cleared, so a refused definition leaves the previous gears in
    // place.
    if (gears.isArray() && gears.size() >= kMaxGears) {
        LOG_ERROR("Gear list max size: ", kMaxGears);
        return false;
    }
    m_gears.clear();
    if (gears.isArray()) {
        for (const Json::Value& entry : gears) {
            // A malformed entry still takes its slot, with zero velocity and power, so the gears
            // after it keep their numbers.
            Gear gear;
            if (entry.isObject()) {
                const Json::Value& velocity = entry["velocity"];
                const Json::Value& power = entry["power"];
                // Degrees become radians: 90 / 180 * pi is about 1.571 radians per second.
                if (velocity.isNumeric()) gear.velocity = velocity.asFloat() * (1.0f / 180.0f) * std::numbers::pi_v<float>;
                if (power.isNumeric()) gear.power = power.asFloat();
            }
            m_gears.push_back(gear);
        }
    }
    if (m_gears.empty()) LOG_ERROR("Engine ", getId(), ": the definition has no gears; the engine stays idle");
    m_gears.shrink_to_fit();
    return true;
}

// Clamps again on lookup, because the gear list may have been reloaded with fewer entries since
// m_gear was set. The pointer goes into m_gears and does not outlive a reload.
const MotorController::Gear* MotorController::selectedGear() const
{
    if (m_gears.empty()) return nullptr;
    return &m_gears[std::min<std::size_t>(m_gear, m_gears.size() - 1)];
}

std::uint8_t MotorController::clampGear(std::uint32_t gear) const
{
    if (m_gears.empty()) return 0;
    return static_cast<std::uint8_t>(std::min<std::size_t>(gear, m_gears.size() - 1));
}

void MotorController::evaluate()
{
    if (m_parentList.empty()) {
        // An engine without an input gets full throttle and full ramp at once; m_ramp itself is
        // left as it was.
        setDrive(1.0f, 1.0f, true);
    } else {
        const ControllerPtr& input = m_parentList.front();
        const float throttle = std::clamp(input->getPower(), -1.0f, 1.0f);
        const bool active = input->isActive();
        // The ramp rises under throttle in either direction and also when the input is inactive;
        // it falls only while an active input gives no throttle. At 0.025 a step, going from 0 to
        // 1 takes 40 evaluations.
        if (throttle != 0.0f || !active)
            m_ramp += kRampStep;
        else
            m_ramp -= kRampStep;
        m_ramp = std::clamp(m_ramp, 0.0f, 1.0f);
        setDrive(throttle, m_ramp, active);
    }
    if (m_engineSound && m_brakeSound) updateSound(kRampStep);
    updateJointTargets();
}

std::size_t MotorController::averageBearingMotion(float& speed, float& impulse) const
{
    float sumSpeed = 0.0f, sumImpulse = 0.0f;
    for (const JointPtr& joint : m_jointList) {
        const auto* bearing = dynamic_cast<const RotationalJoint*>(joint.get());
        if (!bearing) continue;
        // The signs match those in updateJointTargets, so a bearing that follows its target
        // reports a speed with the sign of the applied velocity, whether reversed or not.
        const float sign = isJointReversed(joint) ? 1.0f : -1.0f;
        sumSpeed += sign * bearing->getPublishedHingeState().angularVelocity;
        sumImpulse += sign * bearing->getPublishedHingeState().appliedImpulse;
    }
    const std::size_t n = m_jointList.size();
    // The count is tested first because an engine with no joints would divide by zero; it reports
    // 0 for both values.
    speed = n > 0 ? sumSpeed / static_cast<float>(n) : 0.0f;
    impulse = n > 0 ? sumImpulse / static_cast<float>(n) : 0.0f;
    return n;
}

bool MotorController::isHostOnLift() const
{
    const std::shared_ptr<RigidBody> body = getHostBody();
    return body && body->isOnLift();
}

float MotorController::loadParameter(float impulse) const
{
    const Gear* gear = selectedGear();
    // An impulse of 50 in a gear of power 200 at full throttle is a load of 0.25, returned as
    // (0.25 + 1) / 2 = 0.625. Without throttle, gear or power the load is 0, which gives the
    // midpoint 0.5.
    const float load = (m_throttle != 0.0f && gear && gear->power > 0.0f) ? impulse / gear->power * m_throttle : 0.0f;
    return (std::clamp(load, -1.0f, 1.0f) + 1.0f) * 0.5f;
}

void MotorController::placeSounds() const
{
    Vec3f position, velocity, axisA, axisB;
    getAudioAttributes(position, velocity, axisA, axisB);
    const Vec3f forward{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    if (m_engineSound) m_engineSound->set3DAttributes(position, velocity, forward, up);
    if (m_brakeSound) m_brakeSound->set3DAttributes(position, velocity, forward, up);
}

void MotorController::postSynchronize(std::uint32_t)
{
    m_appliedVelocity = m_pendingVelocity;
    m_appliedImpulse = m_pendingImpulse;
}

void MotorController::updateJointTargets()
{
    for (const JointPtr& joint : m_jointList) {
        auto* bearing = dynamic_cast<RotationalJoint*>(joint.get());
        if (!bearing) continue;
        const bool reversed = isJointReversed(joint);
        RotationalJoint::MotorState& motor = bearing->motorState();
        motor.velocity = reversed ? double(m_appliedVelocity) : -double(m_appliedVelocity);
        motor.maxImpulse = m_appliedImpulse;
        // Clears any target angle, leaving the motor with a velocity target limited by maxImpulse.
        motor.hasTargetAngle = false;
        motor.targetAngle = 0.0;
    }
}

bool MotorController::addParent(ControllerPtr parent)
{
    // The type has to be read before the pointer is moved into the base call.
    const bool steering = parent && parent->getControllerType() == ControllerType_Steering;
    if (!ControllerBase::addParent(std::move(parent))) return false;
    // Only the server shifts, and only from gear 0. The clampGear test requires a second gear:
    // with one gear or none it returns 0 and the engine stays where it is.
    if (SharedCore::isServer() && m_gear == 0 && steering && clampGear(1) == 1) {
        m_gear = 1;
        markChanged();
    }
    return true;
}

bool MotorController::onInteract(const std::shared_ptr<NetObj>&)
{
    // The alert does not stop the window from opening; the gear can be picked before any bearing
    // is wired.
    if (m_jointList.empty()) showAlert("#{ALERT_ENGINE_NOT_CONNECTED}");
    return controllerOpenGuiHook ? controllerOpenGuiHook(self()) : false;
}

std::int32_t MotorController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    if (!hasConnectionOutput(connectionType)) return 0;
    // The size is cast to a signed type so that a count above the limit gives a negative number
    // instead of a huge unsigned one. With three joints, 2 slots remain.
    const auto free = kMaxBearings - static_cast<std::int32_t>(m_jointList.size());
    if (free <= 0) {
        if (alert) showAlert("#{ALERT_ENGINE_MAX_BEARINGS}");
        return 0;
    }
    return free;
}

bool MotorController::connectJoint(JointPtr joint)
{
    // Taken before the move, which leaves joint empty. The raw pointer serves only as a map key
    // and does not keep the joint alive.
    const NetObj* key = joint.get();
    if (!ControllerBase::connectJoint(std::move(joint))) return false;
    m_reversed[key] = false;
    return true;
}

bool MotorController::disconnectJoint(JointPtr joint)
{
    const NetObj* key = joint.get();
    if (!ControllerBase::disconnectJoint(std::move(joint))) return false;
    m_reversed.erase(key);
    return true;
}

void MotorController::disconnectAllJoints()
{
    m_reversed.clear();
    ControllerBase::disconnectAllJoints();
}

bool MotorController::toggleJointReversed(const JointPtr& joint)
{
    if (!SharedCore::isServer()) return false;
    auto it = m_reversed.find(joint.get());
    // A joint not linked to this engine has no entry, so the toggle fails without creating one.
    if (it == m_reversed.end()) return false;
    it->second = !it->second;
    markChanged();
    return true;
}

bool MotorController::isJointReversed(const JointPtr& joint) const
{
    auto it = m_reversed.find(joint.get());
    return it != m_reversed.end() && it->second;
}

void MotorController::writeJointLinkData(const JointPtr& joint, BitStream& stream) const
{
    stream.write(isJointReversed(joint));
}

void MotorController::readJointLinkData(const JointPtr& joint, BitStream& stream)
{
    bool reversed = false;
    // The flag is read even for a null joint, which keeps the stream in position for whatever
    // follows.
    if (!stream.read(reversed) || !joint) return;
    auto it = m_reversed.find(joint.get());
    // Updates existing entries only, so the joint must be connected before its link data is read.
    if (it != m_reversed.end()) it->second = reversed;
}

float MotorController::getPoseWeight(std::int32_t) const
{
    // Spreads the gears over 0..1: gear 2 of five gives 2 / 4 = 0.5. With one gear or none the
    // divisor is 1, which avoids a division by zero.
    const std::size_t divisor = m_gears.size() > 1 ? m_gears.size() - 1 : 1;
    return static_cast<float>(m_gear) / static_cast<float>(divisor);
}

void MotorController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_gear);
}

void MotorController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::uint8_t gear = 0;
    if (stream.read(gear)) m_gear = clampGear(gear);
}

void MotorController::requestGear(std::uint8_t gear)
{
    // The current gear is untouched here; it changes when readClientState takes the value.
    m_clientGear = clampGear(gear);
    m_clientGearDirty = 1;
}

void MotorController::writeClientState(BitStream& stream) const
{
    stream.write(m_clientGear);
}

void MotorController::readClientState(BitStream& stream)
{
    std::uint8_t gear = 0;
    if (!stream.read(gear)) return;
    m_gear = clampGear(gear);
    markChanged();
}

void MotorController::saveJson(Json::Value& object) const
{
    object["gear"] = static_cast<Json::UInt>(m_gear);
}

void MotorController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& gear = object["gear"];
    const std::int64_t value = gear.isIntegral() ? gear.asInt64() : 0;
    // Clamped before narrowing, so 300 becomes 255 and then the last gear, where a bare cast would
    // give 44. A negative number becomes gear 0.
    requestGear(static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 0xFF)));
}
