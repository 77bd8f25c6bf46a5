#include "game/Gui/ToolTipGui.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolTipPlacement, TwentyByTwentyFourReferencePixelsBelowRightOfThePoint)
{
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

}  // namespace
