#pragma once
// The ground the menu screens' tests build on: the GUI running at 1280 x 720 with its language
// applied, an empty root panel to hold the screen, and the mouse's click.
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

    static void click(MyGUI::Widget* widget) { guitest::click(widget); }

    MyGUI::Widget* m_root = nullptr;
};
