#pragma once
// The removal of a part that a script asks for, carried out by the host's request handling on a
// later tick.
#include <cstdint>
#include <functional>

#include "VorlixCommon/Projectiles/DestructionRequests.h"

// Installed by the host session; without it destroyPart queues nothing.
extern std::function<void(const ShapeDestructionRequest&)> g_luaShapeDestructionQueue;
