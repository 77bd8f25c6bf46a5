#pragma once
// The session's uuid-keyed blob store is the engine's.
#include "VorlixCommon/SaveGame/BlobDataUuidManager.h"
