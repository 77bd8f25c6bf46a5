#pragma once
// A part that plays an animation when used.
#include "VorlixCommon/Interactables/ControllerBase.h"

class SimpleController : public ControllerBase {
public:
    explicit SimpleController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SimpleController; }
};
