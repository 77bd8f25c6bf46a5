/*
 * Checks the matrix, quaternion and vector helpers against results worked out by hand. Matrices
 * are 16 floats in column order with the translation in elements 12 to 14, and quaternions are x,
 * y, z, w with the real part last. Where a helper both fills an output argument and returns a
 * value, the tests look at both.
 */
#include "VorlixCommon/Framework/MatrixMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees, the half angle of the quarter turns used below.
constexpr float kHalfSqrt2 = 0.70710678f;

void expectVecNear(const Vec3f& actual, const Vec3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Treats v as a point with a fourth component of 1, so the translation is added; the bottom row is
// ignored.
Vec3f transformPoint(const float* m, const Vec3f& v)
{
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
}

TEST(MatrixMath, ProductAppliesTheRightOperandFirstAndMayWriteOverAnOperand)
{
    float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    float rotation[16];
    quatToMatrix4(rotation, Quatf{0, 0, kHalfSqrt2, kHalfSqrt2});

    float tr[16];
    multiplyMatrix4(tr, translation, rotation);
    EXPECT_FLOAT_EQ(tr[12], 1.0f);
    EXPECT_FLOAT_EQ(tr[13], 2.0f);
    EXPECT_FLOAT_EQ(tr[14], 3.0f);

    float rt[16];
    multiplyMatrix4(rt, rotation, translation);
    // Here the translation comes first: the quarter turn about z takes (1, 2, 3) to (-2, 1, 3).
    expectVecNear({rt[12], rt[13], rt[14]}, {-2.0f, 1.0f, 3.0f});

    float inPlace[16];
    for (int i = 0; i < 16; ++i) inPlace[i] = rotation[i];
    // The output is also the left operand, so the product must not read elements it has already
    // overwritten.
    multiplyMatrix4(inPlace, inPlace, translation);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(inPlace[i], rt[i]) << i;
}

TEST(MatrixMath, QuaternionsTurnVectorsCounterClockwise)
{
    float identity[16];
    quatToMatrix4(identity, Quatf{});
    // Indexes 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(identity[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

    float aboutZ[16];
    quatToMatrix4(aboutZ, Quatf{0, 0, kHalfSqrt2, kHalfSqrt2});
    expectVecNear(transformPoint(aboutZ, {1, 0, 0}), {0, 1, 0});

    Vec3f out;
    expectVecNear(quatRotateVec3(out, Quatf{kHalfSqrt2, 0, 0, kHalfSqrt2}, {0, 1, 0}), {0, 0, 1});
    expectVecNear(out, {0, 0, 1});
    // Rotating a vector and transforming it by the matrix of the same quaternion agree.
    const Quatf q{0.1f, -0.5f, 0.3f, 0.8f};
    float m[16];
    quatToMatrix4(m, q);
    // The squares of q sum to 0.99, so both formulas must agree for a quaternion slightly off unit
    // length too.
    expectVecNear(quatRotateVec3(out, q, {0.3f, 2.0f, -1.0f}), transformPoint(m, {0.3f, 2.0f, -1.0f}));
}

TEST(MatrixMath, ShortestArcFromTheUpAxis)
{
    const struct {
        Vec3f to;
        Quatf expected;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0, 1}},
        {{0, 0, -5}, {-1, 0, 0, 0}},
        {{0, 1, 0}, {-kHalfSqrt2, 0, 0, kHalfSqrt2}},
        {{0, 0, 0}, {0, 0, 0, 1}},
    };
    // The length of the target does not matter. Straight down has no single shortest arc, and the
    // half turn about x is the one expected; a zero vector gives the identity.
    for (const auto& c : cases) {
        const Quatf q = quatFromTo(c.to);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }
    Vec3f out;
    expectVecNear(quatRotateVec3(out, quatFromTo({0, 3, 0}), {0, 0, 1}), {0, 1, 0});
}

TEST(MatrixMath, VectorAndTextHelpers)
{
    const Vec3f v = vec3FromInts(-3, 0, 7);
    EXPECT_EQ(v, (Vec3f{-3.0f, 0.0f, 7.0f}));
    Vec3f out;
    EXPECT_EQ(vec3MulComponents(out, {1, 2, 3}, {4, -5, 0.5f}), (Vec3f{4, -10, 1.5f}));
    EXPECT_EQ(toString(-42), "-42");
    EXPECT_EQ(toString(0), "0");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(toString(-2147483647 - 1), "-2147483648");
}

}  // namespace
