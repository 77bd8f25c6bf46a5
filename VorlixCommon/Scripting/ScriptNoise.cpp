/*
 * Computes repeatable noise with functions that keep no state, so a result depends on the
 * arguments alone. The simplex functions pick gradients through the permutation table and add up
 * faded corner contributions. The value noise turns the four corners of a cell into numbers and
 * blends them smoothly, and octaveNoise2d layers that blend at growing scales. Float coordinates
 * go through floorToInt first, and the hash mixing runs on unsigned values so that overflow wraps
 * instead of being undefined.
 */
#include "VorlixCommon/Scripting/ScriptNoise.h"

#include <algorithm>
#include <cmath>

namespace {

// The classic 256-entry gradient permutation, repeated so that index + 255 stays inside.
constexpr std::uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,
    142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252,
    219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,
    175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
    220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209,
    76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
    3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,
    227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
    221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178,
    185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,
    145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,
    45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180};

// The mask wraps negative indices too: -1 reads entry 255.
int perm(std::int64_t index) { return kPermutation[std::size_t(index & 255)]; }

// The low three bits give a slope of 1 to 8 and bit 3 its sign: hash 11 yields -4x.
float grad1(int hash, float x)
{
    const float g = float(1 + (hash & 7)) * x;
    return (hash & 15) > 7 ? -g : g;
}

// Bits 0 and 1 choose the signs, the higher bits which coordinate counts double: hash 5 gives -y +
// 2x.
float grad2(int hash, float x, float y)
{
    const float u = hash < 4 ? x : y;
    const float v = hash < 4 ? y : x;
    return ((hash & 1) ? -u : u) + ((hash & 2) ? -2.0f * v : 2.0f * v);
}

std::uint32_t wangHash(std::uint32_t key)
{
    // Arithmetic right shifts: the hash was tuned on signed integers.
    auto sar = [](std::uint32_t value, int shift) { return std::uint32_t(std::int32_t(value) >> shift); };
    // The order of these steps and their shift counts define the result; changing one changes the
    // content built from it.
    key = (key << 15) + ~key;
    key ^= sar(key, 12);
    key *= 5u;
    key ^= sar(key, 4);
    key *= 2057u;
    key ^= sar(key, 16);
    return key;
}

float blend(float a, float b, float t)
{
    // Eases t so that the slope is zero at both ends, which hides the cell edges: 0.25 becomes
    // 0.15625.
    const float s = 3 * t * t - 2 * t * t * t;
    return a * (1 - s) + b * s;
}

constexpr std::int32_t kOctaveSeeds[16] = {865425,    456211535, 8852452,   9479362,   550098765, 1123456,
                                           66666,     253242252, 82005346,  855835657, 830902686, 852067206,
                                           933947115, 752644609, 606882,    358730673};

std::int32_t floorToInt(float value)
{
    const float f = std::floor(value);
    // Casting a float outside the int32 range is undefined, so such values are clamped. The
    // negated test also catches NaN, which ends as INT32_MIN.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return f > 0 ? INT32_MAX : INT32_MIN;
    return std::int32_t(f);
}

}  // namespace

