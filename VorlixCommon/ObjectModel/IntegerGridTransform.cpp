/*
 * Moves and turns grid cells in whole numbers, so that repeated steps gather no rounding error.
 * Quarter turns of single vectors supply the columns of a rotation, and products, inverses and
 * point transforms work on the resulting matrices. Matrix and rotation sums are formed in 64 bits
 * and then held to the int32 range, so a value too large stops at the limit instead of wrapping.
 * The functions share no changing state and can be called in any order.
 */
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"

#include <ostream>

#include "VorlixCommon/Network/BitStream.h"

namespace {
// Sine and cosine of 0, 90, 180 and 270 degrees, indexed by the number of quarter turns.
constexpr std::int32_t kQuarterSine[4] = {0, 1, 0, -1};
constexpr std::int32_t kQuarterCosine[4] = {1, 0, -1, 0};
}  // namespace

std::ostream& operator<<(std::ostream& stream, const IntTransform& t)
{
    stream << "[";
    for (int r = 0; r < 4; ++r) {
        stream << (r ? "; " : "") << t.m[r][0] << " " << t.m[r][1] << " " << t.m[r][2] << " " << t.m[r][3];
    }
    return stream << "]";
}

void writeVec3i(BitStream& stream, const Vec3i& v)
{
    const std::int32_t values[3] = {v.x, v.y, v.z};
    stream.writeCompound(values, 3);
}

bool readVec3i(BitStream& stream, Vec3i& v)
{
    // Reading into a local array first is what keeps v untouched when the stream runs out.
    std::int32_t values[3];
    if (!stream.readCompound(values, 3)) return false;
    v = {values[0], values[1], values[2]};
    return true;
}

Vec3i IntTransform::transformPoint(const Vec3i& p) const
{
    return mat4iRotateVector(*this, p) + getOffset();
}

IntTransform mat4iIdentity()
{
    return IntTransform{};
}

// The three vectors become the columns, the images of x, y and z. The fourth row comes from
// IntTransform's default.
IntTransform mat4iFromAxes(const Vec3i& a, const Vec3i& b, const Vec3i& c)
{
    IntTransform t;
    for (int r = 0; r < 3; ++r) {
        t.m[r][0] = a[r];
        t.m[r][1] = b[r];
        t.m[r][2] = c[r];
        t.m[r][3] = 0;
    }
    return t;
}

IntTransform mat4iTranslation(const Vec3i& offset)
{
    IntTransform t;
    t.m[0][3] = offset.x;
    t.m[1][3] = offset.y;
    t.m[2][3] = offset.z;
    return t;
}

Vec3i rotateVec3iQuarterTurns(const Vec3i& v, const Vec3i& axis, std::int32_t n)
{
    // The remainder in C++ keeps the sign, so 4 is added and the remainder taken again: n = -1
    // gives -1, then 3; n = 5 gives 1.
    const std::int32_t k = ((n % 4) + 4) % 4;
    const std::int32_t s = kQuarterSine[k];
    const std::int32_t c = kQuarterCosine[k];
    // Axis-angle formula in integers: c (v - a d) + a d + s (a x v), each component exact in
    // 64 bits before it is held to the 32-bit range.
    const std::int64_t d = axis.dot64(v);
    // For v = (1, 0, 0) turned once about (0, 0, 1), d is 0, c is 0 and s is 1, so the cross
    // product (0, 1, 0) is the result.
    const Vec3i crossed = axis.cross(v);
    Vec3i out;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t along = std::int64_t(axis[i]) * d;
        out[i] = clampToInt32((std::int64_t(v[i]) - along) * c + along + std::int64_t(crossed[i]) * s);
    }
    return out;
}

IntTransform rotatePlacement(const Vec3i& axis, std::int32_t n)
{
    return mat4iFromAxes(rotateVec3iQuarterTurns({1, 0, 0}, axis, n),
                         rotateVec3iQuarterTurns({0, 1, 0}, axis, n),
                         rotateVec3iQuarterTurns({0, 0, 1}, axis, n));
}

IntTransform mat4iMultiply(const IntTransform& a, const IntTransform& b)
{
    IntTransform out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            std::int64_t sum = 0;
            for (int k = 0; k < 4; ++k) sum += std::int64_t(a.m[i][k]) * b.m[k][j];
            out.m[i][j] = clampToInt32(sum);
        }
    }
    return out;
}

Vec3i mat4iRotateVector(const IntTransform& m, const Vec3i& v)
{
    Vec3i out;
    for (int r = 0; r < 3; ++r) out[r] = clampToInt32(Vec3i(m.m[r][0], m.m[r][1], m.m[r][2]).dot64(v));
    return out;
}

// The inverse of a signed permutation is its transpose, so no division is needed. A quarter turn
// about z with offset (2, 0, 0) inverts to the turn back with offset (0, 2, 0).
IntTransform mat4iInverse(const IntTransform& m)
{
    IntTransform out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out.m[r][c] = m.m[c][r];
    }
    // -(R^T t): each entry is the negated dot product of a column of R with t.
    const Vec3i t = m.getOffset();
    // The minus acts on the 64-bit dot product, so negating the lowest int32 can't overflow before
    // the clamp.
    for (int r = 0; r < 3; ++r) out.m[r][3] = clampToInt32(-Vec3i(m.m[0][r], m.m[1][r], m.m[2][r]).dot64(t));
    out.m[3] = {0, 0, 0, 1};
    return out;
}

btTransform placementToTransform(const IntTransform& m)
{
    btMatrix3x3 basis(btScalar(m.m[0][0]), btScalar(m.m[0][1]), btScalar(m.m[0][2]),
                      btScalar(m.m[1][0]), btScalar(m.m[1][1]), btScalar(m.m[1][2]),
                      btScalar(m.m[2][0]), btScalar(m.m[2][1]), btScalar(m.m[2][2]));
    btVector3 origin(btScalar(m.m[0][3]), btScalar(m.m[1][3]), btScalar(m.m[2][3]));
    // The matrix entries are copied as they are and the offset alone is scaled: 4 cells become 1.0
    // unit.
    return btTransform(basis, origin * btScalar(0.25));
}
