#pragma once
// Delays its single input by a number of ticks.
#include "VorlixCommon/Interactables/ControllerBase.h"

class TimerController : public ControllerBase {
public:
    explicit TimerController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::TimerController; }
};
