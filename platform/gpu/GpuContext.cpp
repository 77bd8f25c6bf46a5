/*
 * Joins two driver texts, read from whichever context is current on the calling thread, with
 * placeholders for null ones.
 */
#include "platform/gpu/GpuContext.h"

#include <epoxy/gl.h>

namespace platform::gpu {

std::string GpuContext::describe() const
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + " | " + (renderer ? renderer : "?");
}

}  // namespace platform::gpu
