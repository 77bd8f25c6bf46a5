#include "VorlixCommon/Interactables/SensorController.h"

SensorController::SensorController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Sensor;
}
