// The paint tool's colour picker as a window of the running GUI: its forty cells in palette order,
// drawn in their colours, and a real click through the GUI's input choosing one.
#include <cstdlib>

#include <MyGUI.h>

#include "GuiTestSupport.h"
#include "game/Gui/ColorPickerGui.h"
#include "game/Gui/GuiSystem.h"
#include "game/Settings/GameSettings.h"
#include "platform/gpu/FrameCapture.h"

namespace {

// At 640 by 360 the GUI works at scale 0.5, which the tests pass to createLayout by hand. Another
// size here needs those scales and the expected 0.5 from viewFrame changed too.
constexpr int kPickerWidth = 640;
constexpr int kPickerHeight = 360;

// The picker object is built with the fixture, before SetUp has started any GUI, so its widgets
// come only from createLayout or recreateLayout, which each test calls itself.
class ColorPickerGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_gpu = guitest::makeContext(kPickerWidth, kPickerHeight);
        ASSERT_TRUE(m_gpu);
        m_gui = std::make_unique<GuiSystem>(guitest::guiServices(m_data, m_settings));
        ASSERT_TRUE(m_gui->startGui(kPickerWidth, kPickerHeight));
    }

    void TearDown() override
    {
        // The picker goes before the GUI that holds its widgets, and the GUI before the GPU
        // context it draws with. This also runs after a failed SetUp, when some pointers are still
        // null; reset accepts that.
        m_picker.reset();
        m_gui.reset();
        m_gpu.reset();
    }

    platform::gpu::Image drawPickerFrame()
    {
        m_gpu->showFrame(*m_gui, 0.3f, 0.5f, 0.3f);
        platform::gpu::Image frame;
        EXPECT_TRUE(platform::gpu::readFramebuffer(m_gpu->getFramebuffer(), kPickerWidth, kPickerHeight, frame));
        // With the variable set, each drawn frame is written to the path it names, so a test's
        // picture can be looked at; unset, nothing is written.
        if (const char* keep = std::getenv("VORLIX_PICKER_SCREENSHOT")) platform::gpu::savePng(frame, keep);
        return frame;
    }

    static MyGUI::IntPoint centreOf(MyGUI::Widget* widget)
    {
        // Absolute coordinates count from the view's corner, as both the mouse input and the
        // frame's pixels do; plain widget coordinates would be relative to the parent.
        const MyGUI::IntCoord c = widget->getAbsoluteCoord();
        return {c.left + c.width / 2, c.top + c.height / 2};
    }

    static void click(const MyGUI::IntPoint& at)
    {
        MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
        // The move gives the widget under the pointer the mouse focus. Press and release go to the
        // focused widget, so without the move they would miss the cell.
        input.injectMouseMove(at.left, at.top, 0);
        input.injectMousePress(at.left, at.top, MyGUI::MouseButton::Left);
        input.injectMouseRelease(at.left, at.top, MyGUI::MouseButton::Left);
    }

    guitest::GuiDataFolder m_data;
    GameSettings m_settings;
    std::unique_ptr<guitest::TestGpu> m_gpu;
    std::unique_ptr<GuiSystem> m_gui;
    std::unique_ptr<ColorPickerGui> m_picker = std::make_unique<ColorPickerGui>();
};

TEST_F(ColorPickerGuiTest, OpensWithFortyCellsInPaletteOrderDrawnInTheirColours)
{
    m_picker->createLayout({0, 0, kPickerWidth, kPickerHeight}, 0.5f, 0.5f);
    MyGUI::ItemBox* grid = m_picker->getGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(m_picker->getRootWidget(), nullptr);
    EXPECT_EQ(m_picker->getRootWidget()->getLayer()->getName(), "Popup");
    EXPECT_FALSE(m_picker->isVisible()) << "made hidden";

    // Chosen while the picker is still hidden: the selection has to survive show() and appear in
    // the grid as item 18.
    m_picker->selectColour(0xFF2525D0u);
    m_picker->show();
    ASSERT_EQ(grid->getItemCount(), ColorPickerGui::kColourCount);
    for (std::uint32_t i = 0; i < ColorPickerGui::kColourCount; ++i)
        EXPECT_EQ(*grid->getItemDataAt<std::uint32_t>(i), ColorPickerGui::kPalette[i]) << "item " << i;
    EXPECT_EQ(grid->getIndexSelected(), 18u);

    // The window is centred in the view.
    MyGUI::Widget* background = m_picker->getRootWidget()->findWidget("Background");
    ASSERT_NE(background, nullptr);
    const MyGUI::IntCoord panel = background->getAbsoluteCoord();
    EXPECT_NEAR(panel.left + panel.width / 2, kPickerWidth / 2, 1);
    EXPECT_NEAR(panel.top + panel.height / 2, kPickerHeight / 2, 1);

    const platform::gpu::Image frame = drawPickerFrame();
    for (std::uint32_t i = 0; i < ColorPickerGui::kColourCount; ++i) {
        // An ItemBox keeps widgets only for the items in view, so a widget for each index shows
        // that no cell needs scrolling to.
        MyGUI::Widget* cell = m_picker->getItemWidget(i);
        ASSERT_NE(cell, nullptr) << "every cell fits the window at this scale: " << i;
        EXPECT_EQ(cell->getWidth(), ColorPickerGui::itemSize(0.5f));
        const MyGUI::IntPoint at = centreOf(cell);
        const std::uint8_t* pixel = frame.pixel(at.left, at.top);
        // The lowest byte is red: 0xFF2525D0 must read as 208, 37, 37. Alpha is not compared, and
        // 3 steps of difference are allowed.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int(pixel[channel]), int((ColorPickerGui::kPalette[i] >> (8 * channel)) & 0xFFu), 3)
                << "cell " << i << " channel " << channel;
    }
    // The chosen cell wears the ring; the others show no ring at the same spot.
    const auto ringPixel = [&](std::uint32_t index) {
        const MyGUI::IntCoord c = m_picker->getItemWidget(index)->getAbsoluteCoord();
        return frame.pixel(c.left + c.width / 2, c.top + 2);
    };
    // The cell's own green is only 37, so a value above 240 here can only come from the ring.
    EXPECT_GT(int(ringPixel(18)[1]), 240) << "white ring on the selected cell";
    EXPECT_LT(int(ringPixel(19)[1]), 200);
}

