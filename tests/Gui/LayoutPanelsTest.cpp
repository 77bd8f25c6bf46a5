// The program's own layout widgets in a running GUI: wrap, stack and scroll-view panels, and the
// hypertext box built from them.
#include <MyGUI.h>

#include <gtest/gtest.h>

#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Gui/HyperTextBox.h"
#include "VorlixCommon/Gui/ScrollViewPanel.h"
#include "VorlixCommon/Gui/StackPanel.h"
#include "VorlixCommon/Gui/WrapPanel.h"
#include "game/Gui/GuiSystem.h"

namespace {

// Runs each test inside a started GUI and keeps the root widget that make() created last, so that
// TearDown can destroy it.
class LayoutPanelsTest : public guitest::StartedGuiTest {
protected:
    void TearDown() override
    {
        // The widget goes first, because destroying it needs the GUI singleton that the base
        // fixture looks after. A test that never called make() leaves the pointer null.
        if (m_root != nullptr) MyGUI::Gui::getInstance().destroyWidget(m_root);
        StartedGuiTest::TearDown();
    }

    // Creates a parentless widget on the Overlapped layer and makes it the new m_root. A second
    // call in the same test replaces the pointer, so TearDown then destroys only the later widget.
    template <typename T>
    T* make(const MyGUI::IntCoord& coord, const std::string& skin = "PanelEmpty")
    {
        m_root = MyGUI::Gui::getInstance().createWidget<T>(skin, coord, MyGUI::Align::Default, "Overlapped");
        return m_root->castType<T>();
    }
    // The boxes all start at (0, 0) and carry only a size, so any other position read back through
    // at() was set by the panel's arrange step.
    static void addBoxes(MyGUI::Widget* parent, const std::vector<MyGUI::IntSize>& sizes)
    {
        for (const auto& size : sizes) parent->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, size.width, size.height), MyGUI::Align::Default);
    }
    static MyGUI::IntCoord at(MyGUI::Widget* parent, size_t index) { return parent->getChildAt(index)->getCoord(); }

    MyGUI::Widget* m_root = nullptr;
};

TEST_F(LayoutPanelsTest, WrapPanelFlowsChildrenIntoLines)
{
    auto* panel = make<MyGUI::WrapPanel>({0, 0, 100, 100});
    panel->setSpacer({10, 5});
    panel->setContentAlign(MyGUI::Align::HCenter | MyGUI::Align::Top);
    addBoxes(panel, {{40, 20}, {40, 20}, {40, 20}});
    // Two boxes and the gap take 40 + 10 + 40 = 90 of the 100 available. A third would need 140,
    // so it wraps, and the height is 20 + 5 + 20 = 45.
    EXPECT_EQ(panel->overrideMeasure({100, 1000}), MyGUI::IntSize(90, 45));
    panel->overrideArrange();
    // Each line is centred on its own: the first has 10 pixels to spare and starts at 5, the
    // second has 60 to spare and starts at 30. Its top is 20 + 5 = 25.
    EXPECT_EQ(at(panel, 0), MyGUI::IntCoord(5, 0, 40, 20));
    EXPECT_EQ(at(panel, 1), MyGUI::IntCoord(55, 0, 40, 20));
    EXPECT_EQ(at(panel, 2), MyGUI::IntCoord(30, 25, 40, 20));

    // Too wide for any line: alone on its own line at the left.
    auto* wide = make<MyGUI::WrapPanel>({0, 0, 100, 100});
    addBoxes(wide, {{30, 10}, {150, 10}, {30, 10}});
    // The 150-wide box cannot share a line with either neighbour, which makes three lines of 10.
    // The measured width is that of the widest line, even though it exceeds the 100 offered.
    EXPECT_EQ(wide->overrideMeasure({100, 1000}), MyGUI::IntSize(150, 30));
    wide->overrideArrange();
    EXPECT_EQ(at(wide, 1), MyGUI::IntCoord(0, 10, 150, 10));
    EXPECT_EQ(at(wide, 2), MyGUI::IntCoord(0, 20, 30, 10));
}

