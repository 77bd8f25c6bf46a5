/*
 * Moves the host piston joint by writing its drive state, from one of two sources. With a logic
 * parent evaluate sets target and speed from the stored range and level; with a sequence parent
 * evaluate stands back and driveJoint writes the command. Both note the start of an extension,
 * which commit turns into one exhaust burst. Settings take a separate path: requestSettings stores
 * a pick, the client state carries it, readClientState makes it current and the update state
 * spreads it.
 */
#include "VorlixCommon/Interactables/PistonController.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/LevelList.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"

PistonController::PistonController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Piston;
    m_maxParentCount = 1;
}

PistonJoint* PistonController::hostPiston() const
{
    return dynamic_cast<PistonJoint*>(m_hostJoint.get());
}

bool PistonController::loadDefinition(const Json::Value& typeData)
{
    const Json::Value& levels = typeData.isObject() ? typeData["speedLevels"] : Json::Value::nullSingleton();
    auto speeds = LevelList::read(levels, "speed", 1.0f, "Speed level list max size: ");
    if (!speeds) return false;
    PistonJoint* joint = hostPiston();
    VORLIX_ASSERT(joint && "m_hostJoint");
    if (!joint) return false;
    // The length must be set before the range is worked out, because maxRange is read back from
    // the joint.
    joint->setPistonLength(LevelList::readUnsigned(typeData, "length", 16));
    const Json::Value& force = typeData.isObject() ? typeData["force"] : Json::Value::nullSingleton();
    joint->driveState().maxForce = force.isNumeric() ? force.asFloat() : kDefaultForce;
    const std::uint32_t maxRange = joint->getPistonLength() - 1;
    // The definition counts ranges from 1 and m_range counts from 0: a defaultRange of 3 is stored
    // as 2, and evaluate then extends to 2 + 2 = 4.
    const std::uint32_t range = LevelList::readUnsigned(typeData, "defaultRange", 3) - 1;
    m_range = static_cast<std::uint8_t>(std::min(range, maxRange));
    m_speedLevels = std::move(*speeds);
    // Clamped against the list just moved in, so the two lines can't change places.
    m_speedLevel = LevelList::clamp(LevelList::readUnsigned(typeData, "defaultSpeedLevel", 0), m_speedLevels);
    return true;
}

void PistonController::driveJoint(float targetLength, float speed, float force)
{
    // The -1 marker has to be replaced before fabs below, which would turn it into a force of 1.
    if (force == -1.0f) force = kDefaultForce;
    PistonJoint* joint = hostPiston();
    if (!joint) return;
    PistonJoint::DriveState& drive = joint->driveState();
    drive.targetLength = targetLength;
    drive.speed = std::fabs(speed);
    drive.maxForce = std::fabs(force);
    const float ahead = targetLength - drive.measuredLength;
    // A dead band of 0.125 on both sides keeps small measuring noise from flipping the state. A
    // target 0.1 ahead leaves a resting piston at rest and an extending one extending; a resting
    // one needs more than 0.125 to count as extending.
    const bool extending = m_extending ? ahead > -0.125f : ahead > 0.125f;
    if (extending && !m_extending) m_exhaustPending = true;
    m_extending = extending;
}

