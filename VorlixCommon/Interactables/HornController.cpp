#include "VorlixCommon/Interactables/HornController.h"

HornController::HornController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Horn;
}
