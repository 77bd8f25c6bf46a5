/*
 * Follows the first parent's active state in three steps. evaluate samples it and starts or stops
 * sounds on a change, postSynchronize publishes the sample as m_on, and update moves the animation
 * by frame time from m_on alone. Sounds therefore react to the sample, while the animation waits
 * for the hand-over.
 */
#include "VorlixCommon/Interactables/SimpleController.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Console.h"

SimpleController::SimpleController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Simple;
    m_maxParentCount = 1;
}

SimpleController::~SimpleController()
{
    if (m_sustainedSound) m_sustainedSound->release(false);
}

// Type data that is not an object is accepted and leaves the defaults in place. The animation time
// must end up positive and finite because update divides by it.
bool SimpleController::loadDefinition(const Json::Value& typeData)
{
    if (!typeData.isObject()) return true;
    const Json::Value& time = typeData["animationTime"];
    m_animationTime = time.isNumeric() ? time.asFloat() : 1.0f;
    // Not-a-number fails the comparison below as well and gets the same fallback.
    if (!(m_animationTime > 0.0f) || !std::isfinite(m_animationTime)) {
        LOG_ERROR("Animation time set to ", m_animationTime, ", clamped to 1.0");
        m_animationTime = 1.0f;
    }
    const Json::Value& sustained = typeData["sustainedAudio"];
    if (sustained.isString()) m_sustainedSound = controllerCreateAudioEventHook(sustained.asString());
    return true;
}

void SimpleController::evaluate()
{
    Vec3f position, velocity, axisA{0.0f, 1.0f, 0.0f}, axisB{0.0f, 0.0f, 1.0f};
    getAudioAttributes(position, velocity, axisA, axisB);
    const bool value = !m_parentList.empty() && m_parentList.front()->isActive();
    // m_input still holds the previous sample here, so the block runs only on a change; assigning
    // it earlier would silence every switch.
    if (value != m_input) {
        const auto slot = m_audioEvents.find(value ? ControllerAudioSlot_Enable : ControllerAudioSlot_Disable);
        // A lost input is not a switch-off the player made: no "disableAudio" then.
        if (slot != m_audioEvents.end() && !m_parentList.empty())
            controllerPlayAudioHook(slot->second, position, velocity, false);
        // The sustained sound ends however the input went away, the lost input included.
        if (m_sustainedSound) {
            if (value)
                m_sustainedSound->start();
            else
                m_sustainedSound->stop(true);
        }
    }
    m_input = value;
    if (m_sustainedSound) m_sustainedSound->set3DAttributes(position, velocity, axisB, axisA);
}

void SimpleController::postSynchronize(std::uint32_t)
{
    m_on = m_input;
}

void SimpleController::update(float dt)
{
    // With an animation time of 2 s and a dt of 0.5 s each call moves the position by 0.25, so a
    // full run takes four calls. The clamp holds it at either end.
    m_animationPosition = std::clamp(m_animationPosition + (m_on ? dt : -dt) / m_animationTime, 0.0f, 1.0f);
}
