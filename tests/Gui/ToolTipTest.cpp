/*
 * Checks where the tool tip panel lands and how it answers commands: first the bare placement
 * arithmetic, then a window made from the layout on a started GUI, then a tool tip owned by a
 * manager that goes through a resize. The window tests drive it through show(), where the command
 * decides whether text, size and visibility change while the position follows in each case tried.
 * The fixture creates the window after the GUI has started and destroys it before the GUI goes
 * down.
 */
#include "game/Gui/ToolTipGui.h"

#include <gtest/gtest.h>

#include <MyGUI.h>

#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "game/Gui/GuiManager.h"

namespace {

TEST(ToolTipPlacement, TwentyByTwentyFourReferencePixelsBelowRightOfThePoint)
{
    // Only the offset is scaled, not the point: at 0.5, (100, 50) gives 100 + 10 and 50 + 12. At
    // 0.6667 the offsets 13.334 and 16.0008 become 13 and 16.
    const struct {
        GuiScale scale;
        int x, y;
        int left, top;
    } cases[] = {
        {{1.0f, 1.0f}, 100, 50, 120, 74},
        {{0.5f, 0.5f}, 100, 50, 110, 62},
        {{0.6667f, 0.6667f}, 0, 0, 13, 16},
        {{1.0f, 1.0f}, 1910, 1075, 1930, 1099},
    };
    for (const auto& c : cases) {
        int left = 0;
        int top = 0;
        ToolTipGui::panelPosition(c.scale, c.x, c.y, left, top);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
}

// The panel itself, built from the game's layout on a started GUI.
class ToolTipWindowTest : public guitest::StartedGuiTest {
protected:
    ToolTipWindowTest() : StartedGuiTest(960, 540) {}
    void SetUp() override
    {
        StartedGuiTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is asked for
        // here before the GUI is used.
        if (HasFatalFailure()) return;
        m_tip.createWindow(computeGuiFrame(960, 540));
        ASSERT_NE(m_tip.root(), nullptr);
    }
    void TearDown() override
    {
        // The widgets live in the running GUI, so the window goes first.
        m_tip.destroyWindow();
        StartedGuiTest::TearDown();
    }

    MyGUI::Widget* root() const { return m_tip.root(); }
    MyGUI::TextBox* text() const { return root()->findWidget("Text")->castType<MyGUI::TextBox>(); }

    ToolTipGui m_tip;
};

TEST_F(ToolTipWindowTest, HiddenOnTheInfoLayerAndNeverCatchingTheMouse)
{
    EXPECT_FALSE(root()->getVisible());
    EXPECT_FALSE(root()->getNeedMouseFocus());
    EXPECT_EQ(root()->getLayer()->getName(), "Info");
    EXPECT_EQ(root()->getSize(), root()->findWidget("ToolTipPanel")->getSize()) << "sized to the layout's panel";
}

TEST_F(ToolTipWindowTest, ShowSizesThePanelToItsTextMoveOnlyMovesAndHideHides)
{
    // At 960 x 540 the scale is a half: 20 x 24 reference pixels are 10 x 12.
    m_tip.show(ToolTipGui::Move, "ignored", 100, 100);
    EXPECT_FALSE(root()->getVisible()) << "a move before any show stays hidden";
    EXPECT_EQ(root()->getPosition(), MyGUI::IntPoint(110, 112));

    m_tip.show(ToolTipGui::Show, " Drag to turn ", 200, 50);
    EXPECT_TRUE(root()->getVisible());
    EXPECT_EQ(text()->getCaption(), " Drag to turn ");
    // Measured from the widget, so the test does not depend on the font; kept to compare after the
    // move.
    const MyGUI::IntSize shown = text()->getTextSize();
    EXPECT_GT(shown.width, 0);
    for (MyGUI::Widget* widget : {root(), root()->findWidget("ToolTipPanel"), root()->findWidget("Text")})
        EXPECT_EQ(widget->getSize(), shown) << widget->getName();
    EXPECT_EQ(root()->getPosition(), MyGUI::IntPoint(210, 62));

    // The point is 5 pixels from each edge: 955 + 10 and 535 + 12 end past 960 and 540.
    m_tip.show(ToolTipGui::Move, "other text", 955, 535);
    EXPECT_TRUE(root()->getVisible());
    EXPECT_EQ(text()->getCaption(), " Drag to turn ");
    EXPECT_EQ(root()->getSize(), shown);
    EXPECT_EQ(root()->getPosition(), MyGUI::IntPoint(965, 547)) << "not kept inside the screen";

    m_tip.show(ToolTipGui::Hide, "", 10, 10);
    EXPECT_FALSE(root()->getVisible());
    EXPECT_EQ(root()->getPosition(), MyGUI::IntPoint(20, 22));

    // An empty text gets the empty text's size, no minimum.
    m_tip.show(ToolTipGui::Show, "", 10, 10);
    EXPECT_TRUE(root()->getVisible());
    EXPECT_EQ(root()->getSize(), text()->getTextSize());
    EXPECT_LT(root()->getSize().width, shown.width);
}

// The GUI manager builds the one tool tip and, after a resize, builds it again at the new scale,
// shown if it was shown.
TEST_F(ToolTipWindowTest, AResizeRebuildsTheManagersToolTipAsItWas)
{
    // The callback below captures these by reference, so assigning them later changes what the
    // manager is told. Declared before the manager, they outlive it.
    std::int32_t width = 960;
    std::int32_t height = 540;
    GuiManager::Services services;
    services.viewSize = [&](std::int32_t& w, std::int32_t& h) {
        w = width;
        h = height;
    };
    GuiManager manager(GuiManager::Windows{}, std::move(services));
    manager.initialize();
    // The same object is held across the resize, but its root is asked for again each time, as a
    // rebuild replaces the widget.
    const std::shared_ptr<ToolTipGui> tip = manager.getToolTipGui();
    ASSERT_TRUE(tip && tip->root());
    EXPECT_FALSE(tip->root()->getVisible());
    tip->show(ToolTipGui::Show, "Name", 100, 100);
    width = 1920;
    height = 1080;
    manager.onResize(width, height);
    ASSERT_NE(tip->root(), nullptr);
    EXPECT_TRUE(tip->root()->getVisible());
    // At the old half scale this would land on (110, 112).
    tip->show(ToolTipGui::Move, "", 100, 100);
    EXPECT_EQ(tip->root()->getPosition(), MyGUI::IntPoint(120, 124)) << "placed at the new scale";
    manager.cleanUp();
    resetControllerGuiHooks();
}

}  // namespace
