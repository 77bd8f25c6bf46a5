#pragma once
// Colours as four floats (0..1), packed 32-bit words and hexadecimal text.
//   text-order word: red in bits 24-31, then green, blue, alpha in bits 0-7
//   byte-order word: alpha in bits 24-31, then blue, green, red in bits 0-7 (red first in memory)
#include <cstdint>
#include <string>

struct ColorF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

ColorF colorFromTextOrderWord(std::uint32_t word);
ColorF colorFromByteOrderWord(std::uint32_t word);
// Leading '#' are skipped, six digits get an opaque alpha, text shorter than six characters is
// opaque white. Reading stops at the first character that is not a hex digit.
ColorF colorFromHexText(const std::string& text);
// Eight lower-case digits; a channel outside 0..1 keeps the low byte of channel * 255.
std::string colorToHexText(const ColorF& color);
