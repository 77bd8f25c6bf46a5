#include "VorlixCommon/Interactables/ButtonController.h"

ButtonController::ButtonController(std::uint32_t id) : LeverController(id)
{
    m_controllerType = ControllerType_Button;
}
