#pragma once
// Logic gate over the outputs of its parents.
#include "VorlixCommon/Interactables/ControllerBase.h"

class LogicController : public ControllerBase {
public:
    explicit LogicController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
};
