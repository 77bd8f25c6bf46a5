#pragma once
// Sounds while it is on.
#include "VorlixCommon/Interactables/ControllerBase.h"

class HornController : public ControllerBase {
public:
    explicit HornController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::HornController; }
};
