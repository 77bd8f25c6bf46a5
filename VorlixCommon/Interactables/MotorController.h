#pragma once
// Common base of the two engine kinds; it has no network type of its own.
#include "VorlixCommon/Interactables/ControllerBase.h"

class MotorController : public ControllerBase {
public:
    explicit MotorController(std::uint32_t id);
};
