#pragma once
// A part whose behaviour is a script class.
#include "VorlixCommon/Interactables/ControllerBase.h"

class ScriptController : public ControllerBase {
public:
    explicit ScriptController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::ScriptController; }
};
