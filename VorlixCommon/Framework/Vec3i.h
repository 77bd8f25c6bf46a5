#pragma once
// Integer cell vectors. Every sum, difference and product is taken in 64 bits and held to the
// 32-bit range, so coordinates from any record saturate at the range's ends instead of wrapping
// round to the far side of the grid.
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>

constexpr std::int32_t clampToInt32(std::int64_t value)
{
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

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

    constexpr Vec3i operator+(const Vec3i& o) const { return {add(x, o.x), add(y, o.y), add(z, o.z)}; }
    constexpr Vec3i operator-(const Vec3i& o) const { return {sub(x, o.x), sub(y, o.y), sub(z, o.z)}; }
    constexpr Vec3i operator-() const { return {sub(0, x), sub(0, y), sub(0, z)}; }
    constexpr Vec3i operator*(std::int32_t s) const { return {mul(x, s), mul(y, s), mul(z, s)}; }
    constexpr Vec3i& operator+=(const Vec3i& o) { return *this = *this + o; }
    constexpr Vec3i& operator-=(const Vec3i& o) { return *this = *this - o; }

    // Exact in 64 bits.
    constexpr std::int64_t dot64(const Vec3i& o) const
    {
        return std::int64_t(x) * o.x + std::int64_t(y) * o.y + std::int64_t(z) * o.z;
    }
    constexpr std::int32_t dot(const Vec3i& o) const { return clampToInt32(dot64(o)); }
    constexpr Vec3i cross(const Vec3i& o) const
    {
        return {clampToInt32(std::int64_t(y) * o.z - std::int64_t(z) * o.y),
                clampToInt32(std::int64_t(z) * o.x - std::int64_t(x) * o.z),
                clampToInt32(std::int64_t(x) * o.y - std::int64_t(y) * o.x)};
    }
    constexpr Vec3i abs() const { return {x < 0 ? sub(0, x) : x, y < 0 ? sub(0, y) : y, z < 0 ? sub(0, z) : z}; }
    // x * y * z, exact.
    constexpr std::int64_t volume() const { return std::int64_t(x) * y * z; }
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
        return {add(other.x, x < 0 ? x : 0), add(other.y, y < 0 ? y : 0), add(other.z, z < 0 ? z : 0)};
    }
    constexpr Vec3i addPositiveParts(const Vec3i& other) const
    {
        return {add(other.x, x > 0 ? x : 0), add(other.y, y > 0 ? y : 0), add(other.z, z > 0 ? z : 0)};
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

    static constexpr std::int32_t add(std::int32_t a, std::int32_t b) { return clampToInt32(std::int64_t(a) + b); }
    static constexpr std::int32_t sub(std::int32_t a, std::int32_t b) { return clampToInt32(std::int64_t(a) - b); }
    static constexpr std::int32_t mul(std::int32_t a, std::int32_t b) { return clampToInt32(std::int64_t(a) * b); }
};

inline constexpr Vec3i Vec3i::ZERO{0, 0, 0};

std::ostream& operator<<(std::ostream& stream, const Vec3i& v);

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
