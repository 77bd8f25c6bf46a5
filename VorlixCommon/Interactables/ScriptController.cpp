#include "VorlixCommon/Interactables/ScriptController.h"

ScriptController::ScriptController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Script;
}
