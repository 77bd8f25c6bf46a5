/*
 * Sets the target speed and impulse of an electric motor from its selected gear, and shapes the
 * engine sound from the measured motion of its bearings. setDrive fills the pending values, while
 * updateSound looks at the applied velocity, so the sound follows what is in effect and not the
 * latest request.
 */
#include "VorlixCommon/Interactables/ElectricMotor.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/Hooks.h"

ElectricMotor::ElectricMotor(std::uint32_t id) : MotorController(id)
{
    m_controllerType = ControllerType_ElectricMotor;
    m_engineSound = controllerCreateAudioEventHook("ElectricEngine");
    m_brakeSound = controllerCreateAudioEventHook("Brake");
    if (m_engineSound && m_brakeSound) {
        m_engineSpeed = 0.0f;
        m_throttle = 0.0f;
        m_inputActive = false;
        m_engineSound->setParameter("load", 0.5f);
    }
}

void ElectricMotor::setDrive(float throttle, float ramp, bool inputActive)
{
    // Without input the impulse limit doubles: a gear of power 100 gives 100 while driven and 200
    // while holding. Without a selected gear, both velocity and impulse become zero.
    const float holdFactor = inputActive ? 1.0f : 2.0f;
    const Gear* gear = selectedGear();
    m_pendingVelocity = gear ? throttle * ramp * gear->velocity : 0.0f;
    m_pendingImpulse = gear ? gear->power * holdFactor : 0.0f;
    m_throttle = throttle;
}

void ElectricMotor::updateSound(float)
{
    float speed = 0.0f, impulse = 0.0f;
    const std::size_t n = averageBearingMotion(speed, impulse);
    m_engineSpeed = speed;
    const bool mustPlay = n > 0 && !isHostOnLift() && m_appliedVelocity != 0.0f;
    const bool playing = m_engineSound->isPlaying();
    if (mustPlay && !playing) {
        m_engineSound->start();
    } else if (!mustPlay && playing) {
        m_engineSound->setParameter("rpm", 0.0f);
        m_engineSound->setParameter("load", 0.5f);
        m_engineSound->stop(false);
    }
    const Gear* gear = selectedGear();
    // A gear of zero speed has no share to show; the sound stops there from the next tick on.
    if (m_engineSound->isPlaying() && gear && gear->velocity != 0.0f) {
        // The gear's share of the range caps the rpm. Gear index 1 of 4 gives f = 0.5; at gear
        // velocity 10, a speed of 5 gives 0.25 and a speed of 15 stays at 0.5.
        const float f = static_cast<float>(m_gear + 1) / static_cast<float>(m_gears.size());
        m_engineSound->setParameter("rpm", std::min(std::fabs(speed / gear->velocity) * f, f));
        m_engineSound->setParameter("load", loadParameter(impulse));
    }
    placeSounds();
}
