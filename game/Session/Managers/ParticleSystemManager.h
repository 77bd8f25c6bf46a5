#pragma once
// The particle systems and their engine.
#include "game/States/GameState.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
