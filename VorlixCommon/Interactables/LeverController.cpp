#include "VorlixCommon/Interactables/LeverController.h"

LeverController::LeverController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Lever;
}
