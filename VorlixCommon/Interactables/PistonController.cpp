#include "VorlixCommon/Interactables/PistonController.h"

PistonController::PistonController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Piston;
}
