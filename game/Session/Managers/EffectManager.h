#pragma once
// Effects: sounds, particles, lights and camera shakes played together by effect set name.
#include "VorlixCommon/Effects/EffectManager.h"
