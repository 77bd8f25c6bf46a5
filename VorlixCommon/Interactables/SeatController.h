#pragma once
// A seat a character can sit in.
#include "VorlixCommon/Interactables/ControllerBase.h"

class SeatController : public ControllerBase {
public:
    explicit SeatController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SeatController; }
};
