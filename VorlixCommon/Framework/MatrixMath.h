#pragma once
// Small pure operations on 4 x 4 matrices, quaternions and vectors.
//
// Matrices are 16 floats, column-major: row r, column c at index 4c + r; vectors are columns
// (M * v), the translation of an affine matrix is in elements 12 to 14, and A * B applies B
// first. Quaternions are Quatf (x, y, z, w), w the scalar.
#include "VorlixCommon/Framework/MathTypes.h"

#include <cmath>
#include <cstdint>
#include <string>

// out = a * b. Both operands are read before out is written, so out may be a or b.
inline float* multiplyMatrix4(float* out, const float* a, const float* b)
{
    float left[16];
    float right[16];
    for (int i = 0; i < 16; ++i) {
        left[i] = a[i];
        right[i] = b[i];
    }
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) out[4 * c + r] += left[4 * k + r] * right[4 * c + k];
    return out;
}

// The rotation matrix of q, without normalising q.
inline float* quatToMatrix4(float* out, const Quatf& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    out[0] = 1.0f - 2.0f * (yy + zz);
    out[1] = 2.0f * (xy + wz);
    out[2] = 2.0f * (xz - wy);
    out[4] = 2.0f * (xy - wz);
    out[5] = 1.0f - 2.0f * (xx + zz);
    out[6] = 2.0f * (yz + wx);
    out[8] = 2.0f * (xz + wy);
    out[9] = 2.0f * (yz - wx);
    out[10] = 1.0f - 2.0f * (xx + yy);
    out[15] = 1.0f;
    return out;
}

inline Vec3f vec3Cross(const Vec3f& a, const Vec3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v rotated by q; a quaternion that is not of unit length also scales the result.
inline Vec3f& quatRotateVec3(Vec3f& out, const Quatf& q, const Vec3f& v)
{
    const Vec3f u{q.x, q.y, q.z};
    const Vec3f t = vec3Cross(u, v);
    const Vec3f ut = vec3Cross(u, t);
    out = {v.x + 2.0f * (q.w * t.x + ut.x), v.y + 2.0f * (q.w * t.y + ut.y), v.z + 2.0f * (q.w * t.z + ut.z)};
    return out;
}

inline Vec3f vec3FromInts(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

inline Vec3f& vec3MulComponents(Vec3f& out, const Vec3f& a, const Vec3f& b)
{
    out = {a.x * b.x, a.y * b.y, a.z * b.z};
    return out;
}

// Decimal text: "-42", "0".
inline std::string toString(std::int32_t value) { return std::to_string(value); }

// The shortest-arc rotation that turns the up axis (0, 0, 1) toward v; straight down is the half
// turn (-1, 0, 0, 0). The zero vector has no direction and gives the identity.
inline Quatf quatFromTo(const Vec3f& v)
{
    const float lengths = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float dot = v.z;
    if (lengths == 0.0f) return {};
    if (dot / lengths == -1.0f) return {-1.0f, 0.0f, 0.0f, 0.0f};
    Quatf q{-v.y, v.x, 0.0f, lengths + dot};
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q.x /= norm;
    q.y /= norm;
    q.z /= norm;
    q.w /= norm;
    return q;
}
