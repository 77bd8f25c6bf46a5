#pragma once
// Engine part driven by electricity.
#include "VorlixCommon/Interactables/MotorController.h"

class ElectricMotor : public MotorController {
public:
    explicit ElectricMotor(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ElectricMotor; }
};
