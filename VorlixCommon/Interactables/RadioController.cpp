/*
 * Plays a positioned sound while the radio is on, either by its own switch or by its first parent.
 * A use marks the client state dirty, and the request that follows flips m_on in readClientState.
 * evaluate works out the current value and starts or stops the sound; postSynchronize then
 * publishes that value as m_playing, which the pose weight reads.
 */
#include "VorlixCommon/Interactables/RadioController.h"

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Network/BitStream.h"

RadioController::RadioController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Radio;
    m_maxParentCount = 1;
    m_sound = controllerCreateAudioEventHook("Radio");
}

RadioController::~RadioController()
{
    if (m_sound) m_sound->release(false);
}

bool RadioController::onInteract(const std::shared_ptr<NetObj>&)
{
    // With another kind of parent the toggle is still requested: it changes m_on, but evaluate
    // follows the parent until it is disconnected.
    if (!m_parentList.empty()) {
        switch (m_parentList.front()->getControllerType()) {
        case ControllerType_Button: showAlert("#{ALERT_RADIO_CONNECTED_TO_BUTTON}"); return true;
        case ControllerType_Lever: showAlert("#{ALERT_RADIO_CONNECTED_TO_SWITCH}"); return true;
        case ControllerType_Sensor: showAlert("#{ALERT_RADIO_CONNECTED_TO_SENSOR}"); return true;
        default: break;
        }
    }
    m_clientStateDirty = true;
    return false;
}

void RadioController::evaluate()
{
    Vec3f position, velocity, axisA{0.0f, 1.0f, 0.0f}, axisB{0.0f, 0.0f, 1.0f};
    getAudioAttributes(position, velocity, axisA, axisB);
    const bool value = m_parentList.empty() ? m_on : m_parentList.front()->isActive();
    if (m_sound) {
        // Set before the start below, so the sound begins at the part's place.
        m_sound->set3DAttributes(position, velocity, axisB, axisA);
        if (value && !m_sound->isPlaying()) {
            m_sound->start();
            // Every radio plays the same passage of the station.
            m_sound->syncTimeline();
            m_started = true;
        } else if (!value && m_sound->isPlaying()) {
            m_sound->requestStop(false);
            m_started = false;
        }
    }
    // Stored outside the sound check, so the pose follows the state even when no sound could be
    // created.
    m_playingNow = value;
}

void RadioController::postSynchronize(std::uint32_t)
{
    m_playing = m_playingNow;
}

void RadioController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_on);
}

void RadioController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    bool on = false;
    if (stream.read(on)) m_on = on;
}

// The request carries no value, so two of them cancel out.
void RadioController::readClientState(BitStream&)
{
    m_on = !m_on;
    markChanged();
}

void RadioController::saveJson(Json::Value& object) const
{
    object["active"] = m_on;
}

void RadioController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& active = object["active"];
    // A missing or non-boolean entry loads as off.
    m_on = active.isBool() && active.asBool();
}
