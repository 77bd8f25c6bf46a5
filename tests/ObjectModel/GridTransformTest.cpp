/*
 * Checks the integer transforms that place things on the grid: quarter turns, products, inverses,
 * their use on points and vectors, conversion to Bullet's float transform, and the numeric codes
 * for axes. The tests compare exactly, with no tolerance, because the grid values are integers and
 * the float results chosen here have exact binary forms. One helper builds the full set of
 * orientations, and two tests run through it to check general rules.
 */
#include <gtest/gtest.h>

#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

namespace {
const Vec3i X{1, 0, 0};
const Vec3i Y{0, 1, 0};
const Vec3i Z{0, 0, 1};

// The matrix is indexed row first, so column c is the direction to which the rotation sends axis
// c.
Vec3i column(const IntTransform& t, int c) { return {t.m[0][c], t.m[1][c], t.m[2][c]}; }

// All 24 axis-aligned orientations, as products of quarter turns.
std::vector<IntTransform> allRotations()
{
    // Six directions for `up` times four spins about it give the 24.
    std::vector<IntTransform> out;
    for (const Vec3i& up : {X, Y, Z, -X, -Y, -Z}) {
        // Bring Z onto `up`, then spin about it.
        IntTransform toUp = mat4iIdentity();
        // Z cross -Z is zero and names no axis, so this direction needs a half turn about X. For
        // X, for example, Z cross X is Y, and one quarter turn about Y carries Z onto X.
        if (up == -Z) toUp = rotatePlacement(X, 2);
        else if (up != Z) toUp = rotatePlacement(Z.cross(up), 1);
        for (int n = 0; n < 4; ++n) out.push_back(mat4iMultiply(rotatePlacement(up, n), toUp));
    }
    return out;
}
}  // namespace

TEST(GridTransform, QuarterTurnsFollowTheRightHandRule)
{
    const IntTransform r = rotatePlacement(Z, 1);
    EXPECT_EQ(column(r, 0), Y);
    EXPECT_EQ(column(r, 1), -X);
    EXPECT_EQ(column(r, 2), Z);
    EXPECT_EQ(r.getOffset(), Vec3i::ZERO);

    for (const Vec3i& a : {X, Y, Z, -X, -Y, -Z}) {
        EXPECT_EQ(rotatePlacement(a, 0), mat4iIdentity());
        EXPECT_EQ(rotatePlacement(a, 4), mat4iIdentity());
        // Turns count modulo 4, negative ones included: -1 becomes 3 and -6 becomes 2. The %
        // operator alone would leave -2 for -6.
        EXPECT_EQ(rotatePlacement(a, -1), rotatePlacement(a, 3));
        EXPECT_EQ(rotatePlacement(a, -6), rotatePlacement(a, 2));
        // A half turn negates the two other axes and keeps the axis itself.
        for (const Vec3i& v : {X, Y, Z}) {
            const Vec3i turned = rotateVec3iQuarterTurns(v, a, 2);
            EXPECT_EQ(turned, a.abs() == v ? v : -v) << a << " " << v;
        }
        // A vector along the axis stays as it is for any number of turns, its length included.
        for (int n = -3; n < 8; ++n) EXPECT_EQ(rotateVec3iQuarterTurns(a * 3, a, n), a * 3);
    }
    // Turning about -Z is turning about Z the other way.
    EXPECT_EQ(rotatePlacement(-Z, 1), rotatePlacement(Z, 3));
}

TEST(GridTransform, ProductInverseAndApplication)
{
    // B acts first: the point turns onto Y, then moves by X.
    const IntTransform ab = mat4iMultiply(mat4iTranslation({1, 0, 0}), rotatePlacement(Z, 1));
    // In the other order the point would move to (2, 0, 0) first and end at (0, 2, 0).
    EXPECT_EQ(ab.transformPoint({1, 0, 0}), Vec3i(1, 1, 0));

    EXPECT_EQ(mat4iInverse(mat4iTranslation({4, 8, -2})), mat4iTranslation({-4, -8, 2}));
    // Directions take the rotation and ignore the offset.
    EXPECT_EQ(mat4iRotateVector(mat4iTranslation({5, 5, 5}), {2, -3, 7}), Vec3i(2, -3, 7));

    const IntTransform move = mat4iTranslation({3, -7, 11});
    for (const IntTransform& rotation : allRotations()) {
        const IntTransform inverse = mat4iInverse(rotation);
        // The inverse of a pure rotation is its transpose, so rows and columns swap.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(inverse.m[r][c], rotation.m[c][r]);
        EXPECT_EQ(inverse.getOffset(), Vec3i::ZERO);

        const IntTransform rigid = mat4iMultiply(move, rotation);
        // With an offset present the inverse must also turn the negated offset back, so the
        // product is tried from both sides.
        EXPECT_EQ(mat4iMultiply(rigid, mat4iInverse(rigid)), mat4iIdentity());
        EXPECT_EQ(mat4iMultiply(mat4iInverse(rigid), rigid), mat4iIdentity());
        const Vec3i p{2, 5, -4};
        EXPECT_EQ(mat4iInverse(rigid).transformPoint(rigid.transformPoint(p)), p);
    }
}

