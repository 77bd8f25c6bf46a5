#pragma once
// A lever that is on only while held.
#include "VorlixCommon/Interactables/LeverController.h"

class ButtonController : public LeverController {
public:
    explicit ButtonController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ButtonController; }
};
