/*
 * Sends a message to one of three places: the replacement sink when one is set, standard error
 * when there is no display, or else a modal SDL box. A box that SDL fails to show also falls back
 * to standard error, so the text still comes out somewhere. The sink is shared between threads and
 * guarded by a mutex.
 */
#include "platform/window/MessageBox.h"

#include "platform/window/Window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex g_sinkMutex;
MessageBoxSink g_sink;

void writeToStderr(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s\n%s", caption.c_str(), text.c_str());
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

Uint32 sdlFlags(MessageBoxKind kind)
{
    switch (kind) {
    case MessageBoxKind::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageBoxKind::Information: return SDL_MESSAGEBOX_INFORMATION;
    case MessageBoxKind::Error:
    default: return SDL_MESSAGEBOX_ERROR;
    }
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool hasDisplay()
{
    // The driver override is looked at first: with SDL_VIDEODRIVER set to "dummy" the answer is
    // false even when DISPLAY is set.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
            return false;
    }
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

void showMessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind,
                    const Window* owner)
{
    MessageBoxSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        // Copied under the lock but called after its release, so a sink may itself call
        // setMessageBoxSink or showMessageBox without deadlock.
        sink = g_sink;
    }
    if (sink) {
        sink(caption, text, kind);
        return;
    }
    if (!hasDisplay()) {
        writeToStderr(caption, text);
        return;
    }
    SDL_Window* parent = owner ? static_cast<SDL_Window*>(owner->getNativeHandle()) : nullptr;
    if (SDL_ShowSimpleMessageBox(sdlFlags(kind), caption.c_str(), text.c_str(), parent) != 0)
        writeToStderr(caption, text);
}

void setMessageBoxSink(MessageBoxSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

}  // namespace platform
