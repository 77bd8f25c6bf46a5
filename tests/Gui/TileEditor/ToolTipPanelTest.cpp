/*
 * Pins where the tile editor's tooltip panel stands, how large it is and when it changes. One test
 * feeds the same panel a Show, a Hide and a Move in turn, so each step starts from the state the
 * step before left behind.
 */
#include "game/Gui/TileEditor/ToolTipPanel.h"

#include <gtest/gtest.h>

#include "Gui/TileEditor/TileEditorGuiTestSupport.h"

namespace {

class ToolTipPanelTest : public tileguitest::TileGuiTest {
protected:
    void SetUp() override
    {
        TileGuiTest::SetUp();
        if (HasFatalFailure()) return;
        m_panel = tilebuilder::createToolTipPanel(nullptr, {0, 0, 16, 28});
    }
    void TearDown() override
    {
        m_panel->destroyRoot();
        m_panel.reset();
        TileGuiTest::TearDown();
    }
    static MyGUI::ToolTipInfo info(MyGUI::ToolTipInfo::ToolTipType type, const MyGUI::IntPoint& point)
    {
        return MyGUI::ToolTipInfo(type, 0, point);
    }

    std::unique_ptr<tilebuilder::ToolTipPanel> m_panel;
};

TEST_F(ToolTipPanelTest, StandsBelowRightOfTheMouseSizedToItsText)
{
    MyGUI::Widget* root = m_panel->root();
    EXPECT_FALSE(root->getVisible());
    EXPECT_FALSE(root->getNeedMouseFocus());
    EXPECT_EQ(root->getLayer()->getName(), "Info");

    m_panel->show(info(MyGUI::ToolTipInfo::Show, {100, 50}), " Sand ", {100, 50});
    EXPECT_TRUE(root->getVisible());
    // The panel stands 20 right of and 24 below the point it is given: (100, 50) gives (120, 74),
    // and (10, 10) gives (30, 34) below.
    EXPECT_EQ(root->getPosition(), MyGUI::IntPoint(120, 74));
    EXPECT_EQ(m_panel->text()->getCaption(), " Sand ");
    const MyGUI::IntSize sand = m_panel->text()->getTextSize();
    EXPECT_EQ(root->getSize(), sand);
    EXPECT_EQ(root->findWidget("ToolTipPanel")->getSize(), sand);

    // The far point and the other text are there so that a Hide which used either one would show
    // up in the checks that follow.
    m_panel->show(info(MyGUI::ToolTipInfo::Hide, {300, 300}), "ignored", {300, 300});
    EXPECT_FALSE(root->getVisible());
    EXPECT_EQ(root->getPosition(), MyGUI::IntPoint(120, 74)) << "a hide moves nothing";
    EXPECT_EQ(m_panel->text()->getCaption(), " Sand ");

    m_panel->show(info(MyGUI::ToolTipInfo::Move, {10, 10}), " Rough Stone ", {10, 10});
    EXPECT_TRUE(root->getVisible());
    EXPECT_EQ(root->getPosition(), MyGUI::IntPoint(30, 34));
    EXPECT_GT(root->getWidth(), sand.width) << "a move takes the new text's size";
}

}  // namespace
