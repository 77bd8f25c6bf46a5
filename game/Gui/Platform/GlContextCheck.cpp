/*
 * Asks EGL first, then GLX if EGL has no current context.
 */
#include "game/Gui/Platform/GlContextCheck.h"

#include <epoxy/egl.h>
#include <epoxy/glx.h>

bool hasCurrentGlContext()
{
    if (epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT) return true;
    return glXGetCurrentContext() != nullptr;
}
