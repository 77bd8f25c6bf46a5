#pragma once
// The session's area triggers are the engine's AreaTriggerManager itself.
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
