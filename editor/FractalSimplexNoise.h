#pragma once
// Fractal two-dimensional simplex noise: octave k samples simplex noise at frequency
// frequency x lacunarity^k with weight amplitude x persistence^k; the result is the weighted mean,
// about -1 to 1 (not a number for 0 octaves).
#include <cstdint>

struct NoiseParameters {
    float frequency = 1.0f;
    float amplitude = 1.0f;
    float lacunarity = 2.0f;
    float persistence = 0.5f;
};

// Standard simplex noise over the classic 256-entry permutation, scaled to about -1 to 1.
float simplexNoise2D(float x, float y);
float fractalSimplexNoise2D(const NoiseParameters& parameters, float x, float y, std::int32_t octaves);
