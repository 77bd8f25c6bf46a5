#include "VorlixCommon/Interactables/LogicController.h"

LogicController::LogicController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Logic;
}
