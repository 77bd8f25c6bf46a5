#include "VorlixCommon/Interactables/ElectricMotor.h"

ElectricMotor::ElectricMotor(std::uint32_t id) : MotorController(id)
{
    m_controllerType = ControllerType_ElectricMotor;
}

void ElectricMotor::setDrive(float throttle, float ramp, bool inputActive)
{
    const float holdFactor = inputActive ? 1.0f : 2.0f;
    const Gear* gear = selectedGear();
    m_pendingVelocity = gear ? throttle * ramp * gear->velocity : 0.0f;
    m_pendingImpulse = gear ? gear->power * holdFactor : 0.0f;
    m_throttle = throttle;
}
