// A context with no window: EGL on Mesa's surfaceless platform, drawing into a framebuffer
// object that serves as the back buffer.
#include "platform/gpu/GlVersionCheck.h"
#include "platform/gpu/GpuContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform::gpu {
namespace {

// All headless contexts share one EGL display; it is terminated when the last one goes, since
// terminating it under a live context would pull that context away too.
std::mutex g_displayMutex;
EGLDisplay g_display = EGL_NO_DISPLAY;
// Counts the references taken by acquireDisplay(). g_display is valid only while this is above 0,
// and both change only under g_displayMutex.
int g_iDisplayUsers = 0;

// Looks for a whole word in a space-separated list, since one extension name can begin another.
// Searching "EGL_KHR_image_base EGL_KHR_image" for "EGL_KHR_image" rejects the first hit, which is
// followed by an underscore, and goes on one character later to find the second. A null list
// counts as empty.
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// eglGetError() reports on the thread's latest EGL call and resets the code, so call this directly
// after the call that failed.
std::string eglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

// Takes one reference to the shared display, opening it for the first user. Each success must be
// matched by one releaseDisplay(); a failure takes no reference.
EGLDisplay acquireDisplay(std::string& error)
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    if (g_iDisplayUsers > 0) {
        ++g_iDisplayUsers;
        return g_display;
    }
    // Asked without a display, EGL lists its client extensions, which must be known before the
    // platform display is opened. Where that query is unsupported it gives null, which reads as no
    // extension.
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                      "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = eglErrorText("Cannot open the surfaceless EGL display");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = eglErrorText("Cannot initialise EGL");
        return EGL_NO_DISPLAY;
    }
    // The globals are set only once EGL is initialised, so after a failure the next caller starts
    // afresh.
    g_display = display;
    g_iDisplayUsers = 1;
    return display;
}

void releaseDisplay()
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    // With two contexts the first release goes from 2 to 1 and keeps the display; the second
    // reaches 0 and terminates it. The test for a positive count stops it going negative.
    if (g_iDisplayUsers > 0 && --g_iDisplayUsers == 0) {
        eglTerminate(g_display);
        g_display = EGL_NO_DISPLAY;
    }
}

// Owns one display reference, taken by its creator, together with the EGL context and the GL
// objects. The destructor copes with any stage of create(), so a half-built object is cleaned up
// by destroying it.
class HeadlessGlContext final : public GpuContext {
public:
    explicit HeadlessGlContext(EGLDisplay display) : m_display(display) {}