TEST_F(ColorPickerGuiTest, AClickOnACellPicksItsColourAndClosesThePicker)
{
    m_picker->createLayout({0, 0, kPickerWidth, kPickerHeight}, 0.5f, 0.5f);
    std::uint32_t picked = 0;
    int picks = 0;
    m_picker->setPickCallback([&] {
        // The colour is read inside the callback, so the picker must store the choice before it
        // calls back.
        picked = m_picker->selectedColour();
        ++picks;
    });
    m_picker->show();
    drawPickerFrame();

    MyGUI::Widget* cell = m_picker->getItemWidget(27);
    ASSERT_NE(cell, nullptr);
    click(centreOf(cell));
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(m_picker->selectedIndex(), 27u);
    EXPECT_EQ(picked, 0xFF740A72u);
    EXPECT_FALSE(m_picker->isVisible());

    // Built again for a new view, the choice stays, in the grid too.
    m_gui->resize(kPickerWidth / 2, kPickerHeight / 2);
    m_picker->recreateLayout({0, 0, kPickerWidth / 2, kPickerHeight / 2}, 0.25f, 0.25f);
    EXPECT_EQ(m_picker->selectedIndex(), 27u);
    EXPECT_EQ(m_picker->getGrid()->getIndexSelected(), 27u);
    EXPECT_EQ(m_picker->getGrid()->getItemCount(), ColorPickerGui::kColourCount);

    // The closing button closes and still reports.
    m_picker->show();
    MyGUI::Widget* button = m_picker->getRootWidget()->findWidget("Button");
    ASSERT_NE(button, nullptr);
    click(centreOf(button));
    // The callback reports closing, not a new choice: it runs a second time while the colour stays
    // that of cell 27.
    EXPECT_EQ(picks, 2);
    EXPECT_FALSE(m_picker->isVisible());
    EXPECT_EQ(picked, 0xFF740A72u);
}

TEST_F(ColorPickerGuiTest, TheSessionPickerCoversTheViewAndIsDestroyedWithTheSession)
{
    // startGui made this GUI the process's.
    ASSERT_EQ(g_vorlixGuiSystem, m_gui.get());
    ColorPickerGui::Rect rect;
    float scale = 0.0f;
    ASSERT_TRUE(ColorPickerGui::viewFrame(rect, scale));
    EXPECT_EQ(rect.width, kPickerWidth);
    EXPECT_EQ(rect.height, kPickerHeight);
    EXPECT_FLOAT_EQ(scale, 0.5f);

    std::shared_ptr<ColorPickerGui> picker = ColorPickerGui::createForView();
    ASSERT_TRUE(picker);
    ASSERT_NE(picker->getGrid(), nullptr);
    // The fixture's own picker has no layout in this test, so the grid found by name belongs to
    // the session picker. Passing false makes a failed search return null instead of throwing.
    EXPECT_NE(MyGUI::Gui::getInstance().findWidgetT("PaintGrid", false), nullptr);
    picker->destroyLayout();
    EXPECT_EQ(picker->getRootWidget(), nullptr);
    EXPECT_EQ(MyGUI::Gui::getInstance().findWidgetT("PaintGrid", false), nullptr) << "the window's widgets are gone";
    EXPECT_FALSE(picker->isVisible());
}

TEST(ColorPickerItemSize, FollowsTheGuiScale)
{
    struct Case {
        float scale;
        std::int32_t size;
    };
    // Fractions are dropped, not rounded: 90 * 0.75 is 67.5 and gives 67.
    for (const Case& c : {Case{1.0f, 90}, Case{0.75f, 67}, Case{0.5f, 45}, Case{1.5f, 135}})
        EXPECT_EQ(ColorPickerGui::itemSize(c.scale), c.size) << c.scale;
}

}  // namespace
