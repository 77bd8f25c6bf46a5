#pragma once
// The colour editor's conversions: RGBA and HSVA (each four floats, nominally 0 to 1; hue 0 and 1
// are both red), the eight-digit hexadecimal text RRGGBBAA, and colour gradients sampled by stops.
#include <cstdint>
#include <string>
#include <vector>

namespace tilebuilder {

struct Color4 {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    bool operator==(const Color4& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4& o) const { return !(*this == o); }
};

// h, s, v and alpha in the four fields of a Color4.
using Hsva = Color4;

struct GradientStop {
    float position = 0.0f;
    Color4 color;
};
using GradientStops = std::vector<GradientStop>;

Hsva rgbToHsv(float r, float g, float b, float a);
Color4 hsvToRgb(float h, float s, float v, float a);
// Eight lower-case hexadecimal digits.
std::string formatHexColor(std::uint32_t value);
// Red in the top byte down to alpha in the low byte, each channel truncated times 255.
std::uint32_t hexValueOf(const Color4& color);
// The value of the text: all bits set (opaque white) for fewer than 8 characters; otherwise the
// leading hexadecimal digits after the first '#' (or of the whole text), in any case.
std::uint32_t parseHexColor(const std::string& text);
Color4 colorOfHexValue(std::uint32_t value);
// The colour at t between the stops around it; (0, 0, 0, 0) past the last stop.
Color4 sampleGradient(const GradientStops& stops, float t);

}  // namespace tilebuilder
