/*
 * Trims whichever side of the view goes beyond 16:9, then centres what is left and takes the scale
 * from the trimmed size.
 */
#include "game/Gui/GuiFrame.h"

GuiFrame computeGuiFrame(std::int32_t viewWidth, std::int32_t viewHeight)
{
    constexpr double kAspect = 1.7777777777777777;
    GuiFrame frame;
    frame.width = viewWidth;
    frame.height = viewHeight;
    // A zero height skips the division, and the frame keeps the view's own size.
    if (viewHeight > 0) {
        const double aspect = static_cast<double>(viewWidth) / static_cast<double>(viewHeight);
        if (aspect > kAspect)
            frame.width = static_cast<std::int32_t>(viewHeight * kAspect + 0.5);
        else if (aspect < kAspect)
            frame.height = static_cast<std::int32_t>(viewWidth * 0.5625 + 0.5);
    }
    frame.left = (viewWidth - frame.width) / 2;
    frame.top = (viewHeight - frame.height) / 2;
    frame.scale.x = static_cast<float>(frame.width) * 0.00052083336f;
    frame.scale.y = static_cast<float>(frame.height) * 0.0009259259f;
    return frame;
}
