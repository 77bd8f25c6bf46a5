#include "VorlixCommon/Interactables/PetrolMotor.h"

PetrolMotor::PetrolMotor(std::uint32_t id) : MotorController(id)
{
    m_controllerType = ControllerType_PetrolMotor;
}

void PetrolMotor::setDrive(float throttle, float ramp, bool inputActive)
{
    // An idle input (empty driver's seat) doubles the impulse so the engine holds its bearings.
    const float holdFactor = inputActive ? 1.0f : 2.0f;
    const Gear* gear = selectedGear();
    m_pendingVelocity = throttle * kTargetVelocity;
    m_pendingImpulse = gear ? gear->power * ramp * holdFactor : 0.0f;
    m_throttle = throttle;
    m_inputActive = inputActive;
}
