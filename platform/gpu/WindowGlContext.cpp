// The context of a window, through SDL.
#include "platform/gpu/GlVersionCheck.h"
#include "platform/gpu/GpuContext.h"
#include "platform/window/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

namespace platform::gpu {
namespace {

// Owns the SDL context but only borrows the window, which the destructor still uses. Sizes are
// asked from SDL on each call, so nothing has to be updated when the window changes size.
class WindowGlContext final : public GpuContext {
public:
    WindowGlContext(SDL_Window* window, SDL_GLContext context)
        : m_pWindow(window), m_context(context)
    {
    }

    ~WindowGlContext() override
    {
        // Detaches only its own context; another one current on this thread is left alone.
        if (SDL_GL_GetCurrentContext() == m_context)
            SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_context);
    }

    bool makeCurrent() override { return SDL_GL_MakeCurrent(m_pWindow, m_context) == 0; }
    void present() override { SDL_GL_SwapWindow(m_pWindow); }
    // SDL applies the interval to the current context, so this one must be current.
    bool setSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }

    int getWidth() const override
    {
        int width = 0;
        int height = 0;
        // Pixels, which can exceed the window's size in screen units on a high-DPI display.
        SDL_GL_GetDrawableSize(m_pWindow, &width, &height);
        return width;
    }

    int getHeight() const override
    {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(m_pWindow, &width, &height);
        return height;
    }

    std::uint32_t getFramebuffer() const override { return 0; }
    bool resize(int, int) override { return true; }

private:
    SDL_Window* m_pWindow;
    SDL_GLContext m_context;
};

}  // namespace

std::unique_ptr<GpuContext> createWindowContext(Window& window, const GpuContextDesc& desc,
                                                std::string* error)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window.getNativeHandle());
    if (!sdlWindow || (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL) == 0) {
        if (error)
            *error = "The window was not created for OpenGL";
        return nullptr;
    }
    // SDL keeps these attributes globally and reads them when a context is created, so they must
    // be set before that call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, desc.majorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desc.minorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, desc.debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        if (error)
            *error = std::string("Cannot create an OpenGL context: ") + SDL_GetError();
        return nullptr;
    }
    // From here the object owns the context, and the early returns below delete it.
    auto result = std::make_unique<WindowGlContext>(sdlWindow, context);
    if (!result->makeCurrent()) {
        if (error)
            *error = std::string("Cannot make the OpenGL context current: ") + SDL_GetError();
        return nullptr;
    }
    // Runs after makeCurrent() because it queries the current context. It accepts a null error
    // itself.
    if (!checkCurrentContext(desc.majorVersion, desc.minorVersion, error))
        return nullptr;
    return result;
}

}  // namespace platform::gpu
