#pragma once
// Which controller class an interactable part gets, decided from the type flags the part loader
// stored in its shape entry.
#include <cstdint>
#include <memory>

#include <json/value.h>

#include "VorlixCommon/Interactables/ControllerBase.h"

namespace ControllerFactory {

using Maker = std::shared_ptr<ControllerBase> (*)(std::uint32_t id);

// The first matching row of the factory table decides. Null when the part gets no controller:
// blocks, bearings, plain and harvest parts silently; an engine without a known motor "type" and
// a point light report an assertion.
Maker makerFor(std::uint32_t flags, const Json::Value& typeData);

}  // namespace ControllerFactory
