#pragma once
// The game loop's tick counters as the physics reads them. The play session writes them once per
// frame, before the frame's physics tasks start and before the synchronized update.
#include <cstdint>

struct PhysicsTickState {
    std::uint32_t tickNumber = 0;      // current simulation tick
    std::uint32_t ticksThisFrame = 0;  // ticks to simulate this frame: 0, 1 or 2
    float timeSinceTick = 0.0f;        // seconds accumulated towards the next tick, below 0.025
    double frameDeltaTime = 0.0;       // seconds
};

extern PhysicsTickState g_physicsTickState;

// One simulation tick in seconds (40 Hz).
constexpr float kPhysicsTickSeconds = 0.025f;
