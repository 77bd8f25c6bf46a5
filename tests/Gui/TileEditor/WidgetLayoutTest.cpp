/*
 * Exercises the layout that rebuilds a scrollable panel in passes. A pass runs from begin()
 * through the add calls to end(): a row declared again under the same key keeps its widgets, and
 * one left out loses them at the end. The tests find widgets by key and name, raise MyGUI events
 * on them by hand, and then look at the bound variables and at the shared counters behind
 * counts(). Changes made to a bound variable from outside reach its widget at the next pass.
 */
#include "game/Gui/TileEditor/WidgetLayout.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Gui/TileEditor/TileEditorGuiTestSupport.h"

namespace {

using tilebuilder::WidgetLayout;
using tileguitest::counts;

class WidgetLayoutTest : public tileguitest::TileGuiTest {
protected:
    void SetUp() override
    {
        TileGuiTest::SetUp();
        if (HasFatalFailure()) return;
        m_view = makeView(300, 200);
        m_layout = std::make_unique<WidgetLayout>(m_view, tileguitest::countingCallbacks());
    }
    void TearDown() override
    {
        m_layout.reset();
        TileGuiTest::TearDown();
    }

    // Gives null for an unknown row or widget name, so a test can check that something is absent.
    // A test that uses the result directly relies on the row having been declared.
    template <typename T = MyGUI::Widget>
    T* widget(const void* key, const std::string& name) const
    {
        const WidgetLayout::Row* row = m_layout->findRow(key);
        if (row == nullptr) return nullptr;
        const auto found = row->widgets.find(name);
        return found == row->widgets.end() ? nullptr : found->second->castType<T>();
    }

