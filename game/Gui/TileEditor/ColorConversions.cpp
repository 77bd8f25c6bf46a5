/*
 * Converts colours between RGBA floats, HSV, packed 32-bit values and hex text, and samples
 * gradients. Channels are fractions from 0 to 1; the packed form holds red in the top byte, then
 * green, blue and alpha. Text becomes a colour through parseHexColor and colorOfHexValue, and goes
 * back through hexValueOf and formatHexColor.
 */
#include "game/Gui/TileEditor/ColorConversions.h"

#include <cctype>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace tilebuilder {

// The result carries hue in r, saturation in g and value in b. For (0, 0.5, 1) blue is highest, so
// the hue is (0 - 0.5) / 1 + 4 = 3.5 sixths, about 0.583.
Hsva rgbToHsv(float r, float g, float b, float a)
{
    Hsva out{0.0f, 0.0f, 0.0f, a};
    float low = g > r ? r : g;
    if (!(b > low)) low = b;
    float high = r > g ? r : g;
    if (!(high > b)) high = b;
    out.b = high;
    const float delta = high - low;
    // Greys and black have no hue, and would divide by zero below; they keep hue and saturation 0.
    if (delta < 0.00001f || !(high > 0.0f)) return out;
    out.g = delta / high;
    float hue;
    // Ties take the first formula: red before green before blue.
    if (r >= high) {
        hue = (g - b) / delta;
    } else if (g >= high) {
        hue = (b - r) / delta + 2.0f;
    } else {
        hue = (r - g) / delta + 4.0f;
    }
    hue *= 0.16666667f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    if (hue < 0.0f) hue += 1.0f;
    out.r = hue;
    return out;
}

Color4 hsvToRgb(float h, float s, float v, float a)
{
    Color4 out{0.0f, 0.0f, 0.0f, a};
    if (!(s > 0.0f)) {
        out.r = out.g = out.b = v;
        return out;
    }
    float h6 = h * 6.0f;
    // A hue of exactly 1 is red again; the nudge keeps it in sector 5 instead of the default case.
    if (h6 >= 6.0f) h6 -= 0.00001f;
    const int i = int(std::floor(h6));
    const float f = h6 - float(i);
    const float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
    case 0: out.r = v, out.g = t, out.b = p; break;
    case 1: out.r = q, out.g = v, out.b = p; break;
    case 2: out.r = p, out.g = v, out.b = t; break;
    case 3: out.r = p, out.g = q, out.b = v; break;
    case 4: out.r = t, out.g = p, out.b = v; break;
    case 5: out.r = v, out.g = p, out.b = q; break;
    default: break;  // a hue outside 0 to 1
    }
    return out;
}

std::string formatHexColor(std::uint32_t value)
{
    std::ostringstream stream;
    stream << std::hex << std::nouppercase << std::setw(8) << std::setfill('0') << value;
    return stream.str();
}

std::uint32_t hexValueOf(const Color4& c)
{
    // Fractions are cut, not rounded: 0.5 gives 127, or 7f.
    const auto byte = [](float v) { return std::uint32_t(std::int64_t(v * 255.0f)) & 0xFFu; };
    return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

std::uint32_t parseHexColor(const std::string& text)
{
    if (text.size() < 8) return 0xFFFFFFFFu;
    const std::size_t hash = text.find('#');
    std::string digits = hash == std::string::npos ? text : text.substr(hash + 1, 8);
    for (char& c : digits) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Leading digits only, and never more than 32 bits of them.
    std::uint32_t value = 0;
    // "#12xy5678" stops at the x and gives 0x12.
    for (std::size_t i = 0; i < digits.size() && i < 8 && std::isxdigit(static_cast<unsigned char>(digits[i])); ++i) {
        const char c = digits[i];
        value = value << 4 | std::uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

Color4 colorOfHexValue(std::uint32_t v)
{
    const float k = 0.003921569f;
    return {float(v >> 24) * k, float((v >> 16) & 255u) * k, float((v >> 8) & 255u) * k, float(v & 255u) * k};
}

// Stops must be in ascending order of position.
Color4 sampleGradient(const GradientStops& stops, float t)
{
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (stops[i].position < t) continue;
        if (i == 0) return stops[0].color;
        const GradientStop& p = stops[i - 1];
        // The previous stop lies strictly before t and this one at or after it, so the divisor is
        // above zero even where two stops share a position.
        const float f = (t - p.position) / (stops[i].position - p.position);
        const Color4& a = p.color;
        const Color4& b = stops[i].color;
        return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b), a.a + f * (b.a - a.a)};
    }
    return {};
}

}  // namespace tilebuilder
