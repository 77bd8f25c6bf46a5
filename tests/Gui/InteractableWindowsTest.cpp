/*
 * Checks which window openInteractableGui opens for a part, and when it refuses, toggles or closes
 * one. The fixture fills an InteractableWindows with fake windows and with callbacks that only
 * record what was asked of them. An opened settings window is handed back through m_held, which
 * the tests pass in again on the next call, so a refusal depends on what earlier calls left open.
 * Seats go to a separate hotbar and chests to the container callbacks, and neither uses m_held.
 */
#include "game/Gui/ControllerGuiBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A part whose kind and layout the test picks. The kind is a member of the base class, so it is
// assigned in the constructor body.
class KindController : public ControllerBase {
public:
    KindController(std::uint32_t id, ControllerType kind, std::string layout = {}) : ControllerBase(id), m_layout(std::move(layout))
    {
        m_controllerType = kind;
    }
    // The same id for every kind, so only the kind and the layout tell the test parts apart.
    NetObjTypeId getTypeId() const override { return NetObjTypeId::ButtonController; }
    std::string m_layout;
};

std::shared_ptr<ControllerBase> makeKind(std::uint32_t id, ControllerType kind, std::string layout = {})
{
    return std::make_shared<KindController>(id, kind, std::move(layout));
}

// A window without widgets: visible between refresh and close unless the test hides it.
class FakeSettingsWindow : public ControllerGuiBase {
public:
    FakeSettingsWindow(std::string name, ControllerType kind) : ControllerGuiBase(kind), m_name(std::move(name)) {}
    FakeSettingsWindow(std::string name, ControllerType first, ControllerType second)
        : ControllerGuiBase(first, second), m_name(std::move(name))
    {
    }
    void initialize(const GuiFrame&) override {}
    void reload(const GuiFrame&) override {}
    // Hides the window before the base class closes, and passes on the base's result, which the
    // tests expect to be true even for a window already closed.
    bool close() override
    {
        m_visible = false;
        return ControllerGuiBase::close();
    }
    bool isVisible() const override { return m_visible; }
    // The only place that sets m_visible to true, so a window counts as visible only once opening
    // it has run refresh.
    void refresh() override { m_visible = true; }

    std::string m_name;
    bool m_visible = false;
};

// Tone windows take a tone only with their own layout.
class FakeToneWindow : public FakeSettingsWindow {
public:
    FakeToneWindow(std::string name, std::string layout) : FakeSettingsWindow(std::move(name), ControllerType_Tone), m_layout(std::move(layout)) {}
    // The cast gives null for an empty pointer or a foreign controller type. Such a part, or one
    // with another layout, is turned down before the base class sees it, which leaves it for the
    // next window: "ToneGui_Drum.layout" fails at "Tone" and opens "Drum". The pointer is moved on
    // only after the check has used it.
    bool tryOpen(std::shared_ptr<ControllerBase> controller) override
    {
        auto* tone = dynamic_cast<KindController*>(controller.get());
        if (tone == nullptr || tone->m_layout != m_layout) return false;
        return FakeSettingsWindow::tryOpen(std::move(controller));
    }
    std::string m_layout;
};

class InteractableWindowsTest : public ::testing::Test {
protected:
    InteractableWindowsTest()
    {
        m_windows.seatHotbar = m_hotbar;
        // The order is the order of offering. Both tone windows take the same kind, so their
        // layout alone decides between them.
        m_windows.settings = {
            std::make_shared<FakeSettingsWindow>("Motor", ControllerType_PetrolMotor, ControllerType_ElectricMotor),
            std::make_shared<FakeSettingsWindow>("Sequence", ControllerType_Sequence),
            std::make_shared<FakeToneWindow>("Tone", "ToneGui.layout"),
            std::make_shared<FakeToneWindow>("Drum", "ToneGui_Drum.layout"),
            std::make_shared<FakeSettingsWindow>("Piston", ControllerType_Piston),
        };
        m_windows.clearMovement = [this] { ++m_movementCleared; };
        m_windows.isContainerOpen = [this] { return m_containerOpen; };
        m_windows.closeContainer = [this] {
            m_containerOpen = false;
            return true;
        };
        // Opens nothing: it ignores the container and keeps the two captions, chest first, for the
        // test to compare.
        m_windows.openContainer = [this](std::shared_ptr<Container2>, const std::string& chest, const std::string& player) {
            m_containerOpen = true;
            m_captions = {chest, player};
        };
    }

