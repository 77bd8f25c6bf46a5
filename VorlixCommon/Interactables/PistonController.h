#pragma once
// Drives the extension of the piston joint that hosts it.
#include "VorlixCommon/Interactables/ControllerBase.h"

class PistonController : public ControllerBase {
public:
    explicit PistonController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::PistonController; }
};
