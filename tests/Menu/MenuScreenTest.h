#pragma once
// The ground the menu screens' tests build on: the GUI running at 1280 x 720 with its language
// applied and an empty root panel to hold the screen, and a click as the mouse makes it.
#include <MyGUI.h>

#include "../Game/GuiTestSupport.h"

class MenuScreenTest : public guitest::StartedGuiTest {
protected:
    MenuScreenTest() : StartedGuiTest(1280, 720) {}
    // A test's SetUp calls this first and stops when it failed.
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        if (HasFatalFailure()) return;
        m_gui->applyLanguage();
        m_root = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, 1280, 720),
                                                                      MyGUI::Align::Default, "Back");
    }

    // Moves the mouse to the widget's centre and clicks the left button there.
    static void click(MyGUI::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        const MyGUI::IntCoord c = widget->getAbsoluteCoord();
        MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
        input.injectMouseMove(c.left + c.width / 2, c.top + c.height / 2, 0);
        input.injectMousePress(c.left + c.width / 2, c.top + c.height / 2, MyGUI::MouseButton::Left);
        input.injectMouseRelease(c.left + c.width / 2, c.top + c.height / 2, MyGUI::MouseButton::Left);
    }

    MyGUI::Widget* m_root = nullptr;
};
