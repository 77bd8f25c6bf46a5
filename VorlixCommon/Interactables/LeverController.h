#pragma once
// A switch that stays on or off until used again.
#include "VorlixCommon/Interactables/ControllerBase.h"

class LeverController : public ControllerBase {
public:
    explicit LeverController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::LeverController; }
};