    // The static cast holds because each window in the settings list is a FakeSettingsWindow or
    // derives from it. With nothing held the name is empty, which matches the Lever case.
    std::string heldName() const { return m_held ? static_cast<FakeSettingsWindow&>(*m_held).m_name : std::string(); }

    std::shared_ptr<FakeSettingsWindow> m_hotbar = std::make_shared<FakeSettingsWindow>("Seat", ControllerType_Seat, ControllerType_Steering);
    InteractableWindows m_windows;
    std::shared_ptr<ControllerGuiBase> m_held;
    int m_movementCleared = 0;
    bool m_containerOpen = false;
    std::vector<std::string> m_captions;
};

TEST_F(InteractableWindowsTest, OfferedInOrderToTheFirstWindowThatAccepts)
{
    const struct {
        ControllerType kind;
        const char* layout;
        const char* window;
    } cases[] = {
        {ControllerType_ElectricMotor, "", "Motor"},
        {ControllerType_PetrolMotor, "", "Motor"},
        {ControllerType_Tone, "ToneGui.layout", "Tone"},
        {ControllerType_Tone, "ToneGui_Drum.layout", "Drum"},
        {ControllerType_Piston, "", "Piston"},
        {ControllerType_Lever, "", ""},
    };
    std::uint32_t id = 1;
    for (const auto& c : cases) {
        m_held.reset();
        const bool opened = openInteractableGui(m_windows, makeKind(id++, c.kind, c.layout), m_held);
        EXPECT_EQ(opened, std::string(c.window) != "") << c.window;
        EXPECT_EQ(heldName(), c.window);
        // The windows are shared by all cases, and an open one refuses another part. Left open
        // after the electric motor, "Motor" would turn down the petrol motor that follows.
        if (m_held) m_held->close();
    }
}

TEST_F(InteractableWindowsTest, AnOpenWindowRefusesASecondPartUntilClosedOrHidden)
{
    auto first = makeKind(1, ControllerType_Sequence);
    auto second = makeKind(2, ControllerType_Sequence);
    ASSERT_TRUE(openInteractableGui(m_windows, first, m_held));
    EXPECT_FALSE(openInteractableGui(m_windows, second, m_held));
    EXPECT_TRUE(m_held->isOpenFor(first));
    EXPECT_FALSE(m_held->isOpenFor(second)) << "identity, not kind";
    EXPECT_TRUE(m_held->close());
    EXPECT_TRUE(m_held->close()) << "closing a closed window";
    EXPECT_TRUE(openInteractableGui(m_windows, second, m_held));

    // Hidden by other means than close: it lets go and takes the next part.
    static_cast<FakeSettingsWindow&>(*m_held).m_visible = false;
    EXPECT_TRUE(openInteractableGui(m_windows, first, m_held));
    EXPECT_TRUE(m_held->isOpenFor(first));
}

TEST_F(InteractableWindowsTest, SeatsToggleTheirHotbarAndASecondSeatIsRefused)
{
    auto seat = makeKind(1, ControllerType_Seat);
    auto other = makeKind(2, ControllerType_Steering);
    EXPECT_TRUE(openInteractableGui(m_windows, seat, m_held));
    EXPECT_EQ(m_movementCleared, 1);
    EXPECT_FALSE(openInteractableGui(m_windows, other, m_held));
    EXPECT_TRUE(m_hotbar->isOpenFor(seat));
    // Closing by a second use also returns true: the result says that the use was handled, not
    // that a window is now open.
    EXPECT_TRUE(openInteractableGui(m_windows, seat, m_held)) << "the same seat closes it";
    EXPECT_FALSE(m_hotbar->isVisible());
    EXPECT_EQ(m_held, nullptr) << "the hotbar is never the held settings window";
    // The other seat, refused above, is accepted now that the hotbar is free.
    EXPECT_TRUE(openInteractableGui(m_windows, other, m_held));
}

TEST_F(InteractableWindowsTest, ChestsOpenBesideTheBackpackAndCloseAnOpenContainerWindow)
{
    auto chest = makeKind(1, ControllerType_Chest);
    EXPECT_TRUE(openInteractableGui(m_windows, chest, m_held));
    EXPECT_EQ(m_captions, (std::vector<std::string>{"CHEST", "BACKPACK"}));
    // Emptied so that the check at the end proves openContainer was not called a second time.
    m_captions.clear();
    EXPECT_TRUE(openInteractableGui(m_windows, makeKind(2, ControllerType_Chest), m_held));
    EXPECT_FALSE(m_containerOpen) << "a second chest closes the window instead of opening another";
    EXPECT_TRUE(m_captions.empty());
}

}  // namespace
