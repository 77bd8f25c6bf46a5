#include "VorlixCommon/Interactables/ChestController.h"

ChestController::ChestController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Chest;
}
