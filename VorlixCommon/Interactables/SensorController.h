#pragma once
// Detects bodies and characters in front of it.
#include "VorlixCommon/Interactables/ControllerBase.h"

class SensorController : public ControllerBase {
public:
    explicit SensorController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SensorController; }
};
