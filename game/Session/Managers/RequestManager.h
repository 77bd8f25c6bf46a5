#pragma once
// The session's executor of deferred world changes is the engine's RequestManager itself.
#include "VorlixCommon/Requests/RequestManager.h"
