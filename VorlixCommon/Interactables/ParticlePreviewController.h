#pragma once
// Shows a particle effect while on.
#include "VorlixCommon/Interactables/ControllerBase.h"

class ParticlePreviewController : public ControllerBase {
public:
    explicit ParticlePreviewController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ParticlePreviewController; }
};
