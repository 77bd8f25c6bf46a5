// The number and text rows of the widget layout: what they show and what typed text stores.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Gui/TileEditor/TileEditorGuiTestSupport.h"
#include "game/Gui/TileEditor/WidgetLayout.h"

namespace {

using tilebuilder::WidgetLayout;
using tileguitest::counts;

// Passed as both limits, negated for the lower one, it gives a float row that clamps no finite
// value.
constexpr float kFloatMax = std::numeric_limits<float>::max();

// The value is clamped before it is written, so 1.5 in 0 to 1 shows as "1.0". Rounding to three
// decimals keeps the sign, which turns -0.0004 into "-0.0". Trimming leaves one digit after the
// point, and a text without a point, such as "7", stays as it is.
TEST(ValueRowFormat, ThreeDecimalsWithTheTrailingZerosTrimmed)
{
    const struct {
        float value, minimum, maximum;
        const char* shown;
    } cases[] = {
        {0.1f, -kFloatMax, kFloatMax, "0.1"},    {2.0f, -kFloatMax, kFloatMax, "2.0"},
        {12.3456f, -kFloatMax, kFloatMax, "12.346"}, {-0.0004f, -kFloatMax, kFloatMax, "-0.0"},
        {100.125f, -kFloatMax, kFloatMax, "100.125"}, {1.5f, 0.0f, 1.0f, "1.0"},
        {-2.0f, 0.0f, 1.0f, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(WidgetLayout::formatFloat(c.value, c.minimum, c.maximum), c.shown) << c.value;

    const struct {
        const char* in;
        const char* out;
    } trims[] = {{"12.500", "12.5"}, {"3.000", "3.0"}, {"0.000", "0.0"}, {"-0.250", "-0.25"}, {"100.125", "100.125"}, {"7", "7"}};
    for (const auto& t : trims) EXPECT_EQ(WidgetLayout::trimTrailingZeros(t.in), t.out) << t.in;
}

class ValueRowsTest : public tileguitest::TileGuiTest {
protected:
    void SetUp() override
    {
        TileGuiTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // asked for here before a view is made.
        if (HasFatalFailure()) return;
        m_layout = std::make_unique<WidgetLayout>(makeView(300, 200), tileguitest::countingCallbacks());
    }
    void TearDown() override
    {
        // Reset by hand because a member would otherwise outlive the base TearDown() and be
        // destroyed only with the fixture object.
        m_layout.reset();
        TileGuiTest::TearDown();
    }
    // The row must have been declared in the last pass: the result of findRow() is used unchecked,
    // and at() throws for a widget name the row does not have.
    MyGUI::EditBox* edit(const void* key, const std::string& name) const
    {
        return m_layout->findRow(key)->widgets.at(name)->castType<MyGUI::EditBox>();
    }
    // Stands in for a user's typing: the text is set first and the change event raised by hand,
    // because the handler reads the box when it is called.
    static void type(MyGUI::EditBox* box, const std::string& text)
    {
        box->setOnlyText(text);
        box->eventEditTextChange(box);
    }

    std::unique_ptr<WidgetLayout> m_layout;
};

TEST_F(ValueRowsTest, TypedNumbersAreParsedClampedAndStored)
{
    static std::int32_t strength = 42;
    static float colour = 0.5f;
    static float big = 0.0f;
    static int handled = 0;
    // The counter is static, so the handler can reach it without a capture.
    const auto onChange = [](void*) { ++handled; };
    const auto pass = [&] {
        m_layout->begin();
        // With this off, the address of the bound value is the row's key, which is why edit() is
        // given &strength and not the caption.
        m_layout->captionIsKey = false;
        m_layout->addNumber("Strength", &strength, 1, false, 0, 100, nullptr, onChange, false, 1.0f);
        m_layout->addNumber("Colour", &colour, 1, true, 0, 1, nullptr, onChange, false, 1.0f);
        m_layout->addNumber("Big", &big, 1, true, -kFloatMax, kFloatMax, nullptr, onChange, false, 1.0f);
        m_layout->end();
    };
    pass();
    EXPECT_EQ(edit(&strength, "edit1")->getOnlyText(), "42");
    // The order matters, as a refused text must leave what the case before it stored. Strength
    // goes 42, 100, 0, stays 0 for "abc", becomes 12 from " 12 apples" (leading blank skipped,
    // reading stops at the letters) and stays 12 when the number is too large. In the same way
    // 1e999 does not fit a float and leaves the 1000 from "1e3".
    const struct {
        void* key;
        const char* typed;
        float stored;  // what the bound value holds afterwards
        bool handlerCalled;
    } cases[] = {
        {&strength, "150", 100, true},
        {&strength, "-3", 0, true},
        {&strength, "abc", 0, false},
        {&strength, " 12 apples", 12, true},
        {&strength, "99999999999", 12, false},  // beyond 32 bits: nothing stored
        {&colour, "2", 1.0f, true},
        {&big, "1e3", 1000.0f, true},
        {&big, "1e999", 1000.0f, false},
    };
    for (const auto& c : cases) {
        // Both counters run on through the loop, so each case compares differences and not totals.
        const int changedBefore = counts().changed, handledBefore = handled;
        type(edit(c.key, "edit1"), c.typed);
        const float stored = c.key == &strength ? float(strength) : *static_cast<float*>(c.key);
        EXPECT_EQ(stored, c.stored) << c.typed;
        EXPECT_EQ(handled - handledBefore, c.handlerCalled ? 1 : 0) << c.typed;
        EXPECT_EQ(counts().changed - changedBefore, 1) << c.typed << ": the editor is told even when nothing was stored";
    }
    const int changedBefore = counts().changed;
    // Emptying the box is treated apart from text that is no number: "abc" still raises the
    // changed count, an empty text does not.
    type(edit(&strength, "edit1"), "");
    EXPECT_EQ(strength, 12);
    EXPECT_EQ(counts().changed, changedBefore) << "an emptied box tells nobody";
}

TEST_F(ValueRowsTest, EnterShowsTheValueThatHoldsNotTheRefusedText)
{
    static std::int32_t strength = 42;
    static float opacity[2] = {0.5f, 0.5f};
    m_layout->begin();
    m_layout->captionIsKey = false;
    m_layout->addNumber("Strength", &strength, 1, false, 0, 100, nullptr, nullptr, false, 1.0f);
    m_layout->addNumber("Opacity", opacity, 2, true, 0, 1, nullptr, nullptr, false, 1.0f);
    m_layout->end();
    const struct {
        void* key;
        const char* box;
        const char* typed;
        const char* shown;
    } cases[] = {
        {&strength, "edit1", "abc", "42"}, {&strength, "edit1", "150", "100"}, {&strength, "edit1", "7", "7"},
        {opacity, "edit2", "x", "0.5"},    {opacity, "edit2", "2", "1.0"},     {opacity, "edit1", "0.25", "0.25"},
    };
    for (const auto& c : cases) {
        MyGUI::EditBox* box = edit(c.key, c.box);
        // The focus matters here: a pass leaves a focused box's text alone, so it is the accept
        // event that has to put the held value back. For "150" the box goes to "100", the clamped
        // value that was stored.
        MyGUI::InputManager::getInstance().setKeyFocusWidget(box);
        type(box, c.typed);
        box->eventEditSelectAccept(box);
        EXPECT_EQ(box->getOnlyText(), c.shown) << c.typed;
    }
    MyGUI::InputManager::getInstance().resetKeyFocusWidget();
    EXPECT_EQ(opacity[0], 0.25f);
    EXPECT_EQ(opacity[1], 1.0f);
}

TEST_F(ValueRowsTest, EachBoxWritesItsOwnComponent)
{
    static float position[3] = {1.0f, 2.0f, 3.0f};
    static const char* kPosition = "Position";
    m_layout->begin();
    // captionIsKey keeps its default here, so the caption pointer finds the row. The boxes count
    // from 1 and the array from 0: "edit2" writes position[1].
    m_layout->addNumber(kPosition, position, 3, true, -kFloatMax, kFloatMax, nullptr, nullptr, false, 1.0f);
    m_layout->end();
    EXPECT_EQ(edit(kPosition, "edit2")->getOnlyText(), "2.0");
    type(edit(kPosition, "edit2"), "7.25");
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 7.25f);
    EXPECT_EQ(position[2], 3.0f);
}

TEST_F(ValueRowsTest, ABoxWithTheFocusKeepsTheUsersTextButMoves)
{
    static std::int32_t size = 25;
    static const char* kTop = "Top";
    static bool extra = false;
    const auto pass = [&](bool withTop) {
        m_layout->begin();
        if (withTop) m_layout->addCheckBox(kTop, &extra, false, 1.0f);
        m_layout->addNumber(nullptr, &size, 1, false, 0, 100, nullptr, nullptr, false, 1.0f);
        m_layout->end();
    };
    pass(false);
    MyGUI::EditBox* box = edit(&size, "edit1");
    MyGUI::InputManager::getInstance().setKeyFocusWidget(box);
    // No change event is raised, so size stays untouched and the "7" exists only in the box.
    box->setOnlyText("7");
    size = 150;
    pass(true);
    EXPECT_EQ(box->getOnlyText(), "7");
    // The check box row above takes 24 pixels and a gap of 4, so the kept box moves from 0 to 28.
    EXPECT_EQ(box->getTop(), 28);
    MyGUI::InputManager::getInstance().resetKeyFocusWidget();
    pass(true);
    EXPECT_EQ(box->getOnlyText(), "100") << "shown clamped";
    EXPECT_EQ(size, 150) << "a pass does not change the bound value";
}

TEST_F(ValueRowsTest, ATextRowStoresEveryChangeAndCallsItsHandler)
{
    static std::string hex;
    static int handled = 0;
    static const char* kHex = "Hex";
    m_layout->begin();
    m_layout->addTextEdit(kHex, &hex, [](void*) { ++handled; }, nullptr, false, 1.0f);
    m_layout->end();
    MyGUI::EditBox* box = edit(kHex, "edit");
    // Half-typed text is stored as well: each change writes the string at once and calls the
    // handler, without waiting for Enter.
    for (const char* text : {"f", "ff", "ff0000ff"}) {
        type(box, text);
        EXPECT_EQ(hex, text);
    }
    EXPECT_EQ(handled, 3);
}

}  // namespace
