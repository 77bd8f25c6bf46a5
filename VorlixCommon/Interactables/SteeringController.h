#pragma once
// The driver's seat: a seat that also steers the bearings it is connected to.
#include "VorlixCommon/Interactables/SeatController.h"

class SteeringController : public SeatController {
public:
    explicit SteeringController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SteeringController; }
};
