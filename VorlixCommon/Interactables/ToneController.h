#pragma once
// A horn with a selectable pitch.
#include "VorlixCommon/Interactables/HornController.h"

class ToneController : public HornController {
public:
    explicit ToneController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ToneController; }
};
