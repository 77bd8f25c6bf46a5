#pragma once
// A point light.
#include "VorlixCommon/Interactables/ControllerBase.h"

class LightController : public ControllerBase {
public:
    explicit LightController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::LightController; }
};
