#include "VorlixCommon/Interactables/SeatController.h"

SeatController::SeatController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Seat;
}
