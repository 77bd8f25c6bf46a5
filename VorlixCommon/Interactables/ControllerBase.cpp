#include "VorlixCommon/Interactables/ControllerBase.h"

ControllerBase::ControllerBase(std::uint32_t id) : NetObj(static_cast<std::int32_t>(id)) {}

ControllerBase::~ControllerBase() = default;

bool ControllerBase::loadDefinition(const Json::Value&)
{
    return true;
}

void ControllerBase::resetState() {}
