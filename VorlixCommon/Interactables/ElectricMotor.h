#pragma once
// Engine part driven by electricity: aims at the gear's speed scaled by throttle and ramp, always
// with the gear's full power.
#include "VorlixCommon/Interactables/MotorController.h"

class ElectricMotor : public MotorController {
public:
    explicit ElectricMotor(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ElectricMotor; }
    void setDrive(float throttle, float ramp, bool inputActive) override;
    void updateSound(float dt) override;
};
