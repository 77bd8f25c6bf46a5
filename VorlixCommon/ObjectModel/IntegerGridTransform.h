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

struct Vec3i {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    constexpr Vec3i() = default;
    constexpr Vec3i(std::int32_t ax, std::int32_t ay, std::int32_t az) : x(ax), y(ay), z(az) {}

    static const Vec3i ZERO;

    constexpr std::int32_t& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    constexpr std::int32_t operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }

    // Ordered by x, then y, then z, each as a signed integer (the joint maps of child shapes
    // rely on this order).
    friend constexpr bool operator==(const Vec3i&, const Vec3i&) = default;
    friend constexpr auto operator<=>(const Vec3i&, const Vec3i&) = default;

    constexpr Vec3i operator+(const Vec3i& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3i operator-(const Vec3i& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3i operator-() const { return {-x, -y, -z}; }
    constexpr Vec3i operator*(std::int32_t s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3i& operator+=(const Vec3i& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3i& operator-=(const Vec3i& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }

    constexpr std::int32_t dot(const Vec3i& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3i cross(const Vec3i& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr Vec3i abs() const { return {x < 0 ? -x : x, y < 0 ? -y : y, z < 0 ? -z : z}; }
    static constexpr Vec3i min(const Vec3i& a, const Vec3i& b)
    {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vec3i max(const Vec3i& a, const Vec3i& b)
    {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }

    // other + min(this, 0) and other + max(this, 0) per component: with this as a (possibly
    // negative) cell-box size and other as its position they give the box's low and high corners.
    constexpr Vec3i addNegativeParts(const Vec3i& other) const
    {
        return {other.x + (x < 0 ? x : 0), other.y + (y < 0 ? y : 0), other.z + (z < 0 ? z : 0)};
    }
    constexpr Vec3i addPositiveParts(const Vec3i& other) const
    {
        return {other.x + (x > 0 ? x : 0), other.y + (y > 0 ? y : 0), other.z + (z > 0 ? z : 0)};
    }

    // Axis codes: +X 1, +Y 2, +Z 3, -X -1, -Y -2, -Z -3; any other vector gives 0.
    static constexpr std::int32_t toAxis(const Vec3i& v)
    {
        if (v == Vec3i(1, 0, 0)) return 1;
        if (v == Vec3i(0, 1, 0)) return 2;
        if (v == Vec3i(0, 0, 1)) return 3;
        if (v == Vec3i(-1, 0, 0)) return -1;
        if (v == Vec3i(0, -1, 0)) return -2;
        if (v == Vec3i(0, 0, -1)) return -3;
        return 0;
    }
    // Sets this vector to the unit axis of the code; 0 and codes outside -3..3 leave it unchanged.
    constexpr Vec3i& fromAxis(std::int32_t code)
    {
        if (code == 0 || code < -3 || code > 3) return *this;
        std::int32_t sign = code < 0 ? -1 : 1;
        std::int32_t axis = (code < 0 ? -code : code) - 1;
        *this = Vec3i();
        (*this)[axis] = sign;
        return *this;
    }
};

inline constexpr Vec3i Vec3i::ZERO{0, 0, 0};

std::ostream& operator<<(std::ostream& stream, const Vec3i& v);

class BitStream;
// A Vec3i travels as one 12-byte value reversed as a whole: z, y, x, each big-endian.
void writeVec3i(BitStream& stream, const Vec3i& v);
// False, leaving v unchanged, when the stream ends early.
[[nodiscard]] bool readVec3i(BitStream& stream, Vec3i& v);

template <>
struct std::hash<Vec3i> {
    std::size_t operator()(const Vec3i& v) const noexcept
    {
        std::uint64_t h = static_cast<std::uint32_t>(v.x);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(v.y);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(v.z);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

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
