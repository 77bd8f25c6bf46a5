#pragma once
// Displays and their full-screen modes.
//
// Usage (with a window or a VideoSession alive):
//
//   for (const platform::DisplayMode& mode : platform::listDisplayModes())
//       if (mode.bitsPerPixel == 32 && mode.width >= 1024) offer(mode);
//   platform::DisplaySize screen = platform::getPrimaryDisplaySize();
//   window->enterFullscreen(mode);                    // Window.h
//
// Display 0 is the primary display. Without a video session every query returns nothing.
#include <vector>

namespace platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    // Hertz; 0 when the display does not say.
    int refreshRate = 0;
    // Storage bits of one pixel: 32 for the usual 8-bit red, green and blue padded to 4 bytes.
    int bitsPerPixel = 0;
};

struct DisplaySize {
    int width = 0;
    int height = 0;
};

int getDisplayCount();
// Every mode the display offers, in the order the system lists them.
std::vector<DisplayMode> listDisplayModes(int displayIndex = 0);
// The mode the desktop runs in; false (and `mode` untouched) when the display is unknown.
bool getDesktopDisplayMode(DisplayMode& mode, int displayIndex = 0);
// Size of the primary display in pixels; 0 x 0 without a video session.
DisplaySize getPrimaryDisplaySize();

}  // namespace platform