namespace ScriptNoise {

float simplex1d(float x)
{
    const std::int32_t i = floorToInt(x);
    const float x0 = x - float(i);
    const float x1 = x0 - 1.0f;
    // The fade (1 - d * d)^4 reaches zero at distance 1, so just the two integers around x
    // contribute. At x = 0.5 each fade is about 0.316.
    float t0 = 1.0f - x0 * x0;
    t0 *= t0;
    const float n0 = t0 * t0 * grad1(perm(i), x0);
    float t1 = 1.0f - x1 * x1;
    t1 *= t1;
    // The sum is 64-bit because i may be INT32_MAX.
    const float n1 = t1 * t1 * grad1(perm(std::int64_t(i) + 1), x1);
    return 0.395f * (n0 + n1);
}

float simplex2d(float x, float y)
{
    // Skews the plane so that each unit square holds two triangles; t below undoes the skew for
    // the cell's first corner.
    const float s = (x + y) * 0.3660254f;
    const std::int32_t i = floorToInt(x + s);
    const std::int32_t j = floorToInt(y + s);
    const float t = float(std::int64_t(i) + j) * 0.21132487f;
    const float x0 = x - (float(i) - t);
    const float y0 = y - (float(j) - t);
    // The larger offset tells which triangle holds the point, and so whether the middle corner is
    // one step along x or along y.
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = x0 > y0 ? 0 : 1;
    const float x1 = x0 - float(i1) + 0.21132487f;
    const float y1 = y0 - float(j1) + 0.21132487f;
    const float x2 = x0 - 1.0f + 0.42264974f;
    const float y2 = y0 - 1.0f + 0.42264974f;
    const int h0 = perm(perm(j) + std::int64_t(i)) & 63;
    const int h1 = perm(perm(std::int64_t(j) + j1) + std::int64_t(i) + i1) & 63;
    const int h2 = perm(perm(std::int64_t(j) + 1) + std::int64_t(i) + 1) & 63;
    const auto corner = [](int h, float cx, float cy) {
        float c = 0.5f - cx * cx - cy * cy;
        // Without this cut the fourth power would make a negative c positive again, and distant
        // corners would contribute.
        if (c < 0.0f) return 0.0f;
        c *= c;
        return c * c * grad2(h, cx, cy);
    };
    return 45.23065f * (corner(h0, x0, y0) + corner(h1, x1, y1) + corner(h2, x2, y2));
}

std::int32_t intNoise2d(std::int32_t x, std::int32_t y, std::int32_t seed)
{
    // Each value is hashed before the next is added, so swapping x and y generally gives another
    // result.
    return std::int32_t(wangHash(wangHash(wangHash(std::uint32_t(y)) + std::uint32_t(x)) + std::uint32_t(seed)));
}

float latticeValue(std::int32_t corner)
{
    const std::uint32_t c = std::uint32_t(corner);
    const std::uint32_t m = (c << 13) ^ c;
    const std::uint32_t r = ((m * m * 15731u + 789221u) * m - 771171059u) & 0x7fffffffu;
    // Maps 0..2^31-1 onto 1 down to -1: corner 0 gives r = 1376312589 and about -0.2818. A float
    // could not hold all 31 bits of r, hence the double.
    return float(1.0 - double(r) / 1073741824.0);
}

float floatNoise2d(float x, float y, std::int32_t seed)
{
    const std::int32_t ix = floorToInt(x), iy = floorToInt(y);
    const float fx = x - float(ix), fy = y - float(iy);
    const std::uint32_t offset = 1u << 30;
    // One step in x moves the index by 1 and one in y by 57; the corner offsets 1, 57 and 58 below
    // depend on that.
    const std::uint32_t n = std::uint32_t(ix) + offset + 57u * (std::uint32_t(iy) + offset + std::uint32_t(seed)) +
                            std::uint32_t(seed);
    const float w00 = latticeValue(std::int32_t(n)), w10 = latticeValue(std::int32_t(n + 1u));
    const float w01 = latticeValue(std::int32_t(n + 57u)), w11 = latticeValue(std::int32_t(n + 58u));
    return blend(blend(w00, w10, fx), blend(w01, w11, fx), fy);
}

float octaveNoise2d(float x, float y, std::int32_t octaves, std::int32_t seed)
{
    float sum = 0.0f, amplitude = 1.0f;
    for (std::int32_t k = 0; k < octaves; ++k) {
        const float f = 1.0f / amplitude;
        // From the sixteenth octave on, the last seed is reused.
        const std::int32_t octaveSeed = std::int32_t(std::uint32_t(seed) + std::uint32_t(kOctaveSeeds[std::min(k, 15)]));
        sum += floatNoise2d(x * f, y * f, octaveSeed) * amplitude;
        amplitude *= 2.0f;
    }
    // The weights 1, 2, 4 and so on add up to amplitude - 1, so three octaves are divided by 7 and
    // the result keeps the range of one.
    return sum / (amplitude - 1.0f);
}

}  // namespace ScriptNoise
