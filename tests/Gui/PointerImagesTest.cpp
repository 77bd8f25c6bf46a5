// The mouse pointer's images: loaded with the GUI, and chosen by what is under the mouse.
#include <gtest/gtest.h>

#include <MyGUI.h>

#include "Game/GuiTestSupport.h"
#include "game/Gui/GuiManager.h"

namespace {

// Gives each test an empty root widget. The widgets a test adds are its descendants, so destroying
// the root in TearDown removes them too.
class PointerImagesTest : public guitest::StartedGuiTest {
protected:
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        if (HasFatalFailure()) return;
        m_root = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, 200, 200),
                                                                        MyGUI::Align::Default, "Overlapped");
    }
    void TearDown() override
    {
        MyGUI::Gui::getInstance().destroyWidget(m_root);
        StartedGuiTest::TearDown();
    }
    // A button gets its own skin and any other type the empty panel. The name matters only where a
    // test looks for it, as with the scroll bar's Track.
    MyGUI::Widget* child(MyGUI::Widget* parent, const std::string& name = "", const char* type = "Widget")
    {
        return parent->createWidgetT(type, type == std::string("Button") ? "Button" : "PanelEmpty",
                                     MyGUI::IntCoord(0, 0, 10, 10), MyGUI::Align::Default, name);
    }

    MyGUI::Widget* m_root = nullptr;
};

TEST_F(PointerImagesTest, TheThreeImagesLoadWithTheGuiOnThePointerLayer)
{
    for (const char* name : {"Point", "Hand", "Grab"})
        EXPECT_TRUE(MyGUI::ResourceManager::getInstance().isExist(name)) << name;
    EXPECT_EQ(MyGUI::PointerManager::getInstance().getDefaultPointer(), "Point");
    EXPECT_EQ(MyGUI::PointerManager::getInstance().getLayerName(), "Pointer");
}

// Builds one widget for each rule pointerImageFor follows and checks it both free and captured.
// Where the free image is Point, the captured one is Point too.
TEST_F(PointerImagesTest, DraggableThingsShowAHandThatGrabsWhileCaptured)
{
    MyGUI::Widget* bar = child(m_root);
    // A child named Track is enough to make its parent count as draggable, without a Dragable
    // mark.
    child(bar, "Track");
    MyGUI::Widget* button = child(m_root, "", "Button");
    button->setUserString("Dragable", "Yes");  // a button is clicked, not dragged
    MyGUI::Widget* clickable = child(m_root);
    // With both marks set, Clickable wins and the pointer stays Point.
    clickable->setUserString("Clickable", "Yes");
    clickable->setUserString("Dragable", "Yes");
    MyGUI::Widget* dragable = child(m_root);
    dragable->setUserString("Dragable", "Yes");
    MyGUI::Widget* holder = child(m_root);
    // The mark sits on the child, not on the holder. A holder without a mark counts as draggable
    // through its only child.
    child(holder)->setUserString("Dragable", "Yes");
    MyGUI::Widget* holderOfTwo = child(m_root);
    child(holderOfTwo)->setUserString("Dragable", "Yes");
    // A second child ends that rule, although the first one is still marked.
    child(holderOfTwo);
    MyGUI::Widget* plain = child(m_root);

    // The null row stands for no widget under the mouse, which the function must accept.
    const struct {
        const MyGUI::Widget* widget;
        const char* free;
        const char* captured;
    } cases[] = {
        {nullptr, "Point", "Point"},     {bar, "Hand", "Grab"},         {button, "Point", "Point"},
        {clickable, "Point", "Point"},   {dragable, "Hand", "Grab"},    {holder, "Hand", "Grab"},
        {holderOfTwo, "Point", "Point"}, {plain, "Point", "Point"},
    };
    // The widgets have no telling names, so a failure is reported by its row in the table, counted
    // from 0.
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_STREQ(GuiManager::pointerImageFor(c.widget, false), c.free) << "row " << row;
        EXPECT_STREQ(GuiManager::pointerImageFor(c.widget, true), c.captured) << "row " << row;
        ++row;
    }
}

}  // namespace
