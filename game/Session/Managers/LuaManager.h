#pragma once
// The scripting runtime of the session is the engine's script manager.
#include "VorlixCommon/Scripting/LuaManager.h"
