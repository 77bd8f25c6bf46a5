#pragma once
// OpenGL 4.5 core contexts: one for a window, and one without any window (EGL surfaceless on
// Mesa) that draws into a framebuffer object of its own.
//
// Usage:
//
//   std::string error;
//   auto gpu = platform::gpu::createWindowContext(*window, {}, &error);   // or:
//   auto gpu = platform::gpu::createHeadlessContext(1280, 720, {}, &error);
//   if (!gpu) fail(error);
//   gpu->setSwapInterval(settings.verticalSync ? 1 : 0);
//   // each frame, on the thread that created it:
//   glBindFramebuffer(GL_FRAMEBUFFER, gpu->getFramebuffer());
//   glViewport(0, 0, gpu->getWidth(), gpu->getHeight());
//   glClearColor(r, g, b, a); glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
//   ...
//   gpu->present();
//
// GL entry points come from libepoxy (<epoxy/gl.h>), which works with either context. A context
// is current on the thread that created it; makeCurrent() moves it to the calling thread.
// A window's context must be destroyed before its window.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Window;
}

namespace platform::gpu {

struct GpuContextDesc {
    int majorVersion = 4;
    int minorVersion = 5;
    // Asks for a debug context (messages through glDebugMessageCallback).
    bool debug = false;
};

class GpuContext {
public:
    virtual ~GpuContext() = default;

    virtual bool makeCurrent() = 0;
    // Shows the frame: swaps a window's buffers; finishes the GPU's work headless.
    virtual void present() = 0;
    // 0 leaves presenting unpaced, 1 waits for each vertical blank, -1 waits unless late.
    // False when the driver refuses the value (or there is no display to pace against).
    virtual bool setSwapInterval(int interval) = 0;
    // Size of the drawable in pixels.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // The framebuffer a frame is drawn into: 0 for a window, the context's own object headless.
    virtual std::uint32_t getFramebuffer() const = 0;
    // Headless: makes new attachments of that size (the old content is lost). A window's
    // drawable follows the window's size, so there it only reports success.
    virtual bool resize(int width, int height) = 0;
    // The driver's GL_VERSION and GL_RENDERER texts.
    std::string describe() const;
};

// Needs a window created with WindowDesc::openGl. Null with a reason in *error when no context
// of the asked version can be made.
std::unique_ptr<GpuContext> createWindowContext(Window& window, const GpuContextDesc& desc = {},
                                                std::string* error = nullptr);

// A context with no window and a framebuffer object of the given size (RGBA8 colour, 24-bit
// depth, 8-bit stencil), bound when the call returns.
std::unique_ptr<GpuContext> createHeadlessContext(int width, int height,
                                                  const GpuContextDesc& desc = {},
                                                  std::string* error = nullptr);

}  // namespace platform::gpu
