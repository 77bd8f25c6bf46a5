#include "VorlixCommon/Interactables/SpotLightController.h"

SpotLightController::SpotLightController(std::uint32_t id) : LightController(id)
{
    m_controllerType = ControllerType_SpotLight;
}