TEST(GridTransform, AllTwentyFourOrientationsAreDistinctSignedPermutations)
{
    const std::vector<IntTransform> rotations = allRotations();
    for (size_t i = 0; i < rotations.size(); ++i) {
        const IntTransform& r = rotations[i];
        // Right-handed: x cross y gives z.
        EXPECT_EQ(column(r, 0).cross(column(r, 1)), column(r, 2));
        EXPECT_EQ(r.m[3], (std::array<std::int32_t, 4>{0, 0, 0, 1}));
        for (size_t j = 0; j < i; ++j) EXPECT_NE(r, rotations[j]) << i << " " << j;
    }
}

TEST(GridTransform, AxesFromColumnsAndFloatPlacement)
{
    const IntTransform axes = mat4iFromAxes(Y, -X, Z);
    EXPECT_EQ(axes, rotatePlacement(Z, 1));

    // A grid cell is a quarter of a unit: 4, 8 and -2 become 1, 2 and -0.5.
    const btTransform moved = placementToTransform(mat4iTranslation({4, 8, -2}));
    EXPECT_EQ(moved.getOrigin(), btVector3(1.0f, 2.0f, -0.5f));
    EXPECT_EQ(moved.getBasis(), btMatrix3x3::getIdentity());

    // Basis rows are the rotation rows, so the basis maps X to the rotation's first column.
    const btTransform turned = placementToTransform(mat4iMultiply(mat4iTranslation({1, 2, 3}), rotatePlacement(Z, 1)));
    EXPECT_EQ(turned.getBasis() * btVector3(1, 0, 0), btVector3(0, 1, 0));
    EXPECT_EQ(turned.getOrigin(), btVector3(0.25f, 0.5f, 0.75f));
}

TEST(GridTransform, AxisCodes)
{
    const std::vector<std::pair<Vec3i, int>> codes = {
        {X, 1}, {Y, 2}, {Z, 3}, {-X, -1}, {-Y, -2}, {-Z, -3}};
    for (const auto& [axis, code] : codes) {
        EXPECT_EQ(Vec3i::toAxis(axis), code);
        Vec3i v{9, 9, 9};
        EXPECT_EQ(v.fromAxis(code), axis);
    }
    for (const Vec3i& notAxis : {Vec3i::ZERO, Vec3i{2, 0, 0}, Vec3i{1, 1, 0}})
        EXPECT_EQ(Vec3i::toAxis(notAxis), 0) << notAxis;
    // Zero is also what toAxis returns for a vector that is no axis. fromAxis leaves its vector
    // unchanged on such codes, so the old value shows through.
    for (int code : {0, 4, -4, 100}) {
        Vec3i v{9, 8, 7};
        EXPECT_EQ(v.fromAxis(code), Vec3i(9, 8, 7)) << code;
    }
    // Only the negative component counts: -2 + 10 is 8, while 3 and 0 add nothing to their 10. The
    // next line is the mirror image.
    EXPECT_EQ(Vec3i(-2, 3, 0).addNegativeParts({10, 10, 10}), Vec3i(8, 10, 10));
    EXPECT_EQ(Vec3i(-2, 3, 0).addPositiveParts({10, 10, 10}), Vec3i(10, 13, 10));
    // Joint maps are ordered by x, then y, then z, as signed values.
    EXPECT_LT(Vec3i(-1, 5, 5), Vec3i(0, -5, -5));
    // Equal x passes the decision to y, and z is not reached, although 9 is greater than -9.
    EXPECT_LT(Vec3i(0, -1, 9), Vec3i(0, 0, -9));
}