TEST_F(LayoutPanelsTest, FloatModeLinesRunBesideTheFloatingChildUntilPastItsBottom)
{
    auto* panel = make<MyGUI::WrapPanel>({0, 0, 200, 400});
    panel->setFloatMode(true);
    panel->setSpacer({10, 10});
    addBoxes(panel, {{50, 60}, {100, 20}, {100, 20}, {100, 20}, {100, 20}});
    // The first child is the float. Beside it a line has 200 - 50 - 10 = 140 pixels, too few for
    // two 100-wide boxes and a gap, so the lines start at 0, 30, 60 and 90. The last one ends at
    // 90 + 20 = 110, which is the measured height.
    EXPECT_EQ(panel->overrideMeasure({200, 1000}), MyGUI::IntSize(100, 110)) << "the float's own width is not counted";
    panel->overrideArrange();
    EXPECT_EQ(at(panel, 0), MyGUI::IntCoord(0, 0, 50, 60));
    // Beside the float (top below 70): one 100-wide child per 140-wide line, from x 60.
    EXPECT_EQ(at(panel, 1), MyGUI::IntCoord(60, 0, 100, 20));
    EXPECT_EQ(at(panel, 2), MyGUI::IntCoord(60, 30, 100, 20));
    // This line starts level with the float's bottom at 60, yet it still keeps clear of it,
    // because the vertical gap of 10 counts as part of the float's height.
    EXPECT_EQ(at(panel, 3), MyGUI::IntCoord(60, 60, 100, 20));
    // Below it the line is the panel's full width.
    EXPECT_EQ(at(panel, 4), MyGUI::IntCoord(0, 90, 100, 20));

    // Floating right: the float sits at the right edge and the lines start at 0.
    panel->setFloatAlign(MyGUI::Align::Right | MyGUI::Align::Top);
    panel->overrideArrange();
    // The float's left edge is 200 - 50 = 150. Only arrange runs again here, so a changed float
    // side needs no new measure.
    EXPECT_EQ(at(panel, 0), MyGUI::IntCoord(150, 0, 50, 60));
    EXPECT_EQ(at(panel, 1), MyGUI::IntCoord(0, 0, 100, 20));
}

TEST_F(LayoutPanelsTest, FloatModeWithoutVerticalGapPutsATooWideChildBelowTheFloat)
{
    auto* panel = make<MyGUI::WrapPanel>({0, 0, 100, 400});
    panel->setFloatMode(true);
    addBoxes(panel, {{50, 60}, {80, 20}});
    // Beside the float only 50 pixels are left, too few for the 80-wide box. It moves down to the
    // float's bottom at 60 and ends at 80, and its own width gives the measured width.
    EXPECT_EQ(panel->overrideMeasure({100, 1000}), MyGUI::IntSize(80, 80));
    panel->overrideArrange();
    EXPECT_EQ(at(panel, 1), MyGUI::IntCoord(0, 60, 80, 20));
}

TEST_F(LayoutPanelsTest, StackPanelStacksFullWidthChildren)
{
    auto* stack = make<MyGUI::StackPanel>({0, 0, 80, 100});
    stack->setSpacer({0, 5});
    addBoxes(stack, {{30, 10}, {50, 20}});
    // Measuring reports the widest child, 50, and the heights with one gap between them, 10 + 5 +
    // 20 = 35. Arranging then ignores the children's own widths and stretches both to the panel's
    // 80.
    EXPECT_EQ(stack->overrideMeasure({80, 1000}), MyGUI::IntSize(50, 35));
    stack->overrideArrange();
    EXPECT_EQ(at(stack, 0), MyGUI::IntCoord(0, 0, 80, 10));
    EXPECT_EQ(at(stack, 1), MyGUI::IntCoord(0, 15, 80, 20));
    // Without children there is no gap to count either, so the size is zero.
    EXPECT_EQ(make<MyGUI::StackPanel>({0, 0, 10, 10})->overrideMeasure({10, 10}), MyGUI::IntSize(0, 0));
}

TEST_F(LayoutPanelsTest, ScrollViewPanelLeavesRoomForItsBarOnlyWhenTheContentScrolls)
{
    auto* view = make<MyGUI::ScrollViewPanel>({0, 0, 200, 100}, "ScrollView");
    auto* stack = view->createWidget<MyGUI::StackPanel>("PanelEmpty", MyGUI::IntCoord(0, 0, 10, 10), MyGUI::Align::Default);
    addBoxes(stack, {{40, 60}});
    // The stack was created 10 by 10, so its height of 60 comes from updateContent. That fits the
    // 100-high view, and the width read next is therefore the one without a scroll bar.
    view->updateContent();
    const int full = stack->getWidth();
    EXPECT_EQ(stack->getHeight(), 60);
    addBoxes(stack, {{40, 60}});
    // Adding a box does not lay out the view by itself in this test; the second updateContent call
    // does. The content is now 60 + 60 = 120 high, more than the view's 100.
    view->updateContent();
    EXPECT_EQ(stack->getHeight(), 120);
    EXPECT_LT(stack->getWidth(), full) << "taller than the view: narrower by the scroll bar";
    EXPECT_EQ(view->getCanvasSize(), MyGUI::IntSize(stack->getWidth(), 120));
}

