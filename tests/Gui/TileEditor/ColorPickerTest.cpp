/*
 * Checks the colour arithmetic as plain functions first, then a picker built on bare widgets of a
 * running GUI. The picker and the tests share one colour, held in `counts().color`: the picker
 * reads and writes it through the callbacks, which also log what it reported. Tests change that
 * colour or raise widget events by hand, and then look at the colour, the markers, the hex text or
 * the bytes of the painted textures. A colour set from outside reaches the picker with `update()`,
 * so that call comes before the widgets are compared.
 */
#include "game/Gui/TileEditor/ColorPicker.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Gui/TileEditor/TileEditorGuiTestSupport.h"
#include "game/Gui/TileEditor/WidgetLayout.h"

namespace {

using namespace tilebuilder;
using tileguitest::counts;

// Also takes `Hsva` values, whose hue, saturation and value lie in `r`, `g` and `b`.
void expectColor(const Color4& got, const Color4& want, const std::string& what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

TEST(ColorConversions, HsvAndRgbBothWays)
{
    // Hue runs from 0 to 1. For 1, 1, 0 the red formula gives (1 - 0) / 6 = 1/6. For 1, 0, 0.5 it
    // gives (0 - 0.5) / 6 = -1/12, and adding 1 makes 11/12. Greys have neither hue nor
    // saturation, so both are 0.
    const struct {
        Color4 rgb;
        Hsva hsv;
    } toHsv[] = {
        {{0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}},
        {{0.3f, 0.3f, 0.3f, 1}, {0, 0, 0.3f, 1}},
        {{1, 1, 0, 1}, {1.0f / 6.0f, 1, 1, 1}},  // red and green tie: the red formula
        {{1, 0, 0.5f, 1}, {1.0f - 1.0f / 12.0f, 1, 1, 1}},  // a negative hue wraps
        {{0, 0, 1, 1}, {2.0f / 3.0f, 1, 1, 1}},
    };
    for (const auto& c : toHsv) expectColor(rgbToHsv(c.rgb.r, c.rgb.g, c.rgb.b, c.rgb.a), c.hsv, "to hsv");

    // Both ends of the hue range are valid and give red. A hue outside it is not wrapped but gives
    // black with the alpha kept. Without saturation the hue has no effect, so 0.7 with value 0.5
    // is plain grey.
    const struct {
        Hsva hsv;
        Color4 rgb;
    } toRgb[] = {
        {{1, 1, 1, 1}, {1, 0, 0, 1}},  // hue 1 is red again
        {{-0.1f, 1, 1, 0.5f}, {0, 0, 0, 0.5f}},
        {{1.1f, 1, 1, 0.5f}, {0, 0, 0, 0.5f}},
        {{0.7f, 0, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {{0.5f, 1, 1, 1}, {0, 1, 1, 1}},
    };
    for (const auto& c : toRgb) expectColor(hsvToRgb(c.hsv.r, c.hsv.g, c.hsv.b, c.hsv.a), c.rgb, "to rgb");
}

TEST(ColorConversions, HexTextBothWays)
{
    // Channels are cut and not rounded: 0.5 * 255 = 127.5 becomes 127, which is 7f.
    EXPECT_EQ(formatHexColor(hexValueOf({1, 0.5f, 0, 1})), "ff7f00ff");
    EXPECT_EQ(formatHexColor(hexValueOf({0, 0, 0, 0})), "00000000");
    // In "ff00zz00" the digits end at the first z and leave the number ff00. Read as rrggbbaa that
    // is 0000ff00, so blue is full and alpha is 0. Text around a value after "#" is ignored.
    const struct {
        const char* text;
        Color4 color;
    } cases[] = {
        {"#FF0000FF", {1, 0, 0, 1}},
        {"ff0000ff", {1, 0, 0, 1}},
        {"ff00", {1, 1, 1, 1}},  // too short: opaque white
        {"ff00zz00", {0, 0, 1, 0}},  // the leading digits only
        {"x #00ff0080 y", {0, 1, 0, 128.0f / 255.0f}},
    };
    for (const auto& c : cases) expectColor(colorOfHexValue(parseHexColor(c.text)), c.color, c.text);
}

TEST(ColorConversions, GradientsInterpolateBetweenTheirStops)
{
    // 0.75 lies half way between the stops at 0.5 and 1, so green, blue and alpha all come out at
    // 0.5. Beyond the last stop the result is transparent black and not the last colour.
    const GradientStops stops = {{0.0f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {1.0f, {0, 0, 1, 0}}};
    expectColor(sampleGradient(stops, 0.0f), {1, 0, 0, 1}, "first stop");
    expectColor(sampleGradient(stops, 0.25f), {0.5f, 0.5f, 0, 1}, "half way");
    expectColor(sampleGradient(stops, 0.75f), {0, 0.5f, 0.5f, 0.5f}, "alpha too");
    expectColor(sampleGradient(stops, 1.5f), {0, 0, 0, 0}, "past the last stop");
    expectColor(sampleGradient({}, 0.0f), {0, 0, 0, 0}, "no stops");
}

// Builds the smallest window a picker can work on. The strips are 200 wide, which the marker
// positions expected in the tests are worked out from.
class ColorPickerTest : public tileguitest::TileGuiTest {
protected:
    void SetUp() override
    {
        TileGuiTest::SetUp();
        if (HasFatalFailure()) return;
        m_window = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(100, 100, 400, 400),
                                                                          MyGUI::Align::Default, "Overlapped");
        m_roots.push_back(m_window);
        // The picker is given only the window, so the named children have to exist before it is
        // constructed.
        m_hue = m_window->createWidget<MyGUI::ImageBox>("ImageBox", MyGUI::IntCoord(0, 0, 200, 20), MyGUI::Align::Default, "HueImage");
        m_alpha = m_window->createWidget<MyGUI::ImageBox>("ImageBox", MyGUI::IntCoord(0, 30, 200, 20), MyGUI::Align::Default, "AlphaImage");
        m_matrix = m_window->createWidget<MyGUI::ImageBox>("ImageBox", MyGUI::IntCoord(0, 60, 128, 128), MyGUI::Align::Default,
                                                           "ColorMatrixImage");
        m_window->createWidget<MyGUI::ScrollView>("ScrollView", MyGUI::IntCoord(210, 0, 180, 150), MyGUI::Align::Default, "HSVList");
        m_window->createWidget<MyGUI::ScrollView>("ScrollView", MyGUI::IntCoord(210, 160, 180, 150), MyGUI::Align::Default, "RGBList");
        m_picker = std::make_unique<ColorPicker>(m_window, tileguitest::countingCallbacks());
    }
    void TearDown() override
    {
        // The picker goes first, while the widgets it was built on still exist.
        m_picker.reset();
        TileGuiTest::TearDown();
    }
    // Copies the pixels out because the locked pointer is not valid after `unlock`. Each pixel
    // takes four bytes in the order blue, green, red, alpha.
    static std::vector<std::uint8_t> texels(const std::string& name)
    {
        MyGUI::ITexture* texture = MyGUI::RenderManager::getInstance().getTexture(name);
        const auto* bytes = static_cast<const std::uint8_t*>(texture->lock(MyGUI::TextureUsage::Read));
        std::vector<std::uint8_t> out(bytes, bytes + std::size_t(texture->getWidth()) * texture->getHeight() * 4);
        texture->unlock();
        return out;
    }
    Color4 color() const { return {counts().color[0], counts().color[1], counts().color[2], counts().color[3]}; }
    // The hex row is recognised by its single box named "edit". Null means that no row has one.
    MyGUI::EditBox* hexBox() const
    {
        for (const auto& [key, row] : m_picker->hsvList().rows())
            if (row.widgets.count("edit") != 0) return row.widgets.at("edit")->castType<MyGUI::EditBox>();
        return nullptr;
    }
    // A press at a fraction of a widget's width and height.
    static void press(MyGUI::Widget* widget, float fx, float fy)
    {
        // Press events carry absolute positions. Raising the event directly also lets a fraction
        // below 0 or above 1 reach the picker, as a drag beyond the edge would.
        const MyGUI::IntCoord at = widget->getAbsoluteCoord();
        widget->eventMouseButtonPressed(widget, at.left + int(fx * float(at.width)), at.top + int(fy * float(at.height)),
                                        MyGUI::MouseButton::Left);
    }

    MyGUI::Widget* m_window = nullptr;
    MyGUI::ImageBox *m_hue = nullptr, *m_alpha = nullptr, *m_matrix = nullptr;
    std::unique_ptr<ColorPicker> m_picker;
};

TEST_F(ColorPickerTest, PaintsTheHueStripAndTheSquare)
{
    const std::vector<std::uint8_t> hue = texels("HueGradientImage");
    for (int row = 0; row < 4; ++row) {
        // A row is 32 pixels of 4 bytes, so row 3 starts at byte 384. The same red in four rows
        // shows that the strip is filled downwards too.
        const std::uint8_t* first = &hue[std::size_t(row) * 32 * 4];
        EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{0, 0, 229, 255})) << "row " << row;
    }
    const std::vector<std::uint8_t> square = texels("ColorMatrixImage");
    EXPECT_EQ(std::vector<int>(square.begin(), square.begin() + 4), (std::vector<int>{255, 255, 255, 255})) << "white corner";
    // The last pixel of a 32 by 32 image starts at byte (31 * 32 + 31) * 4 = 4092, and index 2 is
    // its red.
    const std::uint8_t* last = &square[(31 * 32 + 31) * 4];
    EXPECT_LT(int(last[2]), 16) << "the bottom row is nearly black";
}

TEST_F(ColorPickerTest, UpdateShowsTheColourInBothListsAndTheHexRow)
{
    counts().color[0] = 1.0f, counts().color[1] = 0.5f, counts().color[2] = 0.0f, counts().color[3] = 1.0f;
    m_picker->update();
    EXPECT_EQ(m_picker->hexText(), "ff7f00ff");
    EXPECT_EQ(hexBox()->getOnlyText(), "ff7f00ff");
    EXPECT_EQ(m_picker->rgbList().rows().size(), 4u);
    EXPECT_EQ(m_picker->hsvList().rows().size(), 4u);
    // The hue of 1, 0.5, 0 is 0.5 / 6 = 1/12. On the strip that is 16.67, less 2 for the marker,
    // cut to 14.
    EXPECT_EQ(m_picker->hueMarker()->getLeft(), int(1.0f / 12.0f * 200.0f - 2.0f));
    EXPECT_GE(counts().selectionDirty, 1);
}

TEST_F(ColorPickerTest, TypedHexSetsTheColourAndComesBackLowerCase)
{
    m_picker->update();
    MyGUI::EditBox* box = hexBox();
    box->setOnlyText("#FF0000FF");
    // Setting the text from code raises no change event in MyGUI, so it is sent by hand as typing
    // would.
    box->eventEditTextChange(box);
    expectColor(color(), {1, 0, 0, 1}, "typed red");
    m_picker->update();
    EXPECT_EQ(hexBox()->getOnlyText(), "ff0000ff");
}

TEST_F(ColorPickerTest, StripsAndSquarePickWithClampedPositions)
{
    m_picker->update();
    // Drops what the first `update()` reported, so the order and the count below come from the
    // presses alone.
    counts() = tileguitest::CallbackCounts();
    press(m_matrix, 0.0f, 0.0f);
    expectColor(color(), {1, 1, 1, 1}, "top left of the square is white");
    EXPECT_EQ(counts().order, "cs") << "the square tells the change, then the selection";
    press(m_matrix, 1.5f, 1.5f);
    expectColor(color(), {0, 0, 0, 1}, "beyond the bottom right: black");

    press(m_matrix, 1.0f, 0.0f);  // full saturation and value: the hue shows
    // 2.0 is 400 pixels along a strip of 200, so the position is held at its right end.
    press(m_hue, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(m_picker->hsva().r, 1.0f);
    expectColor(color(), {1, 0, 0, 1}, "hue 1 is red");
    press(m_alpha, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(color().a, 0.0f) << "transparent at the right end";
    press(m_alpha, -1.0f, 0.5f);
    EXPECT_FLOAT_EQ(color().a, 1.0f);
    EXPECT_EQ(counts().selectionDirty, 3) << "only the three square presses tell the selection";
}

TEST_F(ColorPickerTest, AHueChosenOnGreyIsKeptAndShown)
{
    counts().color[0] = counts().color[1] = counts().color[2] = 0.5f;
    m_picker->update();
    press(m_hue, 0.5f, 0.5f);
    expectColor(color(), {0.5f, 0.5f, 0.5f, 1}, "grey stays grey");
    m_picker->update();
    // Converting grey gives hue 0, so deriving it again would throw away the choice and send the
    // marker back to the left end.
    EXPECT_FLOAT_EQ(m_picker->hsva().r, 0.5f) << "the colour did not change, so the hue is not derived again";
    // 0.5 * 200 - 2 = 98.
    EXPECT_EQ(m_picker->hueMarker()->getLeft(), 98);
    const std::vector<std::uint8_t> square = texels("ColorMatrixImage");
    // Pixel 31 ends the first row, where saturation and value are highest and the hue shows most
    // clearly. Index 0 is blue and index 2 is red.
    const std::uint8_t* topRight = &square[31 * 4];
    EXPECT_GT(int(topRight[0]), int(topRight[2])) << "the square shows cyan, more blue than red";
}

}  // namespace
