// The controls page on the running GUI: capturing keys, mouse buttons and wheel turns into the
// key bindings (and keybinds.json a frame later), the slots' texts, scrolling, the sensitivity
// slider's steps and the reset.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <MyGUI.h>

#include "MenuScreenTest.h"
#include "game/Input/InputManager.h"
#include "game/Input/KeyBindings.h"
#include "game/Menu/OptionsMenu.h"

namespace {

constexpr std::uint32_t kCtrl = 0x2;
constexpr std::uint32_t kShift = 0x1;

class ControlsOptionsMenuTest : public MenuScreenTest {
protected:
    void SetUp() override
    {
        g_keyBindingsFilePath = m_data.root() + "/keybinds.json";
        MenuScreenTest::SetUp();
        if (HasFatalFailure()) return;
        m_settings.setDefaults(GameSettings::All);
        m_bindings.setDefaults();
        m_options = std::make_unique<OptionsMenu>(nullptr);
        m_options->initialize(m_root);
        m_options->setVisible(true);
        m_options->onControlsTab(nullptr);
    }
    void TearDown() override
    {
        m_options.reset();
        MenuScreenTest::TearDown();
        g_keyBindingsFilePath.clear();
    }
    ControlsOptionsMenu& page() { return m_options->controlsPage(); }
    MyGUI::Widget* slot(const std::string& action, int n) const
    {
        MyGUI::Widget* row = m_options->controlsPage().rowOf(action);
        return row != nullptr ? row->findWidget(n == 0 ? "Key0" : "Key1") : nullptr;
    }
    std::string text(const std::string& action, int n) const
    {
        return slot(action, n)->castType<MyGUI::TextBox>()->getCaption().asUTF8();
    }
    void startCapture(const std::string& action, int n)
    {
        ASSERT_NE(slot(action, n), nullptr) << action;
        page().onKeySlotDoubleClick(slot(action, n));
        ASSERT_TRUE(page().isCapturing());
    }
    // A key as the input manager delivers it: the logger sees it first.
    bool key(std::uint32_t state, std::uint32_t vk, std::uint32_t modifiers)
    {
        const KeyEvent event{state, vk, modifiers};
        m_logger.m_lastKey = event;
        return page().onKeyEvent(event);
    }

    KeyBindings m_bindings;
    InputLogger m_logger;
    std::unique_ptr<OptionsMenu> m_options;
};

TEST_F(ControlsOptionsMenuTest, ShowsTheFirstTwoBindingsOfEveryAction)
{
    ASSERT_TRUE(page().panel()->getVisible());
    EXPECT_EQ(text("Forward", 0), "W");
    EXPECT_EQ(text("Forward", 1), "- not set -");
    // Bindings of one action come by ascending code.
    EXPECT_EQ(text("Inventory", 0), "B");
    EXPECT_EQ(text("Inventory", 1), "I");
    EXPECT_EQ(text("PreviousHotbar", 0), "Alt + Shift + Q");
    EXPECT_EQ(text("Attack", 0), "Right mouse button");
    // One count runs over keys, then buttons.
    EXPECT_EQ(text("Camera", 0), "V");
    EXPECT_EQ(text("Camera", 1), "Mouse button 3");
    // A third binding is not shown: keys first, then buttons, then the wheel.
    m_bindings.setScrollBinding(EAction::Inventory, kCtrl, -1);
    page().setVisible(true);
    EXPECT_EQ(text("Inventory", 1), "I");
    EXPECT_EQ(text("NextMenuItem", 0), "Wheel down");
}

TEST_F(ControlsOptionsMenuTest, CapturedInputsBindAtOnceAndMoveFromTheirOldAction)
{
    const struct {
        const char* action;
        std::vector<KeyEvent> keys;
        const char* shown;
        std::uint32_t vk;
        std::uint32_t modifiers;
        EAction bound;
    } cases[] = {
        // Held Ctrl, then F pressed and released: taken at the release, with the press's modifiers.
        {"Jump", {{0, 0x11, kCtrl}, {0, 0x46, kCtrl}, {1, 0x46, kCtrl}}, "Ctrl + F", 0x46, kCtrl, EAction::Jump},
        // Shift bound alone carries no Shift of its own.
        {"Chat", {{0, 0x10, kShift}, {1, 0x10, 0}}, "Shift", 0x10, 0, EAction::Chat},
        // The last key pressed is taken, not the first released.
        {"Stuck", {{0, 0x4A, 0}, {0, 0x4C, 0}, {1, 0x4A, 0}}, "L", 0x4C, 0, EAction::Stuck},
    };
    for (const auto& c : cases) {
        startCapture(c.action, 0);
        for (const KeyEvent& event : c.keys) EXPECT_TRUE(key(event.state, event.key, event.modifiers));
        EXPECT_FALSE(page().isCapturing()) << c.action;
        EXPECT_EQ(text(c.action, 0), c.shown);
        EXPECT_EQ(m_bindings.getKeyAction(c.vk, c.modifiers), c.bound) << c.action;
    }
    // Space, Jump's old key, is no longer Jump's; Shift left Sprint's slot on the page and the table.
    EXPECT_EQ(m_bindings.getKeyAction(0x20, 0), EAction::None);
    EXPECT_EQ(text("Sprint", 0), "- not set -");
    EXPECT_EQ(m_bindings.getKeyAction(0x10, 0), EAction::Chat);

    // W moves from Forward to Backward's second slot.
    startCapture("Backward", 1);
    key(0, 0x57, 0);
    key(1, 0x57, 0);
    EXPECT_EQ(text("Backward", 1), "W");
    EXPECT_EQ(text("Forward", 0), "- not set -");
    EXPECT_EQ(m_bindings.getKeyAction(0x57, 0), EAction::Backward);

    // The middle button and a wheel turn down.
    startCapture("Camera", 0);
    EXPECT_TRUE(page().onMouseButtonEvent(MouseButtonEvent{0, 2, 0}));
    EXPECT_EQ(text("Camera", 0), "Mouse button 3");
    EXPECT_EQ(m_bindings.getMouseButtonAction(2, 0), EAction::Camera);
    EXPECT_EQ(m_bindings.getKeyAction(0x56, 0), EAction::None);
    startCapture("ZoomOut", 1);
    EXPECT_TRUE(page().onMouseWheelEvent(MouseWheelEvent{-120, 0}));
    EXPECT_EQ(text("ZoomOut", 1), "Wheel down");
    EXPECT_EQ(m_bindings.getScrollAction(-1, 0), EAction::ZoomOut);
    EXPECT_EQ(text("NextMenuItem", 0), "- not set -");

    // Not capturing, nothing is taken.
    EXPECT_FALSE(key(0, 0x41, 0));
    EXPECT_FALSE(page().onMouseWheelEvent(MouseWheelEvent{120, 0}));
    EXPECT_EQ(m_bindings.getKeyAction(0x41, 0), EAction::StrafeLeft);
}

TEST_F(ControlsOptionsMenuTest, AKeyReleasedBeforeTheCaptureIsNotTaken)
{
    key(0, 0x0D, 0);
    key(1, 0x0D, 0);
    startCapture("Use", 0);
    // The logger still holds Enter's release; the frame's poll must not complete with Enter.
    page().update();
    EXPECT_TRUE(page().isCapturing());
    // Keys the GUI consumed reach the page through the logger alone.
    m_logger.m_lastKey = KeyEvent{0, 0x52, 0};
    page().update();
    m_logger.m_lastKey = KeyEvent{1, 0x52, 0};
    page().update();
    EXPECT_FALSE(page().isCapturing());
    EXPECT_EQ(text("Use", 0), "R");
    EXPECT_EQ(m_bindings.getKeyAction(0x0D, 0), EAction::Chat);
}

TEST_F(ControlsOptionsMenuTest, ChangesAreSavedInTheFrameAfterTheCapture)
{
    const std::filesystem::path file = g_keyBindingsFilePath;
    startCapture("Jump", 0);
    key(0, 0x47, 0);
    page().update();
    EXPECT_FALSE(std::filesystem::exists(file)) << "saved while capturing";
    key(1, 0x47, 0);
    page().update();
    ASSERT_TRUE(std::filesystem::exists(file));
    KeyBindings reread;
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.getKeyAction(0x47, 0), EAction::Jump);

