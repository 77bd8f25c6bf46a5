/*
 * Converts colours between ColorF, packed words and hex text by treating a word as four bytes
 * picked out by shift. Text goes through the text-order word both ways, so parsing and formatting
 * share one layout, and the two word orders differ only in the shifts they pass.
 */
#include "VorlixCommon/Scripting/ColorConversion.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {
constexpr float kByteScale = 0.003921569f;  // 1/255 in single precision

float channel(std::uint32_t word, int shift)
{
    return float((word >> shift) & 0xFFu) * kByteScale;
}

// 0.5 gives 127.5 and so 127, 1.5 gives 382 and so 126, while infinity and NaN give 0.
std::uint32_t channelByte(float value)
{
    // Truncation of the product; values far outside 0..1 (or NaN) keep the low byte of a
    // saturated 64-bit conversion instead of overflowing.
    const double scaled = double(value * 255.0f);
    std::int64_t whole = 0;
    // The bound lies just under 2^63, about 9.22e18, so the cast stays in range.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.0e18)
        whole = std::int64_t(scaled);
    return std::uint32_t(whole) & 0xFFu;
}
}  // namespace

ColorF colorFromTextOrderWord(std::uint32_t word)
{
    return {channel(word, 24), channel(word, 16), channel(word, 8), channel(word, 0)};
}

ColorF colorFromByteOrderWord(std::uint32_t word)
{
    return {channel(word, 0), channel(word, 8), channel(word, 16), channel(word, 24)};
}

ColorF colorFromHexText(const std::string& text)
{
    if (text.size() < 6)
        return colorFromTextOrderWord(0xFFFFFFFFu);
    std::size_t start = text.find_first_not_of('#');
    if (start == std::string::npos)
        start = 0;
    // "#ff8000" leaves ff8000, becomes ff8000ff and reads as red 1, green about 0.5, blue 0, alpha
    // 1.
    std::string digits = text.substr(start, 8);
    if (digits.size() == 6)
        digits += "ff";
    std::uint32_t word = 0;
    for (char c : digits) {
        const int lower = std::tolower(static_cast<unsigned char>(c));
        int value = 0;
        if (lower >= '0' && lower <= '9') value = lower - '0';
        else if (lower >= 'a' && lower <= 'f') value = lower - 'a' + 10;
        else break;
        word = (word << 4) | std::uint32_t(value);
    }
    return colorFromTextOrderWord(word);
}

std::string colorToHexText(const ColorF& color)
{
    const std::uint32_t word = (channelByte(color.r) << 24) | (channelByte(color.g) << 16) |
                               (channelByte(color.b) << 8) | channelByte(color.a);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", word);
    return text;
}
