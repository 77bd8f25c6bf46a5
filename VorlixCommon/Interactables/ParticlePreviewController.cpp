#include "VorlixCommon/Interactables/ParticlePreviewController.h"

ParticlePreviewController::ParticlePreviewController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_ParticlePreview;
}
