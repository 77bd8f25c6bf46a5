#pragma once
// The paint tool's palette: forty fixed colours (0xAABBGGRR words) in a pop-up grid. The picker
// keeps the chosen index, whether it is shown, and the callback its owner installs to apply a
// choice; the window's widgets forward their clicks here.
#include <array>
#include <cstdint>
#include <functional>

class ColorPickerGui {
public:
    static constexpr std::size_t kColourCount = 40;
    static const std::array<std::uint32_t, kColourCount> kPalette;

    // Selects the first palette item of that colour; a colour outside the palette changes nothing.
    void selectColour(std::uint32_t colour);
    std::uint32_t selectedIndex() const { return m_uSelectedIndex; }
    std::uint32_t selectedColour() const { return kPalette[m_uSelectedIndex]; }

    bool isVisible() const { return m_bVisible; }
    void show() { m_bVisible = true; }
    void hide() { m_bVisible = false; }

    // An empty function is replaced by one that does nothing.
    void setPickCallback(std::function<void()> callback);
    void runPickCallback() const { m_pick(); }

    // The window's events: "Button" closes; a press and a release on the same item choose it, a
    // release elsewhere puts the grid's selection back.
    void onButtonClicked();
    void onItemPressed(std::uint32_t index) { m_iPressedItem = static_cast<std::int32_t>(index); }
    void onItemReleased(std::uint32_t index);

    // Item size in pixels for a GUI scale.
    static std::int32_t itemSize(float scale) { return static_cast<std::int32_t>(scale * 90.0f); }

private:
    std::uint32_t m_uSelectedIndex = 0;
    std::int32_t m_iPressedItem = -1;
    bool m_bVisible = false;
    std::function<void()> m_pick = [] {};
};
