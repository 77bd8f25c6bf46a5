#pragma once
// The session's projectile system is the engine's ProjectileManager itself.
#include "VorlixCommon/Projectiles/ProjectileManager.h"
