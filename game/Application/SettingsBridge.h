#pragma once
// The settings store the shell reads every frame.
#include "game/Settings/GameSettings.h"
