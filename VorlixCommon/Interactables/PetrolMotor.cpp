#include "VorlixCommon/Interactables/PetrolMotor.h"

PetrolMotor::PetrolMotor(std::uint32_t id) : MotorController(id)
{
    m_controllerType = ControllerType_PetrolMotor;
}
