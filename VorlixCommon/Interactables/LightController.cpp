#include "VorlixCommon/Interactables/LightController.h"

LightController::LightController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Light;
}
