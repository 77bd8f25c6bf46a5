#include "VorlixCommon/Interactables/SteeringController.h"

SteeringController::SteeringController(std::uint32_t id) : SeatController(id)
{
    m_controllerType = ControllerType_Steering;
}
