#include "VorlixCommon/Interactables/RadioController.h"

RadioController::RadioController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Radio;
}
