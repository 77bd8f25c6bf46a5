/*
 * Tests the context current on the calling thread.
 */
#include "platform/gpu/GlVersionCheck.h"

#include <epoxy/gl.h>

namespace platform::gpu {

bool checkCurrentContext(int majorVersion, int minorVersion, std::string* error)
{
    // Packed as epoxy reports versions: 4.5 becomes 45. OpenGL ES counts as 0 and fails.
    const int wanted = majorVersion * 10 + minorVersion;
    const int actual = epoxy_is_desktop_gl() ? epoxy_gl_version() : 0;
    GLint profile = 0;
    // The profile mask exists from 3.2 on; below that, profile stays 0 and the test fails.
    if (actual >= 32)
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    if (actual >= wanted && (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0)
        return true;
    if (error) {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        *error = "OpenGL " + std::to_string(majorVersion) + "." + std::to_string(minorVersion) +
            " core profile is not available (the driver gives " + (version ? version : "none") +
            ")";
    }
    return false;
}

}  // namespace platform::gpu