void PistonController::evaluate()
{
    PistonJoint* joint = hostPiston();
    if (!joint) return;
    PistonJoint::DriveState& drive = joint->driveState();
    // Without a parent the piston returns to length 1 with the speed and force already in the
    // drive state.
    if (m_parentList.empty()) {
        drive.targetLength = 1.0f;
        return;
    }
    const ControllerPtr& parent = m_parentList.front();
    const std::uint32_t output = parent->getConnectionOutput();
    // Tested before the logic bit, so a parent that offers both counts as a sequence and its
    // driveJoint command is not overwritten here.
    if (output & ConnectionType_Piston) return;
    if (!(output & ConnectionType_Logic)) return;
    const bool on = parent->isActive();
    // A burst belongs to the change from off to on, so a parent that stays on adds no more.
    if (on && on != m_extending) m_exhaustPending = true;
    m_extending = on;
    drive.targetLength = on ? float(m_range) + 2.0f : 1.0f;
    // A short range moves at a higher rate so every range takes a similar time.
    const float f = float(m_range) + 1.0f;
    // f is at least 1, so the factor is (2 + f) / f: 3 at range 0, 5/3 at range 2 and 17/15 at
    // range 14. The level is clamped again because it indexes the list directly.
    drive.speed = ((f > 0.0f ? 2.0f : -2.0f) + f) / f * m_speedLevels[LevelList::clamp(m_speedLevel, m_speedLevels)];
}

void PistonController::commit()
{
    PistonJoint* joint = hostPiston();
    // A missing or incomplete joint drops the burst instead of keeping it for later.
    if (!joint || !joint->isComplete()) m_exhaustPending = false;
    if (m_exhaustPending) ++m_exhaustBursts;
    m_exhaustPending = false;
}

// Under a sequence parent the range and level are not used, so there is nothing to set.
bool PistonController::isInteractable() const
{
    return m_parentList.empty() || !(m_parentList.front()->getConnectionOutput() & ConnectionType_Piston);
}

bool PistonController::onInteract(const std::shared_ptr<NetObj>&)
{
    if (!isInteractable() || !controllerOpenGuiHook) return false;
    return controllerOpenGuiHook(self());
}

void PistonController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_range);
    stream.write(m_speedLevel);
}

void PistonController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::uint8_t range = 0, level = 0;
    // Both values are read before either is stored, so a short stream leaves the settings as they
    // were.
    if (!stream.read(range) || !stream.read(level)) return;
    // The piston extends to range + 2 cells: a request beyond its own length stops at the length.
    const PistonJoint* joint = hostPiston();
    // Raising the length to at least 2 keeps the unsigned subtraction from wrapping: length 16
    // allows range 14, length 1 allows 0.
    m_range = joint != nullptr ? static_cast<std::uint8_t>(std::min<std::uint32_t>(range, std::max<std::uint32_t>(joint->getPistonLength(), 2) - 2))
                               : range;
    m_speedLevel = LevelList::clamp(level, m_speedLevels);
}

std::uint32_t PistonController::getLengthStepCount() const
{
    const PistonJoint* joint = hostPiston();
    return joint != nullptr && joint->getPistonLength() > 0 ? joint->getPistonLength() - 1 : 0;
}

// The current range and level stay untouched here; they change when the state is read back.
void PistonController::requestSettings(std::uint8_t range, std::uint8_t speedLevel)
{
    m_requestedRange = range;
    m_requestedSpeedLevel = LevelList::clamp(speedLevel, m_speedLevels);
    m_clientStateDirty = true;
}

void PistonController::writeClientState(BitStream& stream) const
{
    stream.write(m_requestedRange);
    stream.write(m_requestedSpeedLevel);
}

void PistonController::readClientState(BitStream& stream)
{
    std::uint8_t range = 0, level = 0;
    if (!stream.read(range) || !stream.read(level)) return;
    m_range = range;
    m_speedLevel = LevelList::clamp(level, m_speedLevels);
    markChanged();
}

void PistonController::saveJson(Json::Value& object) const
{
    // Despite its key this is the range index, not the piston length that the definition calls
    // "length".
    object["length"] = static_cast<Json::UInt>(m_range);
    object["speed"] = static_cast<Json::UInt>(m_speedLevel);
}

void PistonController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    // Loaded settings take the same request path as a pick in the window. A speed above 255 is cut
    // to 255 before narrowing, so 256 can't wrap to level 0.
    requestSettings(static_cast<std::uint8_t>(LevelList::readUnsigned(object, "length", 0)),
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(LevelList::readUnsigned(object, "speed", 0), 0xFF)));
}
