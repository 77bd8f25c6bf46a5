#pragma once
// The tool tip of the tile editor's item windows: the panel of "ToolTip.layout", sized to its text
// and standing 20 by 24 pixels below and right of the mouse. Never catches the mouse.
#include <memory>
#include <string>

#include <MyGUI_Types.h>

namespace MyGUI {
class TextBox;
class Widget;
struct ToolTipInfo;
}  // namespace MyGUI

namespace tilebuilder {

class ToolTipPanel {
public:
    // Without a parent the panel is a top-level widget on the "Info" layer over the whole view
    // (the coordinate plays no part); with one, a child of the coordinate's size.
    ToolTipPanel(MyGUI::Widget* parent, const MyGUI::IntCoord& coord);
    // The root is the caller's to destroy when it has no parent (see destroyRoot).
    ~ToolTipPanel() = default;
    ToolTipPanel(const ToolTipPanel&) = delete;
    ToolTipPanel& operator=(const ToolTipPanel&) = delete;

    // Hide hides and changes nothing else; show and move set the text (language tags replaced),
    // size the panel to it and move it to the point plus (20, 24).
    void show(const MyGUI::ToolTipInfo& info, const std::string& text, const MyGUI::IntPoint& point);
    void destroyRoot();

    MyGUI::Widget* root() const { return m_root; }
    MyGUI::TextBox* text() const { return m_text; }

private:
    MyGUI::Widget* m_root = nullptr;
    MyGUI::TextBox* m_text = nullptr;
    bool m_bOwnsRoot = false;
};

std::unique_ptr<ToolTipPanel> createToolTipPanel(MyGUI::Widget** parent, const MyGUI::IntCoord& coord);

}  // namespace tilebuilder
