// The loading and start screens stand in a 16:9 box centred in the view, whatever its shape.
#include <MyGUI.h>

#include "../Game/GuiTestSupport.h"
#include "game/Gui/GuiLoadingScreen.h"

namespace {

class LoadingScreenBoxTest : public guitest::StartedGuiTest {
protected:
    LoadingScreenBoxTest() : StartedGuiTest(1280, 1024) {}
};

TEST_F(LoadingScreenBoxTest, BothScreensFillTheCentredBoxAndOnlyIt)
{
    GuiLoadingScreen screen;
    screen.initialize();
    screen.show(true, false);
    for (const char* name : {"LoadingScreen", "StartScreen"}) {
        MyGUI::Widget* panel = MyGUI::Gui::getInstance().findWidgetT(name);
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_EQ(panel->getAbsoluteCoord(), MyGUI::IntCoord(0, 152, 1280, 720)) << name;
    }
    EXPECT_TRUE(MyGUI::Gui::getInstance().findWidgetT("LoadingScreen")->getInheritedVisible());
    // A rebuild keeps what shows.
    screen.resize(1280, 1024);
    EXPECT_TRUE(MyGUI::Gui::getInstance().findWidgetT("LoadingScreen")->getInheritedVisible());
    EXPECT_FALSE(MyGUI::Gui::getInstance().findWidgetT("StartScreen")->getInheritedVisible());
}

}  // namespace
