#include "VorlixCommon/Interactables/ToneController.h"

ToneController::ToneController(std::uint32_t id) : HornController(id)
{
    m_controllerType = ControllerType_Tone;
}
