#pragma once
// Engine part driven by petrol.
#include "VorlixCommon/Interactables/MotorController.h"

class PetrolMotor : public MotorController {
public:
    explicit PetrolMotor(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::PetrolMotor; }
};
