/*
 * Forwards the DisplayBackend calls to the platform layer and remembers the last style, on which
 * the frame calculations depend.
 */
#pragma once
// The display options' access to the real display and game window.
#include "game/Settings/DisplayBackend.h"

class PlatformDisplayBackend : public DisplayBackend {
public:
    explicit PlatformDisplayBackend(platform::Window& window) : m_window(window) {}

    std::vector<platform::DisplayMode> listModes() override;
    platform::DisplaySize getScreenSize() override;
    platform::FrameExtents getFramedExtents() override;
    void bringToForeground() override;
    void setStyle(WindowStyle style) override;
    bool setFullscreenMode(const platform::DisplayMode& mode) override;
    void restoreDesktopMode() override;
    void placeWindow(int x, int y, int outerWidth, int outerHeight) override;
    void show() override;
    void minimise() override;
    void restore() override;

private:
    // Not owned; the window must outlive this object.
    platform::Window& m_window;
    // Set by setStyle; getFramedExtents reads it, so placeWindow subtracts a frame only while this
    // is Framed.
    WindowStyle m_style = WindowStyle::Framed;
};
