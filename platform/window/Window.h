#pragma once
// The game window: creation, size and placement, full screen, cursor clip and relative mouse.
//
// Usage:
//
//   std::string error;
//   auto window = platform::Window::create({.title = "Vandrel", .clientWidth = 1280,
//                                           .clientHeight = 720}, &error);
//   if (!window) { platform::showMessageBox("Fatal Error", error); return; }
//   auto gpu = platform::gpu::createWindowContext(*window, {}, &error);   // GpuContext.h
//   platform::Event event;
//   while (running) {
//       while (platform::pollEvent(event)) { ... }                         // WindowEvents.h
//       ... draw ...; gpu->present();
//   }
//   gpu.reset();                     // the context goes before its window
//
// Sizes and positions are in pixels. A position is that of the client area's top-left corner
// in desktop coordinates; the frame (when the desktop draws one) lies around it. The window
// starts centred on the primary display, never at negative coordinates.
//
// One process-wide video session is shared by every window, the event pump and the display
// queries; it starts with the first window (or VideoSession) and ends with the last. Everything
// here, the event pump included, runs on the main thread. Setting SDL_VIDEODRIVER=offscreen in
// the environment gives windows and GL contexts with no display at all.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform {

struct DisplayMode;

// Keeps the video subsystem (and with it the event queue) alive for as long as it lives.
// Headless code that wants events without a window holds one of these.
class VideoSession {
public:
    VideoSession();
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;

    bool isOk() const { return m_bOk; }
    const std::string& getError() const { return m_error; }

private:
    bool m_bOk = false;
    std::string m_error;
};

struct WindowDesc {
    std::string title = "Vandrel";
    int clientWidth = 1280;
    int clientHeight = 720;
    bool visible = true;
    // Asks for a framebuffer that an OpenGL context can draw to (see gpu/GpuContext.h).
    bool openGl = true;
    bool resizable = false;
};

// Frame thickness around the client area; all 0 when the desktop draws no frame or has not
// reported it yet.
struct FrameExtents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct WindowPosition {
    int x = 0;
    int y = 0;
};

// Centre of a screen of the given size for a window of the given outer size: halves rounded
// toward zero, and never negative, so a window larger than the screen sits at 0, 0.
WindowPosition centredWindowPosition(int screenWidth, int screenHeight, int outerWidth,
                                     int outerHeight);

class Window {
public:
    // Null with a reason in *error when the video system or the window cannot be created.
    static std::unique_ptr<Window> create(const WindowDesc& desc, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Id carried by the events of this window.
    std::uint32_t getId() const;
    // The native SDL window, for the GPU layer only.
    void* getNativeHandle() const { return m_pWindow; }

    void setTitle(const std::string& title);
    std::string getTitle() const;

    void setClientSize(int width, int height);
    void getClientSize(int& width, int& height) const;
    void setPosition(int x, int y);
    WindowPosition getPosition() const;
    FrameExtents getFrameExtents() const;
    // Places the window, frame included, in the middle of the primary display (clamped at 0).
    void centreOnDisplay();

    void show();
    void hide();
    void minimise();
    void restore();
    // Brings the window to the front and gives it the keyboard focus.
    void raise();
    bool isVisible() const;
    bool hasKeyboardFocus() const;

    // A framed window has a title bar; a borderless one covers exactly its client size.
    void setBordered(bool bordered);

    // Exclusive full screen in the given mode of the window's display. False when the mode
    // cannot be set; the window then stays as it was.
    bool enterFullscreen(const DisplayMode& mode);
    // Back to a window and to the desktop's own display mode.
    void leaveFullscreen();
    bool isFullscreen() const;

    // Keeps the pointer inside the client area while on; off releases it.
    void setCursorClip(bool clipped);
    bool isCursorClipped() const;
    // Hides the pointer and reports only relative motion while on.
    void setRelativeMouseMode(bool relative);
    bool isRelativeMouseMode() const;
    void setCursorVisible(bool visible);

private:
    Window() = default;
    SDL_Window* m_pWindow = nullptr;
    bool m_bCursorClipped = false;
    std::unique_ptr<VideoSession> m_pVideo;
};

}  // namespace platform
