#include "VorlixCommon/Interactables/SimpleController.h"

SimpleController::SimpleController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Simple;
}
