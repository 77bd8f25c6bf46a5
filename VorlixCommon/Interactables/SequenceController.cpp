#include "VorlixCommon/Interactables/SequenceController.h"

SequenceController::SequenceController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Sequence;
}
