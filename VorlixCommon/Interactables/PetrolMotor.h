#pragma once
// Engine part driven by petrol: always aims at one fast speed in the throttle's direction and
// lets the gear's power and the throttle ramp limit the impulse.
#include "VorlixCommon/Interactables/MotorController.h"

class PetrolMotor : public MotorController {
public:
    // Radians per second the engine always aims at.
    static constexpr float kTargetVelocity = 74.07407f;

    explicit PetrolMotor(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::PetrolMotor; }
    void setDrive(float throttle, float ramp, bool inputActive) override;
    void updateSound(float dt) override;
};
