/*
 * Runs computeGuiFrame over a table of view sizes and compares offsets and sizes exactly, and the
 * scale to within 1e-4.
 */
#include "game/Gui/GuiFrame.h"

#include <gtest/gtest.h>

namespace {

TEST(GuiFrame, LargestCentredSixteenByNineRectangleAndItsScale)
{
    // For 1366x768 the width 768 * 16 / 9 = 1365.33 is cut to 1365, so the two scales differ
    // slightly: 1365 / 1920 = 0.7109 against 768 / 1080 = 0.7111.
    const struct {
        int w, h;
        int left, top, width, height;
        float sx, sy;
    } cases[] = {
        {2560, 1080, 320, 0, 1920, 1080, 1.0f, 1.0f},
        {1280, 1024, 0, 152, 1280, 720, 0.6667f, 0.6667f},
        {1366, 768, 0, 0, 1365, 768, 0.7109f, 0.7111f},
        {1920, 1080, 0, 0, 1920, 1080, 1.0f, 1.0f},
        {3840, 2160, 0, 0, 3840, 2160, 2.0f, 2.0f},
        {800, 0, 0, 0, 800, 0, 0.4167f, 0.0f},
    };
    for (const auto& c : cases) {
        const GuiFrame frame = computeGuiFrame(c.w, c.h);
        EXPECT_EQ(frame.left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(frame.top, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(frame.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(frame.height, c.height) << c.w << "x" << c.h;
        EXPECT_NEAR(frame.scale.x, c.sx, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(frame.scale.y, c.sy, 1e-4f) << c.w << "x" << c.h;
    }
}

}  // namespace
