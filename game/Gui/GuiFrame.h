#pragma once
// The GUI frame: the largest 16:9 rectangle centred in the render view, and the scale of the
// 1920 x 1080 reference layouts in it. Every in-game window is built and rebuilt with both.
#include <cstdint>

struct GuiScale {
    float x = 1.0f;  // frame width / 1920
    float y = 1.0f;  // frame height / 1080; fonts use this one
};

struct GuiFrame {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    GuiScale scale;
};

// 2560 x 1080 gives (320, 0, 1920, 1080) at scale (1, 1); 1280 x 1024 gives (0, 152, 1280, 720).
GuiFrame computeGuiFrame(std::int32_t viewWidth, std::int32_t viewHeight);
