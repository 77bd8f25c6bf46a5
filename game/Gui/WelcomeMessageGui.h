#pragma once
// The window that greets a player on a newly created world. Its text is all in its layout; it
// only remembers whether it is shown, so that a rebuild after a resize keeps it open or closed.
#include "game/Gui/GuiFrame.h"

namespace MyGUI {
class Widget;
}

class WelcomeMessageGui {
public:
    WelcomeMessageGui() = default;
    ~WelcomeMessageGui();
    WelcomeMessageGui(const WelcomeMessageGui&) = delete;
    WelcomeMessageGui& operator=(const WelcomeMessageGui&) = delete;

    // Builds the window centred in the view (again after every resize), shown as it was.
    void initialize(const GuiFrame& frame);
    void destroyWindow();
    void setVisible(bool visible);
    bool isVisible() const { return m_bVisible; }

private:
    void onCloseClick(MyGUI::Widget* sender);

    MyGUI::Widget* m_pRoot = nullptr;
    bool m_bVisible = false;
};
