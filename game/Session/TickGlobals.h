#pragma once
// The session's tick values, shared by every subsystem that steps with the game ticks. Written
// only by GameInstance::advanceTicks; cleared when a session is made and destroyed.
#include <cstdint>

// g_uCurrentTick lives with the log sink (every log line carries it).
extern std::uint32_t g_uTicksThisFrame;
extern float g_fTickRemainder;
extern std::uint32_t g_uLastTickCount;
extern std::uint32_t g_uPreviousTickCount;
// FNV-1a of the four bytes of the id of the thread that runs the session's step this frame.
extern std::uint32_t g_simulationThreadHash;
std::uint32_t currentThreadHash();
