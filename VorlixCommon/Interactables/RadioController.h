#pragma once
// Plays music.
#include "VorlixCommon/Interactables/ControllerBase.h"

class RadioController : public ControllerBase {
public:
    explicit RadioController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::RadioController; }
};
