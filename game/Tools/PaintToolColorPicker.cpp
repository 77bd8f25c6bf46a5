/*
 * Maps colours and item releases to an index into the fixed palette. The button and a completed
 * press-release pair both hide the grid first and then run the owner's callback, so the callback
 * already sees the picker closed.
 */
#include "game/Tools/PaintToolColorPicker.h"

const std::array<std::uint32_t, ColorPickerGui::kColourCount> ColorPickerGui::kPalette = {
    0xFFEEEEEE, 0xFF71F0F5, 0xFF6FF6CB, 0xFF88FF68, 0xFFEDED7E, 0xFFE36F4C, 0xFFF079AE, 0xFFF07BEE, 0xFF6767F0, 0xFF5CAFEE,
    0xFF7F7F7F, 0xFF13DBE2, 0xFF00EAA0, 0xFF53E719, 0xFFE6E62C, 0xFFE23E0A, 0xFFED1475, 0xFFD211CF, 0xFF2525D0, 0xFF007FDF,
    0xFF4A4A4A, 0xFF007C81, 0xFF077D57, 0xFF31800E, 0xFF878711, 0xFF912E0F, 0xFFA60A50, 0xFF740A72, 0xFF00007C, 0xFF003B67,
    0xFF222222, 0xFF003032, 0xFF005037, 0xFF234006, 0xFF44440A, 0xFF5A1D0A, 0xFF6C0835, 0xFF530652, 0xFF020256, 0xFF002847};

void ColorPickerGui::selectColour(std::uint32_t colour)
{
    for (std::uint32_t i = 0; i < kColourCount; ++i) {
        if (kPalette[i] == colour) {
            m_uSelectedIndex = i;
            return;
        }
    }
}

void ColorPickerGui::setPickCallback(std::function<void()> callback)
{
    // Calling an empty std::function throws, so a do-nothing one takes its place and
    // runPickCallback needs no test.
    m_pick = callback ? std::move(callback) : std::function<void()>([] {});
}

void ColorPickerGui::onButtonClicked()
{
    hide();
    runPickCallback();
}

void ColorPickerGui::onItemReleased(std::uint32_t index)
{
    // The sign test must come first: -1 means no press, and cast to unsigned it would equal index
    // 0xFFFFFFFF.
    const bool same = m_iPressedItem >= 0 && static_cast<std::uint32_t>(m_iPressedItem) == index;
    m_iPressedItem = -1;
    if (!same || index >= kColourCount) return;
    m_uSelectedIndex = index;
    hide();
    runPickCallback();
}