    // The sensitivity and the Y axis save the bindings too (and mark the settings changed).
    std::filesystem::remove(file);
    m_settings.setChanged(false);
    page().onInvertYClick(page().container()->findWidget("InvertedYAxis")->findWidget("Increase"));
    std::int32_t inverted = 0;
    EXPECT_TRUE(m_settings.getInt("InvYAxisState", inverted));
    EXPECT_EQ(inverted, 1);
    EXPECT_TRUE(m_settings.hasChanged());
    page().update();
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(ControlsOptionsMenuTest, SensitivityStepsRoundTripAndTheWheelScrollsWithoutACapture)
{
    const struct {
        std::size_t position;
        float stored;
    } cases[] = {{0, 0.1f}, {1, 0.11f}, {40, 0.5f}, {189, 1.99f}};
    for (const auto& c : cases) {
        page().onSensitivityChanged(nullptr, c.position);
        float speed = 0.0f;
        ASSERT_TRUE(m_settings.getFloat("MouseSpeed", speed));
        EXPECT_FLOAT_EQ(speed, c.stored) << c.position;
        page().setVisible(true);
        EXPECT_EQ(ControlsOptionsMenu::sensitivityPosition(speed), c.position);
    }
    m_settings.setFloat("MouseSpeed", 0.5f);
    page().setVisible(true);
    auto* slider = page().container()->findWidget("Sensitivity")->castType<MyGUI::ScrollBar>();
    EXPECT_EQ(slider->getScrollPosition(), 40u);

    ASSERT_GE(page().scrollBar()->getScrollRange(), 2u);
    const int top = page().container()->getTop();
    page().onMouseWheel(nullptr, -120);
    EXPECT_EQ(page().container()->getTop(), top - static_cast<int>(40 * 720 * 0.0009259259f));
    EXPECT_EQ(page().scrollBar()->getScrollPosition(), 1u);
    page().onMouseWheel(nullptr, 120);
    page().onMouseWheel(nullptr, 120);
    EXPECT_EQ(page().container()->getTop(), top);
}

TEST_F(ControlsOptionsMenuTest, RestoreDefaultsBringsBackTheBindingsAndSettings)
{
    startCapture("Forward", 0);
    key(0, 0x49, 0);
    key(1, 0x49, 0);
    page().onSensitivityChanged(nullptr, 100);
    page().onInvertYClick(page().container()->findWidget("InvertedYAxis")->findWidget("Increase"));
    page().onToggleRestoreDialog(nullptr);
    EXPECT_TRUE(page().restoreDialog().isVisible());
    page().onRestoreDefaults();
    EXPECT_FALSE(page().restoreDialog().isVisible());
    EXPECT_EQ(text("Forward", 0), "W");
    EXPECT_EQ(text("Inventory", 1), "I");
    EXPECT_EQ(page().container()->findWidget("InvertedYAxis")->findWidget("Value")->castType<MyGUI::TextBox>()->getCaption().asUTF8(), "Off");
    EXPECT_EQ(page().container()->findWidget("Sensitivity")->castType<MyGUI::ScrollBar>()->getScrollPosition(), 40u);
    EXPECT_TRUE(page().bindingsChanged());
}

}  // namespace
