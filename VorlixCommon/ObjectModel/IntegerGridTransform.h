#pragma once
// Integer grid maths of the body grid: cell vectors, unit axis codes and the exact integer
// transforms that placements, merges, splits and joint attachments are moved with.
// One grid cell is 0.25 world units; only placementToTransform turns cells into units.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Vec3i.h"

class BitStream;
// A Vec3i travels as one 12-byte value reversed as a whole: z, y, x, each big-endian.
void writeVec3i(BitStream& stream, const Vec3i& v);
// False, leaving v unchanged, when the stream ends early.
[[nodiscard]] bool readVec3i(BitStream& stream, Vec3i& v);

// A rigid transform of grid coordinates: a 4 x 4 int32 matrix in row order whose fourth row is
// always (0, 0, 0, 1). The rotation (upper-left 3 x 3) is a signed permutation; its columns are
// the images of the x, y and z axes. The offset (column 3) is in cells. A point p maps to R p + t.
struct IntTransform {
    std::array<std::array<std::int32_t, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    friend constexpr bool operator==(const IntTransform&, const IntTransform&) = default;

    Vec3i getOffset() const { return {m[0][3], m[1][3], m[2][3]}; }
    // R p + t.
    Vec3i transformPoint(const Vec3i& p) const;
};

std::ostream& operator<<(std::ostream& stream, const IntTransform& t);

IntTransform mat4iIdentity();
IntTransform mat4iFromAxes(const Vec3i& a, const Vec3i& b, const Vec3i& c);
IntTransform mat4iTranslation(const Vec3i& t);
// Right-hand rule about a unit axis; n is taken modulo 4, so -1 turns the other way.
Vec3i rotateVec3iQuarterTurns(const Vec3i& v, const Vec3i& axis, std::int32_t n);
IntTransform rotatePlacement(const Vec3i& axis, std::int32_t n);
// A x B: applied to a point, B acts first.
IntTransform mat4iMultiply(const IntTransform& a, const IntTransform& b);
// R v; the offset is not added.
Vec3i mat4iRotateVector(const IntTransform& m, const Vec3i& v);
// Inverse of a rigid transform whose rotation is a signed permutation.
IntTransform mat4iInverse(const IntTransform& m);
// The float transform of a placement: basis rows are the rotation rows, the origin is the offset
// in world units.
btTransform placementToTransform(const IntTransform& m);
