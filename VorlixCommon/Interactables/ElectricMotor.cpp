#include "VorlixCommon/Interactables/ElectricMotor.h"

ElectricMotor::ElectricMotor(std::uint32_t id) : MotorController(id)
{
    m_controllerType = ControllerType_ElectricMotor;
}
