#pragma once
// Pushes its body along its axis.
#include "VorlixCommon/Interactables/ControllerBase.h"

class ThrusterController : public ControllerBase {
public:
    explicit ThrusterController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ThrusterController; }
};