TEST_F(LayoutPanelsTest, HyperTextBuildsParagraphsOfWordsLinksAndImages)
{
    auto* box = make<MyGUI::HyperTextBox>({0, 0, 400, 300}, "HyperTextBox");
    ASSERT_NE(box->getStackPanel(), nullptr);
    box->setProperty("Spacer", "4 2");
    EXPECT_EQ(box->getSpacer(), MyGUI::IntSize(4, 2));
    // Trailing characters spoil the whole value: both numbers become 0, and the earlier 4 and 2
    // are not kept. The spacer is set again below because the later positions depend on it.
    box->setProperty("Spacer", "4 2x");
    EXPECT_EQ(box->getSpacer(), MyGUI::IntSize(0, 0));
    box->setSpacer({4, 2});

    box->setCaption("dropped<p align='center'>Press <color value='#ff0000'>E</color> to sit</p>dropped too");
    MyGUI::StackPanel* stack = box->getStackPanel();
    // Text outside a paragraph tag creates no widget, so only the one paragraph is in the stack.
    ASSERT_EQ(stack->getChildCount(), 1u);
    auto* paragraph = stack->getChildAt(0)->castType<MyGUI::WrapPanel>();
    EXPECT_EQ(paragraph->getContentAlign(), MyGUI::Align::HCenter | MyGUI::Align::Top);
    // Each word becomes a text box of its own, which lets the wrap panel break lines between
    // words. The colour tag splits nothing further and colours only the word inside it.
    ASSERT_EQ(paragraph->getChildCount(), 4u);
    std::vector<std::string> words;
    for (size_t i = 0; i < 4; ++i) words.push_back(paragraph->getChildAt(i)->castType<MyGUI::TextBox>()->getCaption());
    EXPECT_EQ(words, (std::vector<std::string>{"Press", "E", "to", "sit"}));
    const MyGUI::Colour red = paragraph->getChildAt(1)->castType<MyGUI::TextBox>()->getTextColour();
    EXPECT_GT(red.red, 0.99f);
    EXPECT_EQ(red.green + red.blue, 0.0f);
    EXPECT_NE(paragraph->getChildAt(2)->castType<MyGUI::TextBox>()->getTextColour(), red) << "after the colour tag";
    // Laid out in one centred line, words separated by the spacer.
    const MyGUI::IntCoord first = paragraph->getChildAt(0)->getCoord();
    const MyGUI::IntCoord second = paragraph->getChildAt(1)->getCoord();
    EXPECT_EQ(second.left, first.right() + 4);
    // A left edge above 0 shows the centring, since a left-aligned line would start at 0.
    EXPECT_GT(first.left, 0);

    // A link is one box however many words; its click names its URL.
    std::string clicked;
    struct Receiver {
        std::string* out;
        void onLink(MyGUI::HyperTextBox*, const std::string& url) { *out = url; }
    } receiver{&clicked};
    box->eventLinkClick += MyGUI::newDelegate(&receiver, &Receiver::onLink);
    box->setCaption("<p><url value='x'>two words</url></p><br/><p float='left'><img width='32' height='32'>Skins/GuiWhite.png</img>beside</p>");
    // Setting a caption replaces the earlier content: two paragraphs and the line break give three
    // children, with nothing left of the first text.
    ASSERT_EQ(stack->getChildCount(), 3u);
    MyGUI::Widget* link = stack->getChildAt(0)->getChildAt(0);
    EXPECT_EQ(link->castType<MyGUI::TextBox>()->getCaption(), "two words");
    EXPECT_EQ(link->getUserString("URL"), "x");
    // The event is raised directly with the link as its sender, so no mouse position or input is
    // involved.
    link->eventMouseButtonClick(link);
    EXPECT_EQ(clicked, "x");
    // The empty line between paragraphs is as high as the default font; the image floats left.
    EXPECT_EQ(stack->getChildAt(1)->getChildAt(0)->getHeight(), box->getDefaultFontHeight());
    auto* floating = stack->getChildAt(2)->castType<MyGUI::WrapPanel>();
    EXPECT_TRUE(floating->getFloatMode());
    EXPECT_EQ(floating->getChildAt(0)->getCoord(), MyGUI::IntCoord(0, 0, 32, 32));
    // The word starts after the 32-wide image and the horizontal spacer: 32 + 4 = 36.
    EXPECT_EQ(floating->getChildAt(1)->getLeft(), 36);
}

}  // namespace
