/*
 * Keeps the chosen stiffness level in step with the host joint. A level from the definition, from
 * an update or from a client message goes through applyLevel, which limits it and writes the
 * matching stiffness into the joint. A request from the player or a JSON load is only stored and
 * marked dirty, and takes effect once it comes back through one of those streams.
 */
#include "VorlixCommon/Interactables/SpringController.h"

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/LevelList.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"

SpringController::SpringController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Spring;
    m_maxParentCount = 0;
}

// Null when there is no host joint or it is of another kind.
SpringJoint* SpringController::hostSpring() const
{
    return dynamic_cast<SpringJoint*>(m_hostJoint.get());
}

bool SpringController::loadDefinition(const Json::Value& typeData)
{
    const Json::Value& levels = typeData.isObject() ? typeData["stiffnessLevels"] : Json::Value::nullSingleton();
    auto values = LevelList::read(levels, "stiffness", kDefaultStiffness, "Stiffness level list max size: ");
    if (!values) return false;
    SpringJoint* joint = hostSpring();
    VORLIX_ASSERT(joint && "m_hostJoint");
    if (!joint) return false;
    joint->setSpringLength(LevelList::readUnsigned(typeData, "length", 2));
    // The new list must be in place before applyLevel runs, because the level is limited against
    // it and looked up in it.
    m_stiffnessLevels = std::move(*values);
    const std::uint32_t level = LevelList::readUnsigned(typeData, "defaultStiffnessLevel", 0);
    VORLIX_ASSERT(level < m_stiffnessLevels.size() &&
                  "uStiffnessLevel >= 0 && uStiffnessLevel < m_vecStiffnessLevelValues.size()");
    applyLevel(level);
    return true;
}

// The list must not be empty, since the limited level indexes it. Without a spring joint the level
// is still stored.
void SpringController::applyLevel(std::uint32_t level)
{
    m_stiffnessLevel = LevelList::clamp(level, m_stiffnessLevels);
    if (SpringJoint* joint = hostSpring()) joint->setStiffness(m_stiffnessLevels[m_stiffnessLevel]);
}

bool SpringController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook ? controllerOpenGuiHook(self()) : false;
}

void SpringController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_stiffnessLevel);
}

void SpringController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::uint8_t level = 0;
    if (stream.read(level)) applyLevel(level);
}

void SpringController::requestStiffnessLevel(std::uint8_t level)
{
    m_requestedStiffnessLevel = level;
    m_clientStateDirty = true;
}

void SpringController::writeClientState(BitStream& stream) const
{
    // Sends the level asked for, not the one in force.
    stream.write(m_requestedStiffnessLevel);
}

void SpringController::readClientState(BitStream& stream)
{
    std::uint8_t level = 0;
    if (!stream.read(level)) return;
    applyLevel(level);
    // Marks the controller changed after the new level is in place.
    markChanged();
}

void SpringController::saveJson(Json::Value& object) const
{
    object["stiffnessLevel"] = static_cast<Json::UInt>(m_stiffnessLevel);
}

// Goes through the request path, so the loaded level is not in force when this returns.
void SpringController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    requestStiffnessLevel(static_cast<std::uint8_t>(LevelList::readUnsigned(object, "stiffnessLevel", 0)));
}
