#pragma once
// Drives the stiffness of the spring joint that hosts it.
#include "VorlixCommon/Interactables/ControllerBase.h"

class SpringController : public ControllerBase {
public:
    explicit SpringController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SpringController; }
};
