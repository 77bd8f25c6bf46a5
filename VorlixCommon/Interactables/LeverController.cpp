/*
 * Holds an on/off state that players, projectiles and deactivate can change on the server, and
 * that clients follow through received states. A projectile hit waits for commit, while a client's
 * request toggles the state as soon as it is read. m_changed marks a fresh change and raises the
 * tick state's priority until a frame with ticks ends. Texts and sounds depend on
 * m_controllerType, so a button can share all of this code.
 */
#include "VorlixCommon/Interactables/LeverController.h"

#include <algorithm>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"

LeverController::LeverController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Lever;
    m_maxParentCount = 1;
}

std::int32_t LeverController::getTickStatePriorityBonus(std::uint64_t) const
{
    return m_changed ? 10000 : 0;
}

float LeverController::getPoseWeight(std::int32_t) const
{
    return m_active ? 1.0f : 0.0f;
}

bool LeverController::onInteract(const std::shared_ptr<NetObj>&)
{
    // Only marks the client state for sending; m_active stays as it is until readClientState
    // toggles it. The alert does not prevent the toggle.
    m_clientStateDirty = true;
    if (m_controllerList.empty()) {
        showAlert(m_controllerType == ControllerType_Button ? "#{ALERT_BUTTON_NOT_CONNECTED}"
                                                            : "#{ALERT_SWITCH_NOT_CONNECTED}");
    }
    return false;
}

std::int32_t LeverController::getFreeChildSlots(std::uint32_t connectionType, bool alert) const
{
    return freeChildSlots(connectionType, alert, 255,
                          m_controllerType == ControllerType_Button ? "#{ALERT_MAX_CONNECTIONS_BUTTON}"
                                                                    : "#{ALERT_MAX_CONNECTIONS_SWITCH}");
}

void LeverController::onGameTick(std::uint32_t)
{
    // Clients take their state from the stored history at playback time, and the sound goes with
    // that moment, not with the arrival of the data.
    if (!SharedCore::isServer() && playBackTickState(m_tickStates, m_active)) playSwitchSound();
}

void LeverController::commit()
{
    // Toggling here, and not at the hit, keeps the output steady while other controllers evaluate.
    // Several hits before one commit count as a single toggle.
    if (!SharedCore::isServer() || !m_pendingHit) return;
    m_active = !m_active;
    m_pendingHit = false;
    m_changed = true;
    playSwitchSound();
}

void LeverController::postSynchronize(std::uint32_t tickCount)
{
    // A frame without ticks keeps the mark, so a change made then still has its priority in the
    // next frame.
    if (SharedCore::isServer() && tickCount != 0) m_changed = false;
}

void LeverController::deactivate()
{
    // Returning early when already off avoids marking a change that did not happen. Unlike the
    // other switches of state, this one makes no sound.
    if (!SharedCore::isServer() || !m_active) return;
    m_active = false;
    m_changed = true;
}

void LeverController::onProjectile(const ControllerHit&)
{
    if (SharedCore::isServer()) m_pendingHit = true;
}

void LeverController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_active);
}

void LeverController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    bool active = false;
    if (stream.read(active)) m_active = active;
}

void LeverController::writeTickState(BitStream& stream) const
{
    stream.write(m_active);
}

void LeverController::readTickState(std::int32_t tick, BitStream& stream)
{
    readTickStateBit(m_tickStates, tick, stream);
}

void LeverController::readClientState(BitStream&)
{
    // Nothing is read from the stream: the arrival of the message is itself the request, so two
    // messages bring the lever back to where it was.
    m_active = !m_active;
    m_changed = true;
    playSwitchSound();
}

void LeverController::saveJson(Json::Value& object) const
{
    object["active"] = m_active;
}

void LeverController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& active = object["active"];
    // Only a JSON boolean true switches it on; a missing member or the number 1 loads as off.
    m_active = active.isBool() && active.asBool();
}

// Picks the on or off sound from m_active, so callers must change the state first.
void LeverController::playSwitchSound()
{
    // A tone sounds by itself: a part that drives only tones stays silent.
    const bool onlyTones = !m_controllerList.empty() &&
                           std::all_of(m_controllerList.begin(), m_controllerList.end(), [](const auto& child) {
                               return child->getControllerType() == ControllerType_Tone;
                           });
    // The empty test above matters because all_of is true for an empty list, which would silence a
    // part with no children.
    if (onlyTones) return;
    btTransform frame = btTransform::getIdentity();
    // Without a simulation transform the host shape's local transform serves, and without a host
    // shape the sound plays at the origin.
    if (!getHostSimulationTransform(frame) && m_hostChildShape) frame = m_hostChildShape->getLocalTransform();
    const btVector3& origin = frame.getOrigin();
    const bool button = m_controllerType == ControllerType_Button;
    const char* name = button ? (m_active ? "Button on" : "Button off") : (m_active ? "Lever on" : "Lever off");
    controllerPlayAudioHook(name, Vec3f{origin.x(), origin.y(), origin.z()}, Vec3f{}, false);
}
