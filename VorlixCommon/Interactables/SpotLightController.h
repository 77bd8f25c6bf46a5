#pragma once
// A light with a cone.
#include "VorlixCommon/Interactables/LightController.h"

class SpotLightController : public LightController {
public:
    explicit SpotLightController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SpotLightController; }
};
