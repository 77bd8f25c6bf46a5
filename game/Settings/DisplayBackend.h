#pragma once
// What the display options need of the display and the game window. The game uses the one over
// platform/window (PlatformDisplayBackend); tests give their own.
#include "platform/window/Display.h"
#include "platform/window/Window.h"

#include <vector>

class DisplayBackend {
public:
    enum class WindowStyle { Popup, Framed };

    virtual ~DisplayBackend() = default;

    // Every mode of the primary display, in the order the system lists them.
    virtual std::vector<platform::DisplayMode> listModes() = 0;
    virtual platform::DisplaySize getScreenSize() = 0;
    // Frame thickness of a framed window; zero where the desktop draws none or has not said yet.
    virtual platform::FrameExtents getFramedExtents() = 0;

    virtual void bringToForeground() = 0;
    virtual void setStyle(WindowStyle style) = 0;
    // Exclusive full screen in the mode; false when the system refuses it.
    virtual bool setFullscreenMode(const platform::DisplayMode& mode) = 0;
    virtual void restoreDesktopMode() = 0;
    // Outer rectangle of the window, frame included, in desktop coordinates.
    virtual void placeWindow(int x, int y, int outerWidth, int outerHeight) = 0;
    virtual void show() = 0;
    virtual void minimise() = 0;
    virtual void restore() = 0;
};
