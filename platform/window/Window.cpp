/*
 * Creates and controls a desktop window through SDL, keeping the video subsystem running for as
 * long as the window lives. Window::create starts a VideoSession, opens a hidden window, gives
 * both to the Window object and shows it last; a failure on the way returns null with the reason
 * in the optional error string. Most other methods pass their request to SDL with the stored
 * handle. Cursor clipping is also remembered in a flag, because a resize has to apply it again.
 */
#include "platform/window/Window.h"

#include "platform/window/Display.h"

#include <SDL2/SDL.h>

namespace platform {
namespace {

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// The attributes an OpenGL window needs are fixed when the window is made, before any context
// exists: the context itself is created by the GPU layer.
void requestOpenGlFramebuffer()
{
    // SDL keeps these attributes globally and reads them when a window is created, so this must
    // run before SDL_CreateWindow. The reset clears whatever an earlier caller left behind.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

SDL_Rect primaryDisplayBounds()
{
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0)
        bounds = SDL_Rect{0, 0, 0, 0};
    return bounds;
}

}  // namespace

VideoSession::VideoSession()
{
    // Composition text longer than the fixed event buffer arrives whole instead of cut short.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // The screen saver stays off while the game runs (SDL's default, stated here on purpose).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // Both hints are set before this call so that the video start already sees them. On failure
    // the SDL text is saved at once, since a later SDL error would replace it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        m_error = std::string("Cannot start the video system: ") + SDL_GetError();
        return;
    }
    m_bOk = true;
}