    ~HeadlessGlContext() override
    {
        if (m_context != EGL_NO_CONTEXT) {
            // Another context current on this thread stays current afterwards.
            const EGLContext previous = eglGetCurrentContext();
            const EGLDisplay previousDisplay = eglGetCurrentDisplay();
            const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
            const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
            // GL deletes names in the current context, so this one has to be current first. The
            // context and then the display go afterwards, as each depends on the next.
            if (makeCurrent())
                deleteTargets();
            // When this context was itself the current one, nothing is left current, because EGL
            // puts off destroying a context that is still current on a thread.
            if (previous != EGL_NO_CONTEXT && previous != m_context)
                eglMakeCurrent(previousDisplay, previousDraw, previousRead, previous);
            else
                eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
        releaseDisplay();
    }

    // Runs in a fixed order: the context, making it current, the version check, then the
    // framebuffer, since the GL calls need a current context. On false the object keeps what it
    // has made so far for the destructor to release.
    bool create(const GpuContextDesc& desc, int width, int height, std::string& error)
    {
        const char* extensions = eglQueryString(m_display, EGL_EXTENSIONS);
        if (!hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
            error = "EGL cannot make a context current without a surface";
            return false;
        }
        // The bound API is per-thread state that eglCreateContext reads, and it starts out as
        // OpenGL ES.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            error = eglErrorText("EGL offers no desktop OpenGL");
            return false;
        }
        // The pixel format comes from the renderbuffers, so no configuration is needed where EGL
        // allows that; otherwise the first one that supports desktop OpenGL is taken.
        EGLConfig config = EGL_NO_CONFIG_KHR;
        if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
            const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint count = 0;
            if (!eglChooseConfig(m_display, configAttributes, &config, 1, &count) || count < 1) {
                error = eglErrorText("EGL has no configuration for desktop OpenGL");
                return false;
            }
        }
        const EGLint contextAttributes[] = {
            EGL_CONTEXT_MAJOR_VERSION, desc.majorVersion,
            EGL_CONTEXT_MINOR_VERSION, desc.minorVersion,
            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
            EGL_CONTEXT_OPENGL_DEBUG, desc.debug ? EGL_TRUE : EGL_FALSE,
            EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT) {
            error = eglErrorText("Cannot create a headless OpenGL context");
            return false;
        }
        if (!makeCurrent()) {
            error = eglErrorText("Cannot make the headless OpenGL context current");
            return false;
        }
        if (!checkCurrentContext(desc.majorVersion, desc.minorVersion, &error))
            return false;
        // These are only names so far; resize() gives them storage and attaches them.
        glGenFramebuffers(1, &m_uFramebuffer);
        glGenRenderbuffers(1, &m_uColour);
        glGenRenderbuffers(1, &m_uDepthStencil);
        if (!resize(width, height)) {
            error = "Cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                " framebuffer";
            return false;
        }
        return true;
    }

    // Works without surfaces thanks to EGL_KHR_surfaceless_context, which create() requires.
    bool makeCurrent() override
    {
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }

    // There is nothing to show; finishing keeps frame timing and read-backs honest.
    void present() override { glFinish(); }
    bool setSwapInterval(int) override { return false; }
    int getWidth() const override { return m_iWidth; }
    int getHeight() const override { return m_iHeight; }
    std::uint32_t getFramebuffer() const override { return m_uFramebuffer; }

    // Needs this context current. The same GL names get new storage, so the value of
    // getFramebuffer() stays the same across a resize.
    bool resize(int width, int height) override
    {
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
        // Tested before anything is touched, so a refused size leaves the old attachments and
        // dimensions in place.
        if (width <= 0 || height <= 0 || width > maxSize || height > maxSize)
            return false;
        glBindRenderbuffer(GL_RENDERBUFFER, m_uColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  m_uColour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  m_uDepthStencil);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        // A context first made current without a surface starts with an empty viewport, so it has
        // to be set here.
        glViewport(0, 0, width, height);
        m_iWidth = width;
        m_iHeight = height;
        return true;
    }

private:
    // GL ignores the name 0, so this also works when create() stopped before generating the
    // objects.
    void deleteTargets()
    {
        glDeleteFramebuffers(1, &m_uFramebuffer);
        glDeleteRenderbuffers(1, &m_uColour);
        glDeleteRenderbuffers(1, &m_uDepthStencil);
        m_uFramebuffer = m_uColour = m_uDepthStencil = 0;
    }

    EGLDisplay m_display;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_uFramebuffer = 0;
    GLuint m_uColour = 0;
    GLuint m_uDepthStencil = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
};

}  // namespace

std::unique_ptr<GpuContext> createHeadlessContext(int width, int height,
                                                  const GpuContextDesc& desc, std::string* error)
{
    // A local text lets the helpers write their reason without testing for null; it is copied out
    // only if the caller asked.
    std::string reason;
    EGLDisplay display = acquireDisplay(reason);
    if (display == EGL_NO_DISPLAY) {
        if (error)
            *error = reason;
        return nullptr;
    }
    // The object now holds the display reference, so the failure path below gives it back through
    // the destructor.
    auto context = std::make_unique<HeadlessGlContext>(display);
    if (!context->create(desc, width, height, reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return context;
}

}  // namespace platform::gpu
