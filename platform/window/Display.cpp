/*
 * Answers queries about displays by asking SDL and converting its mode records to the program's
 * own types. The public queries first check that SDL's video subsystem is running and give an
 * empty result when it is not, so they may be called before a session exists. Nothing is cached,
 * so a later call sees displays and modes as they are then.
 */
#include "platform/window/Display.h"

#include <SDL2/SDL.h>

namespace platform {
namespace {

DisplayMode fromSdl(const SDL_DisplayMode& mode)
{
    DisplayMode result;
    result.width = mode.w;
    result.height = mode.h;
    result.refreshRate = mode.refresh_rate;
    // Storage size rather than colour depth: 8-bit red, green and blue padded to 4 bytes is
    // 32 bits, as full-screen modes are usually counted.
    result.bitsPerPixel = static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8;
    return result;
}

bool videoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

int getDisplayCount()
{
    if (!videoRunning())
        return 0;
    const int count = SDL_GetNumVideoDisplays();
    return count < 0 ? 0 : count;
}

std::vector<DisplayMode> listDisplayModes(int displayIndex)
{
    std::vector<DisplayMode> modes;
    if (!videoRunning())
        return modes;
    const int count = SDL_GetNumDisplayModes(displayIndex);
    // A negative count, SDL's answer for a display it does not know, skips the loop and leaves the
    // list empty. A mode that cannot be read is left out.
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(displayIndex, i, &mode) == 0)
            modes.push_back(fromSdl(mode));
    }
    return modes;
}

bool getDesktopDisplayMode(DisplayMode& mode, int displayIndex)
{
    if (!videoRunning())
        return false;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(displayIndex, &desktop) != 0)
        return false;
    mode = fromSdl(desktop);
    return true;
}

DisplaySize getPrimaryDisplaySize()
{
    DisplaySize size;
    SDL_Rect bounds;
    if (videoRunning() && SDL_GetDisplayBounds(0, &bounds) == 0) {
        size.width = bounds.w;
        size.height = bounds.h;
    }
    return size;
}

}  // namespace platform
