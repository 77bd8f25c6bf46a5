#include "VorlixCommon/Interactables/SpringController.h"

SpringController::SpringController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Spring;
}
