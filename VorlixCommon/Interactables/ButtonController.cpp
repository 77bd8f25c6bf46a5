/*
 * Turns the lever's active state on and off from two sources: the release flag a client sends, and
 * projectile hits that commit turns into a pulse on the server. A release stays flagged on the
 * client until clearClientStateDirty resets it.
 */
#include "VorlixCommon/Interactables/ButtonController.h"

#include "VorlixCommon/Network/BitStream.h"

ButtonController::ButtonController(std::uint32_t id) : LeverController(id)
{
    m_controllerType = ControllerType_Button;
}

bool ButtonController::onInteractRelease(const std::shared_ptr<NetObj>&)
{
    m_clientStateDirty = true;
    m_released = true;
    return true;
}

void ButtonController::clearClientStateDirty()
{
    m_clientStateDirty = false;
    m_released = false;
}

void ButtonController::commit()
{
    if (!SharedCore::isServer()) return;
    if (m_pendingHit && !m_active) {
        // The pulse flag makes the next commit switch the button off again.
        m_active = true;
        m_pendingHit = false;
        m_changed = true;
        m_pulse = true;
        playSwitchSound();
    } else if (m_pulse && m_active) {
        // A hit on a button held by a player stays pending until the button is off.
        m_pulse = false;
        m_active = false;
        m_changed = true;
        playSwitchSound();
    }
}

void ButtonController::writeClientState(BitStream& stream) const
{
    stream.write(m_released);
}

void ButtonController::readClientState(BitStream& stream)
{
    bool released = false;
    if (!stream.read(released)) return;
    const bool wasActive = m_active;
    m_active = !wasActive && !released;
    m_changed = true;
    // A release that finds the button already off makes no sound.
    if (m_active != wasActive) playSwitchSound();
}