    // Not owned here: the fixture only borrows the view, to compare its size, canvas and children
    // with what the layout did.
    MyGUI::ScrollView* m_view = nullptr;
    std::unique_ptr<WidgetLayout> m_layout;
};

// Before the first pass the 300 by 200 view counts as 276 by 188; begin() then replaces both
// numbers with the real client area. A pass without rows still sets the canvas, to exactly that
// area.
TEST_F(WidgetLayoutTest, StartsFromTheViewSizeAndTakesTheClientAreaAtEveryPass)
{
    EXPECT_EQ(m_layout->width, 276);
    EXPECT_EQ(m_layout->height, 188);
    m_layout->begin();
    EXPECT_EQ(m_layout->width, m_view->getViewCoord().width);
    EXPECT_EQ(m_layout->height, m_view->getViewCoord().height);
    m_layout->end();
    EXPECT_TRUE(m_layout->rows().empty());
    EXPECT_EQ(m_view->getCanvasSize(), MyGUI::IntSize(m_layout->width, m_layout->height));
}

TEST_F(WidgetLayoutTest, EachRowKindAdvancesTheCursorByItsHeight)
{
    static const char* kButton = "Button";
    static bool flag = false;
    static std::uint32_t index = 0;
    static std::int32_t slider = 10;
    static float value = 1.0f;
    static std::string text;
    static int header, separator;
    const std::vector<std::string> items = {"a", "b"};
    const struct {
        const char* what;
        std::function<void()> add;
        int advance;
    } cases[] = {
        {"header", [&] { m_layout->addHeader(&header, false, "Title", false, 1.0f); }, 38},
        {"separator", [&] { m_layout->addSeparator(&separator, false, 1.0f); }, 6},
        {"list", [&] { m_layout->addList(nullptr, &index, items, false, 1.0f); }, 132},
        {"button", [&] { m_layout->addButton(kButton, nullptr, nullptr, false, false, false, 1.0f); }, 28},
        {"check box", [&] { m_layout->addCheckBox(nullptr, &flag, false, 1.0f); }, 28},
        {"slider", [&] { m_layout->addSlider(nullptr, &slider, false, 1.0f); }, 28},
        {"number", [&] { m_layout->addNumber(nullptr, &value, 1, true, 0, 1, nullptr, nullptr, false, 1.0f); }, 28},
        {"text", [&] { m_layout->addTextEdit(nullptr, &text, nullptr, nullptr, false, 1.0f); }, 28},
    };
    for (const auto& c : cases) {
        m_layout->begin();
        // Moved off the line start so that the return to 0 after the row can be seen.
        m_layout->x = 12;
        c.add();
        EXPECT_EQ(m_layout->y, c.advance) << c.what;
        EXPECT_EQ(m_layout->x, 0) << c.what << " starts the next line at the line start";
        m_layout->end();
        EXPECT_EQ(m_layout->rows().size(), 1u) << c.what << ": the row of the previous pass is gone";
    }
}

TEST_F(WidgetLayoutTest, WidthsAreAbsoluteOrAShareOfWhatIsLeftOfTheLine)
{
    static const char* kHalf = "Half";
    static const char* kFixed = "Fixed";
    m_layout->begin();
    // Has to come after begin(), which overwrites the width with that of the view.
    m_layout->width = 300;
    m_layout->x = 100;
    // The share is taken of what is left of the line: 300 - 100 leaves 200, and half of it is 100.
    // The row stays on its line, so the next one starts at 100 + 100 + 4 = 204 and takes its 36 as
    // pixels.
    m_layout->addButton(kHalf, nullptr, nullptr, false, true, false, 0.5f);
    m_layout->addButton(kFixed, nullptr, nullptr, false, false, true, 36.0f);
    m_layout->end();
    EXPECT_EQ(widget(kHalf, "button")->getCoord(), MyGUI::IntCoord(100, 0, 100, 24));
    EXPECT_EQ(widget(kFixed, "button")->getCoord(), MyGUI::IntCoord(204, 0, 36, 24));
}

// In a narrow window a number row's caption takes the room it needs (up to half the row) rather
// than a share that cuts it ("Strengt").
TEST_F(WidgetLayoutTest, ANumberRowsCaptionIsNotCut)
{
    static const char* kStrength = "Strength";
    static const char* kX = "X";
    static std::int32_t strength = 50;
    m_layout->begin();
    // Both rows below bind the same variable, so only their captions can keep them apart as keys.
    m_layout->captionIsKey = true;
    m_layout->width = 180;
    m_layout->addNumber(kStrength, &strength, 1, false, 0, 100, nullptr, nullptr, false, 1.0f);
    m_layout->addNumber(kX, &strength, 1, false, 0, 100, nullptr, nullptr, false, 1.0f);
    m_layout->end();
    auto* caption = widget<MyGUI::TextBox>(kStrength, "text");
    ASSERT_NE(caption, nullptr);
    const int needed = caption->getTextSize().width;
    // Without this the test could pass for the wrong reason: a caption that fits into 0.3 of 180,
    // which is 54, would never need more room. The upper limit of 90 is half the row.
    ASSERT_GT(needed, 54) << "the caption is wider than 0.3 of the row in the editor's font";
    EXPECT_GE(caption->getWidth(), needed);
    EXPECT_LE(caption->getWidth(), 90);
    auto* edit = widget(kStrength, "edit1");
    EXPECT_EQ(edit->getLeft(), caption->getRight());
    EXPECT_EQ(edit->getRight(), 180);
    EXPECT_EQ(widget<MyGUI::TextBox>(kX, "text")->getWidth(), 54) << "a short caption keeps its share";
}

TEST_F(WidgetLayoutTest, ImageButtonsShareALineAndTheNextRowStartsBelow)
{
    static const char* ids[3] = {"A", "B", "C"};
    static const char* kNext = "Next";
    m_layout->begin();
    m_layout->captionIsKey = false;
    m_layout->rowHeight = 36;
    // lineStartX is set along with x because a finished line goes back to it, not to 0.
    m_layout->x = m_layout->lineStartX = 24;
    // The first two buttons keep the line open and the third ends it. Each takes 36 pixels and a
    // gap of 4, which puts them at 24, 64 and 104, with the image 2 pixels inside its background
    // on every side.
    for (int i = 0; i < 3; ++i)
        m_layout->addImageButton(nullptr, ids[i], true, nullptr, nullptr, i == 1, i < 2, "GuiWhite.png", true, 36.0f);
    // Both are put back before the plain button, or it would start at the indent of 24. Its top is
    // 40, from the 36 pixel row and the gap.
    m_layout->x = m_layout->lineStartX = 0;
    m_layout->rowHeight = 24;
    m_layout->captionIsKey = true;
    m_layout->addButton(kNext, nullptr, nullptr, false, false, false, 1.0f);
    m_layout->end();
    EXPECT_EQ(widget(ids[0], "bg")->getLeft(), 24);
    EXPECT_EQ(widget(ids[1], "bg")->getLeft(), 64);
    EXPECT_EQ(widget(ids[2], "bg")->getLeft(), 104);
    EXPECT_EQ(widget(ids[2], "image")->getCoord(), MyGUI::IntCoord(106, 2, 32, 32));
    EXPECT_EQ(widget(kNext, "button")->getCoord(), MyGUI::IntCoord(0, 40, m_layout->width, 24));
}

TEST_F(WidgetLayoutTest, RowsAreKeyedByAddressNotByText)
{
    // Named arrays and not two literals, since a compiler may give equal literals one address and
    // the two keys would then be the same.
    static const char caption[] = "Same";
    static const char other[] = "Same";
    static int idA, idB;
    m_layout->begin();
    m_layout->addButton(caption, nullptr, nullptr, false, false, false, 1.0f);
    m_layout->addButton(caption, nullptr, nullptr, false, false, false, 1.0f);
    m_layout->end();
    ASSERT_EQ(m_layout->rows().size(), 1u) << "one caption pointer, one button";
    EXPECT_EQ(widget(caption, "button")->getTop(), 28) << "the shared button ends at the second position";

    m_layout->begin();
    m_layout->addButton(caption, nullptr, nullptr, false, false, false, 1.0f);
    m_layout->addButton(other, nullptr, nullptr, false, false, false, 1.0f);
    // From here on the ids are the keys, so one caption pointer can serve two separate buttons.
    m_layout->captionIsKey = false;
    m_layout->addButton(caption, &idA, nullptr, false, false, false, 1.0f);
    m_layout->addButton(caption, &idB, nullptr, false, false, false, 1.0f);
    m_layout->end();
    EXPECT_EQ(m_layout->rows().size(), 4u) << "equal texts at two addresses, and two ids, are four rows";
}

TEST_F(WidgetLayoutTest, AKeyTakenByAnotherRowKindGetsWidgetsOfThatKind)
{
    static bool value = true;
    m_layout->begin();
    m_layout->captionIsKey = false;
    m_layout->addButton("Button", &value, nullptr, false, false, false, 1.0f);
    MyGUI::Widget* button = widget(&value, "button");
    // The same key is used twice within one pass, by different kinds of row. A check box made from
    // the old widget would lack the "text" part and might still read "Button"; the new one shows
    // "X" because the value is true.
    m_layout->addCheckBox(nullptr, &value, false, 1.0f);
    m_layout->end();
    ASSERT_NE(widget(&value, "text"), nullptr);
    ASSERT_NE(widget(&value, "button"), nullptr);
    EXPECT_NE(widget(&value, "button"), button) << "the button's widget was not handed to the check box";
    EXPECT_EQ(widget(&value, "button")->castType<MyGUI::Button>()->getCaption(), "X");
}

TEST_F(WidgetLayoutTest, AnUndeclaredRowLosesItsWidgetsAndComesBackWithNewOnes)
{
    static const char* kRow = "Row";
    m_layout->begin();
    m_layout->addButton(kRow, nullptr, nullptr, false, false, false, 1.0f);
    m_layout->end();
    // Counted while the row is still there, so that the empty pass which follows has something to
    // take away.
    const std::size_t children = m_view->getChildCount();
    m_layout->begin();
    m_layout->end();
    EXPECT_EQ(m_layout->findRow(kRow), nullptr);
    EXPECT_LT(m_view->getChildCount(), children) << "the widget was destroyed";
    m_layout->begin();
    m_layout->addButton(kRow, nullptr, nullptr, false, false, false, 1.0f);
    m_layout->end();
    EXPECT_NE(widget(kRow, "button"), nullptr);
}

TEST_F(WidgetLayoutTest, HandlersWriteTheBoundValuesAndTellTheEditor)
{
    static bool flag = false;
    static std::uint32_t index = 1;
    static std::int32_t level = 10;
    static int clicks = 0;
    static const char* kClick = "Click";
    const std::vector<std::string> items = {"one", "two"};
    const auto pass = [&] {
        m_layout->begin();
        m_layout->addCheckBox(nullptr, &flag, false, 1.0f);
        m_layout->addList(nullptr, &index, items, false, 1.0f);
        m_layout->addSlider(nullptr, &level, false, 1.0f);
        m_layout->addButton(kClick, nullptr, [](void*) { ++clicks; }, false, false, false, 1.0f);
        m_layout->end();
    };
    pass();
    auto* check = widget<MyGUI::Button>(&flag, "button");
    check->eventMouseButtonClick(check);
    EXPECT_TRUE(flag);
    // The totals in this test are absolute, so they rely on the counters being at zero when it
    // starts. They reach 3 from the check box, the list and the one slider position that was
    // accepted.
    EXPECT_EQ(counts().changed, 1);
    EXPECT_EQ(check->getCaption(), "") << "the X follows at the next pass";
    pass();
    EXPECT_EQ(check->getCaption(), "X");

    auto* list = widget<MyGUI::ListBox>(&index, "listbox");
    // ITEM_NONE is the largest size_t, and in the 32-bit index it ends up as 0xFFFFFFFF. Code that
    // reads the index must take this value as no selection before it uses it on the items.
    list->eventListChangePosition(list, MyGUI::ITEM_NONE);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    // The list shows prettified names, while the strings passed in stay lower case.
    EXPECT_EQ(list->getItemNameAt(0), "One");

    auto* slider = widget<MyGUI::ScrollBar>(&level, "sb");
    slider->eventScrollChangePosition(slider, 100);
    EXPECT_EQ(level, 100);
    // 101 is refused and not clamped, unlike a number typed into a number row, and the editor is
    // not told of it either.
    slider->eventScrollChangePosition(slider, 101);
    EXPECT_EQ(level, 100) << "beyond the range nothing is stored";
    EXPECT_EQ(counts().changed, 3);

    auto* button = widget<MyGUI::Button>(kClick, "button");
    button->eventMouseButtonClick(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counts().changed, 3) << "a button leaves the telling to its owner";
}

TEST_F(WidgetLayoutTest, AHeldSliderIsNotMovedAndLeavingItAsksForARefresh)
{
    static std::int32_t level = 30;
    const auto pass = [&] {
        m_layout->begin();
        m_layout->addSlider(nullptr, &level, false, 1.0f);
        m_layout->end();
    };
    pass();
    auto* slider = widget<MyGUI::ScrollBar>(&level, "sb");
    EXPECT_EQ(slider->getScrollPosition(), 30u);
    // The key focus is what marks the slider as held. A pass made meanwhile leaves its thumb at 30
    // although the bound value is already 70.
    MyGUI::InputManager::getInstance().setKeyFocusWidget(slider);
    level = 70;
    pass();
    EXPECT_EQ(slider->getScrollPosition(), 30u);
    MyGUI::InputManager::getInstance().resetKeyFocusWidget();
    // Losing the focus does not move the thumb by itself. It only asks for a refresh, and the pass
    // that follows brings the 70 that was held back.
    EXPECT_EQ(counts().refreshes, 1);
    pass();
    EXPECT_EQ(slider->getScrollPosition(), 70u);
}

// The bar beside the thumb takes a press or a drag to the pointer: its ends are 0 and 100.
TEST_F(WidgetLayoutTest, APressOrDragOnASlidersBarMovesItThere)
{
    static std::int32_t level = 30;
    m_layout->begin();
    m_layout->addSlider(nullptr, &level, false, 1.0f);
    m_layout->end();
    auto* slider = widget<MyGUI::ScrollBar>(&level, "sb");
    ASSERT_NE(slider, nullptr);
    // The mouse events carry absolute positions, so the steps are built from the slider's absolute
    // left edge and not from its place in the row.
    const int left = slider->getAbsoluteLeft(), top = slider->getAbsoluteTop() + 4, width = slider->getWidth();
    const struct {
        bool drag;
        int x;
        // The last step presses 40 pixels left of the bar and expects 0: a pointer outside is held
        // to the nearest end.
        std::int32_t level;
    } steps[] = {{false, left + width - 1, 100}, {true, left, 0}, {true, left + width / 2, 50}, {false, left - 40, 0}};
    int changes = counts().changed;
    for (const auto& step : steps) {
        if (step.drag) {
            slider->eventMouseDrag(slider, step.x, top, MyGUI::MouseButton::Left);
        } else {
            slider->eventMouseButtonPressed(slider, step.x, top, MyGUI::MouseButton::Left);
        }
        // A tolerance of 1 allows for the rounding between pixels and values.
        EXPECT_NEAR(level, step.level, 1) << step.x - left;
        // Unlike the X of a check box, the thumb follows at once, without waiting for a pass.
        EXPECT_EQ(slider->getScrollPosition(), std::size_t(level));
        if (level != 30) EXPECT_GT(counts().changed, changes) << "the editor hears of each move";
        changes = counts().changed;
    }
    // Pressed at the far end, where the left button would give 100, so an unwanted reaction could
    // not go unnoticed.
    slider->eventMouseButtonPressed(slider, left + width - 1, top, MyGUI::MouseButton::Right);
    EXPECT_EQ(level, 0) << "only the left button moves it";
}

// Rows are laid out from the view's size and not from its position, so only a new size makes the
// last pass out of date.
TEST_F(WidgetLayoutTest, AResizedViewAsksForARefreshAMoveDoesNot)
{
    m_layout->begin();
    m_layout->end();
    m_view->setPosition(40, 40);
    EXPECT_EQ(counts().refreshes, 0);
    m_view->setSize(320, 200);
    EXPECT_EQ(counts().refreshes, 1);
}

TEST_F(WidgetLayoutTest, TheWheelOverARowScrollsThePanel)
{
    static const char* captions[20] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                       "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"};
    m_layout->begin();
    for (const char* caption : captions) m_layout->addButton(caption, nullptr, nullptr, false, false, false, 1.0f);
    m_layout->end();
    // Twenty rows of 28 pixels come to about 560, far more than the view's 200. Were the canvas no
    // taller than the view, there would be nothing to scroll and the last check would say nothing.
    ASSERT_GT(m_view->getCanvasSize().height, m_view->getViewCoord().height);
    auto* button = widget(captions[0], "button");
    // The event is raised on the button and not on the view, because the widget under the pointer
    // is the one that receives the wheel; the row has to pass it on.
    button->eventMouseWheel(button, -120);
    EXPECT_LT(m_view->getViewOffset().top, 0) << "the canvas moved up";
}

// Each underscore becomes one space and none are merged, so "a__b" keeps two. The function is
// static and works on text alone, so this test needs no GUI fixture.
TEST(WidgetLayoutNames, PrettifyNameStartsEachWordUpperCase)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"grass_and_clutter", "Grass And Clutter"},
        {"dark green", "Dark Green"},
        {"a__b", "A  B"},
        {"", ""},
        // Bytes of a multi-byte character stay as they are.
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(WidgetLayout::prettifyName(c.in), c.out) << c.in;
}

}  // namespace
