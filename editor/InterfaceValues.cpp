/*
 * Converts between editor values and the text, slider positions, window positions and packed
 * colours that widgets use. The functions depend only on their arguments, and toggleGrassItem
 * alone changes one of them. Text that cannot be read gives an empty optional, false or a fallback
 * value, not an exception.
 */
#include "editor/InterfaceValues.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ordwright {

OpacityView opacityView(float opacity)
{
    // The cast drops the fraction: 0.25 gives 249, shown as "24.9%".
    const int g = static_cast<int>(opacity * 999.99994f);
    return {std::to_string(g / 10) + "." + std::to_string(g % 10) + "%", g};
}

BrushSizeView brushSizeView(float size)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", size);
    // The slider ignores the fraction that the text shows: 2.75 reads "2.75" but stands at 8.
    return {text, 4 * static_cast<int>(size)};
}

bool isReadableColourText(const std::string& text)
{
    if (text.size() < 6)
        return true;
    const std::size_t hash = text.find('#');
    const std::string digits = hash == std::string::npos ? text.substr(0, 6) : text.substr(hash + 1, 6);
    // The length is checked again because a '#' can leave too few characters: "#12345" has six but
    // only five digits.
    return digits.size() == 6 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::optional<float> parseDecimal(const std::string& text)
{
    // strtof would skip leading whitespace, and empty text would pass the end test below as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    // Hexadecimal, infinity and NaN forms are no decimal numbers.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) ||
        text.find_first_of("xXnN") != std::string::npos)
        return std::nullopt;
    return value;
}

int cellsOfSizeText(const std::string& text)
{
    if (text == "128x128")
        return 2;
    if (text == "256x256")
        return 4;
    if (text == "512x512")
        return 8;
    if (text == "1024x1024")
        return 16;
    return 1;
}

std::optional<int> typeOfTypeText(const std::string& text)
{
    if (text == "Terrain")
        return 0;
    if (text == "Dungeon")
        return 1;
    return std::nullopt;
}

WindowPosition centredPosition(int viewWidth, int viewHeight, int width, int height)
{
    return {(viewWidth - width) / 2, (viewHeight - height) / 2};
}

WindowPosition helperPosition(int viewWidth, int viewHeight, int width, int height)
{
    return {viewWidth - width - 20, (viewHeight - height) / 2};
}

std::vector<std::int32_t> toggleGrassItem(std::vector<GrassItem>& items, const std::string& name, bool selected)
{
    std::vector<std::int32_t> selection;
    // The selection is rebuilt from all items: selecting "A" in A, B, A with B already selected
    // returns 0, 1, 2.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == name)
            items[i].selected = selected;
        if (items[i].selected)
            selection.push_back(static_cast<std::int32_t>(i));
    }
    return selection;
}

std::uint32_t withColourByte(std::uint32_t packed, int channel, int value)
{
    const int shift = 8 * channel;
    // Replacing channel 1 of 0xFF112233 with 0x80 gives 0xFF118033. The value is cut to its low
    // byte, and channels 0 to 3 keep the shift within 32 bits.
    return (packed & ~(0xFFu << shift)) | (std::uint32_t(value & 0xFF) << shift);
}

int colourByte(std::uint32_t packed, int channel) { return int((packed >> (8 * channel)) & 0xFF); }

}  // namespace ordwright
