#pragma once
// A front-end screen beside the main menu. The menu state keeps one open at a time; the main menu
// button that opens a screen looks pressed while it is open.
namespace MyGUI {
class Button;
class EditBox;
class Widget;
}  // namespace MyGUI

class MenuScreen {
public:
    virtual ~MenuScreen() = default;
    // Builds the screen's widgets under the parent and sets the panel.
    virtual void initialize(MyGUI::Widget* parent) = 0;
    virtual void setVisible(bool visible);
    // A screen refuses to close by staying visible after setVisible(false).
    virtual bool isVisible();

    MyGUI::Widget* panel() const { return m_pPanel; }
    void setMenuButton(MyGUI::Button* button) { m_pMenuButton = button; }
    MyGUI::Button* menuButton() const { return m_pMenuButton; }

protected:
    MyGUI::Widget* m_pPanel = nullptr;
    MyGUI::Button* m_pMenuButton = nullptr;
    bool m_bVisible = false;
};
