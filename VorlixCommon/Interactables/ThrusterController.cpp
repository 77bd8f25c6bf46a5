#include "VorlixCommon/Interactables/ThrusterController.h"

ThrusterController::ThrusterController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Thruster;
}
