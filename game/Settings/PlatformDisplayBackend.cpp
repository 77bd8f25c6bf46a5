#include "game/Settings/PlatformDisplayBackend.h"

std::vector<platform::DisplayMode> PlatformDisplayBackend::listModes()
{
    return platform::listDisplayModes(0);
}

platform::DisplaySize PlatformDisplayBackend::getScreenSize()
{
    return platform::getPrimaryDisplaySize();
}

platform::FrameExtents PlatformDisplayBackend::getFramedExtents()
{
    // Only a window that has a frame can report it; a popup window reports none.
    return m_style == WindowStyle::Framed ? m_window.getFrameExtents() : platform::FrameExtents{};
}

void PlatformDisplayBackend::bringToForeground()
{
    m_window.raise();
}

void PlatformDisplayBackend::setStyle(WindowStyle style)
{
    m_style = style;
    m_window.setBordered(style == WindowStyle::Framed);
}

bool PlatformDisplayBackend::setFullscreenMode(const platform::DisplayMode& mode)
{
    return m_window.enterFullscreen(mode);
}

void PlatformDisplayBackend::restoreDesktopMode()
{
    if (m_window.isFullscreen()) m_window.leaveFullscreen();
}

void PlatformDisplayBackend::placeWindow(int x, int y, int outerWidth, int outerHeight)
{
    // The window layer sizes and places the client area; the frame lies around it.
    const platform::FrameExtents frame = getFramedExtents();
    m_window.setClientSize(outerWidth - frame.left - frame.right, outerHeight - frame.top - frame.bottom);
    m_window.setPosition(x + frame.left, y + frame.top);
}

void PlatformDisplayBackend::show()
{
    m_window.show();
}

void PlatformDisplayBackend::minimise()
{
    m_window.minimise();
}

void PlatformDisplayBackend::restore()
{
    m_window.restore();
}
