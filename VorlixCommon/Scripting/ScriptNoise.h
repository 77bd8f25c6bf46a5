#pragma once
// Deterministic noise for procedural content, the same on every machine and run.
#include <cstdint>

namespace ScriptNoise {
float simplex1d(float x);
float simplex2d(float x, float y);
// Hash of three integers; 32-bit wraparound throughout.
std::int32_t intNoise2d(std::int32_t x, std::int32_t y, std::int32_t seed);
// Value noise in -1..1; at integer coordinates the lattice value itself.
float floatNoise2d(float x, float y, std::int32_t seed);
// Value noise summed over octaves; later octaves are the coarse ones.
float octaveNoise2d(float x, float y, std::int32_t octaves, std::int32_t seed);
// The lattice value of one corner.
float latticeValue(std::int32_t corner);
}  // namespace ScriptNoise
