#pragma once
// Plain vector types shared by engine and game code; no maths, just the layout.

struct Vec3f {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend bool operator==(const Vec3f&, const Vec3f&) = default;
};

// A quaternion x, y, z, w with w the scalar part; p * q applies q first.
struct Quatf {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    friend bool operator==(const Quatf&, const Quatf&) = default;
};
