#pragma once
// Deterministic 2-D fields: an integer hash of lattice coordinates and a smooth value noise. Both
// are pure functions of their arguments and the seed, so every machine that knows a world's seed
// computes the same layout.
#include <cstdint>

namespace terrain {

class Field2D {
public:
    virtual float sample(float x, float y) const = 0;

protected:
    // Fields are never deleted through this interface.
    ~Field2D() = default;
};

// A 32-bit integer mix with arithmetic right shifts and wrapping arithmetic.
std::int32_t mixHash32(std::int32_t a);

// The lattice value of smooth value noise for an integer n, in (-1, 1].
float latticeValue(std::int32_t n);

class Noise2D : public Field2D {
public:
    Noise2D() = default;
    explicit Noise2D(std::int32_t noiseSeed) : seed(noiseSeed) {}

    // Smooth value noise: lattice values blended with 3t^2 - 2t^3.
    float sample(float x, float y) const override;
    // Depends on argument order: hash(x, y) and hash(y, x) differ in general.
    std::int32_t hash(std::int32_t x, std::int32_t y) const;

    std::int32_t seed = 0;
};

}  // namespace terrain
