#pragma once
// Single program-wide objects built before main: the scripts' random engine, the shared C-style
// random generator, and the directional light's direction.
#include <array>
#include <cstdint>
#include <random>

// Seeded with the low 32 bits of the calendar time in seconds at start-up, never reseeded, so two
// runs started in the same second draw the same sequence. No lock: draw from one thread at a time.
extern std::mt19937 scriptRandomEngine;

// The generator every caller of the C library's rand() uses. Its values run from 0 to
// kVorlixRandMax (32767) on every platform, the range the game's formulas were tuned for (the C
// library here has a far larger one). Thread-safe; one sequence for the whole process.
inline constexpr int kVorlixRandMax = 32767;
int vorlixRand();
void vorlixSrand(std::uint32_t seed);

// (0.25, 0.75, -0.75) normalised in single precision: about (0.22941573, 0.68824720, -0.68824720).
// x, y, z; it becomes a Vec3f where the renderer's vector type is used.
extern const std::array<float, 3> lightDirection;
