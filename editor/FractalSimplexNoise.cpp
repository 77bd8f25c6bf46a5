/*
 * Computes two-dimensional simplex noise and sums it over octaves. Each sample skews the point
 * onto a square grid to find its triangle, hashes the three corners through the permutation table
 * and adds their fading contributions. The fractal function repeats this with changing frequency
 * and amplitude and divides by the total weight. Nothing is stored between calls.
 */
#include "editor/FractalSimplexNoise.h"

#include <cmath>
#include <limits>

namespace {

constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The unsigned conversion and mask wrap the index into the table, negatives included: -1 becomes
// 255, the last entry.
int perm(long long index) { return kPermutation[static_cast<unsigned long long>(index) & 255u]; }

float grad(int hash, float x, float y)
{
    const int h = hash & 63;
    const float u = h < 4 ? x : y;
    const float v = h < 4 ? y : x;
    return ((h & 1) ? -u : u) + ((h & 2) ? -2.0f * v : 2.0f * v);
}

float corner(int hash, float dx, float dy)
{
    float r = 0.5f - dx * dx - dy * dy;
    // Without this cut the fourth power below would turn a negative r positive, and distant
    // corners would contribute again.
    if (r < 0.0f)
        return 0.0f;
    r *= r;
    return r * r * grad(hash, dx, dy);
}

}  // namespace

float simplexNoise2D(float x, float y)
{
    // Converting a non-finite floor to an integer is undefined, so such input ends here.
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0f;
    const float s = (x + y) * 0.3660254f;
    const long long i = static_cast<long long>(std::floor(x + s));
    const long long j = static_cast<long long>(std::floor(y + s));
    const float t = float(i + j) * 0.21132487f;
    const float x0 = x - float(i) + t, y0 = y - float(j) + t;
    // Picks the middle corner of the triangle. For (0.5, 0.1) the cell is (0, 0) and x0 > y0, so
    // the corner is (1, 0), at offset about (-0.289, 0.311); a tie takes (0, 1).
    const int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
    const float x1 = x0 - float(i1) + 0.21132487f, y1 = y0 - float(j1) + 0.21132487f;
    const float x2 = x0 - 1.0f + 0.42264974f, y2 = y0 - 1.0f + 0.42264974f;
    const float n0 = corner(perm(i + perm(j)), x0, y0);
    const float n1 = corner(perm(i + i1 + perm(j + j1)), x1, y1);
    const float n2 = corner(perm(i + 1 + perm(j + 1)), x2, y2);
    return n0 + n1 + n2;
}

float fractalSimplexNoise2D(const NoiseParameters& parameters, float x, float y, std::int32_t octaves)
{
    float sum = 0.0f, weights = 0.0f;
    float frequency = parameters.frequency, amplitude = parameters.amplitude;
    for (std::int32_t k = 0; k < octaves; ++k) {
        // The scaling to about -1 to 1 happens here; simplexNoise2D itself returns the unscaled
        // corner sum.
        sum += amplitude * 45.23065f * simplexNoise2D(x * frequency, y * frequency);
        weights += amplitude;
        frequency *= parameters.lacunarity;
        amplitude *= parameters.persistence;
    }
    // With the default parameters two octaves weigh 1 and 0.5, so the sum is divided by 1.5.
    return octaves > 0 ? sum / weights : std::numeric_limits<float>::quiet_NaN();
}
