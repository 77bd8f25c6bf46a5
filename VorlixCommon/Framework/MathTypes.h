#pragma once
// Plain vector types shared by engine and game code; no maths, just the layout.

struct Vec3f {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend bool operator==(const Vec3f&, const Vec3f&) = default;
};