VideoSession::~VideoSession()
{
    // SDL counts initialisations per subsystem, so the last session shuts video down.
    if (m_bOk)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The result is relative to the display's own corner, so callers add the display's origin. A
// 1280x720 window on a 1920x1080 screen gives (320, 180). A 1024x768 window on an 800x600 screen
// would give (-112, -84) and is moved to (0, 0), which keeps its top left corner on screen.
WindowPosition centredWindowPosition(int screenWidth, int screenHeight, int outerWidth,
                                     int outerHeight)
{
    WindowPosition position;
    position.x = (screenWidth - outerWidth) / 2;
    position.y = (screenHeight - outerHeight) / 2;
    if (position.x < 0)
        position.x = 0;
    if (position.y < 0)
        position.y = 0;
    return position;
}

std::unique_ptr<Window> Window::create(const WindowDesc& desc, std::string* error)
{
    if (desc.clientWidth <= 0 || desc.clientHeight <= 0) {
        setError(error, "Window size must be positive");
        return nullptr;
    }
    // Held locally until the window takes it over, so an early return also gives back this use of
    // the video subsystem.
    auto video = std::make_unique<VideoSession>();
    if (!video->isOk()) {
        setError(error, video->getError());
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (desc.openGl) {
        requestOpenGlFramebuffer();
        flags |= SDL_WINDOW_OPENGL;
    }
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;

    const SDL_Rect bounds = primaryDisplayBounds();
    // The frame is not known yet, so the client size stands in for the outer size. If the bounds
    // query failed, the zero rectangle puts the window at (0, 0).
    const WindowPosition position =
        centredWindowPosition(bounds.w, bounds.h, desc.clientWidth, desc.clientHeight);
    SDL_Window* sdlWindow = SDL_CreateWindow(desc.title.c_str(), bounds.x + position.x,
                                             bounds.y + position.y, desc.clientWidth,
                                             desc.clientHeight, flags);
    if (!sdlWindow) {
        setError(error, std::string("Cannot create the window: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window());
    window->m_pWindow = sdlWindow;
    window->m_pVideo = std::move(video);
    if (desc.visible) {
        window->show();
        // The frame is known only once the window is on screen; centre again with it.
        window->centreOnDisplay();
    }
    return window;
}

Window::~Window()
{
    if (m_pWindow) {
        // Relative mouse mode belongs to SDL as a whole, not to one window. It is turned off only
        // when this window has the keyboard focus, so closing a background window does not disturb
        // the one in use.
        if (SDL_GetRelativeMouseMode() && SDL_GetKeyboardFocus() == m_pWindow)
            SDL_SetRelativeMouseMode(SDL_FALSE);
        // Destroyed here in the body, before the members go: m_pVideo may shut the video subsystem
        // down, and the window has to be gone by then.
        SDL_DestroyWindow(m_pWindow);
    }
}

std::uint32_t Window::getId() const { return SDL_GetWindowID(m_pWindow); }

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(m_pWindow, title.c_str()); }

std::string Window::getTitle() const { return SDL_GetWindowTitle(m_pWindow); }

void Window::setClientSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    SDL_SetWindowSize(m_pWindow, width, height);
    // The confinement rectangle was made from the old size, so it is built again from the new one.
    if (m_bCursorClipped)
        setCursorClip(true);
}

void Window::getClientSize(int& width, int& height) const
{
    SDL_GetWindowSize(m_pWindow, &width, &height);
}

void Window::setPosition(int x, int y) { SDL_SetWindowPosition(m_pWindow, x, y); }

WindowPosition Window::getPosition() const
{
    WindowPosition position;
    SDL_GetWindowPosition(m_pWindow, &position.x, &position.y);
    return position;
}

FrameExtents Window::getFrameExtents() const
{
    FrameExtents extents;
    // Not every desktop can report its borders. All four sides then become 0, and centreOnDisplay
    // centres the client area alone.
    if (SDL_GetWindowBordersSize(m_pWindow, &extents.top, &extents.left, &extents.bottom,
                                 &extents.right) != 0)
        extents = FrameExtents{};
    return extents;
}

void Window::centreOnDisplay()
{
    const SDL_Rect bounds = primaryDisplayBounds();
    const FrameExtents frame = getFrameExtents();
    int width = 0;
    int height = 0;
    getClientSize(width, height);
    // For a 1280x720 client with borders of 4 at the left, right and bottom and 30 at the top, the
    // outer size is 1288x754. On a 1920x1080 display at the origin that goes to (316, 163), which
    // puts the client area at (320, 193).
    const WindowPosition outer = centredWindowPosition(
        bounds.w, bounds.h, width + frame.left + frame.right, height + frame.top + frame.bottom);
    // Positions here are those of the client area, which lies inside the frame.
    setPosition(bounds.x + outer.x + frame.left, bounds.y + outer.y + frame.top);
}

void Window::show() { SDL_ShowWindow(m_pWindow); }
void Window::hide() { SDL_HideWindow(m_pWindow); }
void Window::minimise() { SDL_MinimizeWindow(m_pWindow); }
void Window::restore() { SDL_RestoreWindow(m_pWindow); }
void Window::raise() { SDL_RaiseWindow(m_pWindow); }

bool Window::isVisible() const
{
    return (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_SHOWN) != 0;
}

bool Window::hasKeyboardFocus() const { return SDL_GetKeyboardFocus() == m_pWindow; }

void Window::setBordered(bool bordered)
{
    SDL_SetWindowBordered(m_pWindow, bordered ? SDL_TRUE : SDL_FALSE);
}

// Takes the first mode in SDL's list, on the display the window is on now, that fits the request.
// Width and height must match exactly, while a refresh rate or pixel size of 0 accepts any value:
// 1920x1080 with both at 0 takes the first 1920x1080 entry. Without a match the window is left as
// it was.
bool Window::enterFullscreen(const DisplayMode& mode)
{
    const int display = SDL_GetWindowDisplayIndex(m_pWindow);
    if (display < 0)
        return false;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode candidate;
        if (SDL_GetDisplayMode(display, i, &candidate) != 0)
            continue;
        if (candidate.w != mode.width || candidate.h != mode.height)
            continue;
        if (mode.refreshRate != 0 && candidate.refresh_rate != mode.refreshRate)
            continue;
        if (mode.bitsPerPixel != 0 &&
            static_cast<int>(SDL_BYTESPERPIXEL(candidate.format)) * 8 != mode.bitsPerPixel)
            continue;
        // The mode is chosen before the switch, because SDL_WINDOW_FULLSCREEN uses the mode stored
        // on the window.
        if (SDL_SetWindowDisplayMode(m_pWindow, &candidate) != 0)
            return false;
        return SDL_SetWindowFullscreen(m_pWindow, SDL_WINDOW_FULLSCREEN) == 0;
    }
    return false;
}

void Window::leaveFullscreen() { SDL_SetWindowFullscreen(m_pWindow, 0); }

bool Window::isFullscreen() const
{
    // SDL's desktop full-screen flag contains this bit too, so either kind of full screen counts.
    return (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::setCursorClip(bool clipped)
{
    if (clipped) {
        // The rectangle is relative to the window, hence the origin at (0, 0).
        SDL_Rect client{0, 0, 0, 0};
        SDL_GetWindowSize(m_pWindow, &client.w, &client.h);
        // A confinement rectangle where the desktop supports one, else a plain grab of the
        // window (which on most desktops is its client area too).
        if (SDL_SetWindowMouseRect(m_pWindow, &client) != 0)
            SDL_SetWindowMouseGrab(m_pWindow, SDL_TRUE);
    } else if (m_bCursorClipped) {
        // Both forms are undone, since the flag does not record which one took effect. Without an
        // earlier clip this branch is skipped, so a mouse grab made elsewhere survives.
        SDL_SetWindowMouseRect(m_pWindow, nullptr);
        SDL_SetWindowMouseGrab(m_pWindow, SDL_FALSE);
    }
    m_bCursorClipped = clipped;
}

bool Window::isCursorClipped() const { return m_bCursorClipped; }

void Window::setRelativeMouseMode(bool relative)
{
    // Applies to SDL's mouse as a whole, so it affects the program's other windows too.
    SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

bool Window::isRelativeMouseMode() const { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

void Window::setCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace platform
