#pragma once
// Plays timed sequences on the joints it drives.
#include "VorlixCommon/Interactables/ControllerBase.h"

class SequenceController : public ControllerBase {
public:
    explicit SequenceController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SequenceController; }
};
