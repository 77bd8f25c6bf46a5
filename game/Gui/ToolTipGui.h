#pragma once
// The screens' general tool tip: one line of text on a small panel 20 x 24 reference pixels
// below and right of the mouse. The menus forward their widgets' tool-tip events with the text.
#include <cstdint>
#include <string>

#include "game/Gui/GuiFrame.h"

namespace MyGUI {
class Widget;
class TextBox;
}  // namespace MyGUI

class ToolTipGui {
public:
    enum Kind : int { Hide = 0, Show = 1, Move = 2 };

    ~ToolTipGui();

    // Builds the hidden panel on layer "Info" (again after a resize).
    void createWindow(const GuiFrame& frame);
    void destroyWindow();
    // Show sets the text (tags replaced) and sizes the panel to it; Hide hides it; every kind
    // moves it beside the point.
    void show(Kind kind, const std::string& text, std::int32_t x, std::int32_t y);

    // Where the panel's top-left corner goes for a mouse point.
    static void panelPosition(const GuiScale& scale, std::int32_t x, std::int32_t y, std::int32_t& left, std::int32_t& top);

    MyGUI::Widget* root() const { return m_root; }

private:
    GuiScale m_scale;
    MyGUI::Widget* m_root = nullptr;
    MyGUI::TextBox* m_text = nullptr;
};
