#pragma once
// A part that holds a container.
#include "VorlixCommon/Interactables/ControllerBase.h"

class ChestController : public ControllerBase {
public:
    explicit ChestController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ChestController; }
};
