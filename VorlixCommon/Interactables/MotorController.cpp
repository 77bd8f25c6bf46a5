#include "VorlixCommon/Interactables/MotorController.h"

MotorController::MotorController(std::uint32_t id) : ControllerBase(id) {}
