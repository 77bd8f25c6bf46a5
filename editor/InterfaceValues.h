#pragma once
// The numbers behind the editor interface's widgets, apart from the widgets: what the opacity
// and brush-size boxes show and where their sliders stand, the texts they accept, the sizes and
// types of the new-tile dialog, where the dialogs sit and which grass items the grass tool paints.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ordwright {

// The opacity shown in tenths of a percent: 0.5 shows "49.9%" at slider position 499 (the factor
// stays just under 1000, so 1 shows "99.9%").
struct OpacityView {
    std::string text;
    int sliderPosition = 0;
};
OpacityView opacityView(float opacity);

// A brush size shows two decimals; its slider counts quarter units of the whole part.
struct BrushSizeView {
    std::string text;
    int sliderPosition = 0;
};
BrushSizeView brushSizeView(float size);

// The whole text as a decimal number; nothing for any other text.
std::optional<float> parseDecimal(const std::string& text);

// Whether the colour box can read a colour from the text: fewer than six characters read as
// white; otherwise the six characters after a '#' (or the first six) must all be hexadecimal
// digits.
bool isReadableColourText(const std::string& text);

// The new-tile dialog: "128x128" 2 cells a side up to "1024x1024" 16; any other text 1.
int cellsOfSizeText(const std::string& text);
// "Terrain" 0, "Dungeon" 1; nothing for other texts.
std::optional<int> typeOfTypeText(const std::string& text);

struct WindowPosition {
    int x = 0;
    int y = 0;
};
// A dialog centred in the view (integer halves, toward zero).
WindowPosition centredPosition(int viewWidth, int viewHeight, int width, int height);
// The terrain helper: 20 pixels from the right edge, centred vertically.
WindowPosition helperPosition(int viewWidth, int viewHeight, int width, int height);

// The grass library's items. Clicking an item's button flips it and every item of the same name;
// the grass tool paints the selected ones, listed in item order.
struct GrassItem {
    std::string name;
    bool selected = false;
};
std::vector<std::int32_t> toggleGrassItem(std::vector<GrassItem>& items, const std::string& name, bool selected);

// The colour bytes of a packed colour (red in the low byte) and the packed colour with one of
// them replaced.
std::uint32_t withColourByte(std::uint32_t packed, int channel, int value);
int colourByte(std::uint32_t packed, int channel);

}  // namespace ordwright
