/*
 * Turns a drive command into a pending bearing velocity and impulse, and drives the engine sound
 * from the bearings' average motion. setDrive stores the throttle and the input state, and
 * updateSound later reads that state to decide whether the engine is heard. The sound follows the
 * measured speed, not the requested one.
 */
#include "VorlixCommon/Interactables/PetrolMotor.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"

PetrolMotor::PetrolMotor(std::uint32_t id) : MotorController(id)
{
    m_controllerType = ControllerType_PetrolMotor;
    m_engineSound = controllerCreateAudioEventHook("GasEngine");
    m_brakeSound = controllerCreateAudioEventHook("Brake");
    if (m_engineSound) m_engineSound->setParameter("load", 0.5f);
    if (m_engineSound && m_brakeSound) {
        m_engineSpeed = 0.0f;
        m_throttle = 0.0f;
        m_inputActive = false;
        m_engineSound->setParameterSmoothing("rpm", 5);
        m_engineSound->setParameterSmoothing("load", 5);
    }
}

void PetrolMotor::setDrive(float throttle, float ramp, bool inputActive)
{
    // An idle input (empty driver's seat) doubles the impulse so the engine holds its bearings.
    const float holdFactor = inputActive ? 1.0f : 2.0f;
    // With no selected gear the impulse is 0. A gear power of 100, a ramp of 0.5 and an idle input
    // give 100 * 0.5 * 2 = 100.
    const Gear* gear = selectedGear();
    m_pendingVelocity = throttle * kTargetVelocity;
    m_pendingImpulse = gear ? gear->power * ramp * holdFactor : 0.0f;
    m_throttle = throttle;
    m_inputActive = inputActive;
}

void PetrolMotor::updateSound(float)
{
    const bool hasInput = !m_parentList.empty();
    if (!hasInput) m_throttle = 1.0f;
    float speed = 0.0f, impulse = 0.0f;
    const std::size_t n = averageBearingMotion(speed, impulse);
    speed = std::clamp(speed, -kTargetVelocity, kTargetVelocity);
    m_engineSpeed = speed;
    const Gear* gear = selectedGear();
    const bool geared = gear && gear->velocity != 0.0f;
    // With a parent the sound follows the input state from setDrive. Without one it runs unless
    // the host is on a lift.
    const bool mustPlay = n > 0 && geared && (hasInput ? m_inputActive : !isHostOnLift());
    const bool playing = m_engineSound->isPlaying();
    if (mustPlay && !playing)
        m_engineSound->start();
    else if (!mustPlay && playing)
        m_engineSound->stop(true);
    // Asked again because the start or stop above may have changed the answer.
    if (m_engineSound->isPlaying()) {
        // Higher gears reach a higher rpm: m_gear 1 of 5 gears gives f = 0.36, so full speed
        // (74.07 * 0.0135 = 1) ends at 0.46. The top gear ends at 1.0.
        const float f = static_cast<float>(m_gear + 1) / static_cast<float>(m_gears.size()) * 0.9f;
        m_engineSound->setParameter("rpm", 0.1f + std::min(std::fabs(speed) * 0.0135f * f, f));
        m_engineSound->setParameter("load", loadParameter(impulse));
    } else {
        m_engineSound->setParameter("load", 0.5f);
        m_engineSound->setParameter("rpm", 0.0f);
    }
    placeSounds();
}
