#pragma once
// Effect parameters as tagged values on the wire: a one-byte tag, then a payload whose size
// depends on the tag.
//
//   1: u16   2, 3: u32   4, 5, 6: two, three, four u32   7: one 16-byte value
//   8: a signed 8-bit length n, then n bytes of text (no terminator)   other tags: nothing
//
// Multi-byte values travel in the bit stream's big-endian order; the 16-byte value is reversed as
// a whole.
#include <array>
#include <cstdint>
#include <string>

class BitStream;

struct TaggedValue {
    static constexpr std::uint8_t kMaxTextBytes = 14;

    std::uint8_t tag = 0;
    // 16-bit value, one to four 32-bit values, the 16-byte value, or text: the length in byte 0,
    // byte 1 zero, up to 14 bytes of text from byte 2.
    std::array<std::uint8_t, 16> payload{};

    std::uint16_t u16() const;
    std::uint32_t u32(int index) const;
    void setU16(std::uint16_t value);
    void setU32(int index, std::uint32_t value);
    std::string text() const;
    // False when the text does not fit.
    bool setText(const std::string& text);
};

// Reads one value. False when the stream ends before the payload or a text length is negative or
// above 14: the value is then not to be used. An overlong text's bytes are still read past, so
// the caller's next read starts after the value.
bool readTaggedValue(TaggedValue& value, BitStream& stream);
void writeTaggedValue(const TaggedValue& value, BitStream& stream);
