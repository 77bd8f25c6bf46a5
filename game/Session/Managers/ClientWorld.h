#pragma once
// The session's view of its world is the game's client world.
#include "game/Session/ClientWorld.h"
