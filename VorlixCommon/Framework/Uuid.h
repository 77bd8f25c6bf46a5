#pragma once
// 128-bit identifiers of shapes, parts, tools, content items, tiles, worlds and users.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

// Sixteen bytes in text order: byte 0 holds the first two hexadecimal digits of the text form.
// Ordering is lexicographic over the bytes as unsigned values, so a Uuid keys ordered maps directly.
class Uuid {
public:
    static constexpr std::size_t kSize = 16;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const std::array<std::uint8_t, kSize>& bytes) : m_bytes(bytes) {}

    // A new version-4 identifier (RFC 4122 variant) drawn from the operating system's random
    // source; every call is an independent draw, nothing is kept between calls.
    static Uuid generateRandom();

    constexpr bool isNil() const
    {
        for (std::uint8_t b : m_bytes) {
            if (b != 0) return false;
        }
        return true;
    }

    constexpr std::uint8_t operator[](std::size_t index) const { return m_bytes[index]; }
    constexpr const std::array<std::uint8_t, kSize>& bytes() const { return m_bytes; }
    std::uint8_t* data() { return m_bytes.data(); }
    const std::uint8_t* data() const { return m_bytes.data(); }

    // 36 characters, lower-case, groups of 8-4-4-4-12 digits.
    std::string toString() const;

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};

// Text form. A stream width above 36 with right or internal adjustment pads on the left with
// the fill character, left adjustment pads on the right.
std::ostream& operator<<(std::ostream& stream, const Uuid& uuid);

// Raised by uuidFromString for text that is not exactly one identifier.
class BadUuidCast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "bad cast"; }
};

// Text to Uuid: digits of either case, dashes exactly where the text form has them, nothing
// before or after. Throws BadUuidCast otherwise.
Uuid uuidFromString(std::string_view text);

// The same conversion without the exception, for callers that read outside input.
std::optional<Uuid> tryUuidFromString(std::string_view text);

// The conversion scripts use: empty text and the nil text give the nil Uuid; anything else must
// be a lower-case version-4 identifier. Returns nothing when the text does not qualify, so the
// caller can raise its script error.
std::optional<Uuid> uuidFromScriptText(std::string_view text);

template <>
struct std::hash<Uuid> {
    std::size_t operator()(const Uuid& uuid) const noexcept
    {
        // FNV-1a over the bytes.
        std::uint64_t h = 14695981039346656037ull;
        for (std::uint8_t b : uuid.bytes()) {
            h ^= b;
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};
