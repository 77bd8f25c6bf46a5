#include "VorlixCommon/Interactables/TimerController.h"

TimerController::TimerController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Timer;
    m_maxParentCount = 1;
}
