#pragma once
// The session's harvestable kinds and their collision: the engine's manager.
#include "VorlixCommon/Terrain/HarvestableManager.h"
