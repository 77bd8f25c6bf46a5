/*
 * Turns SDL's event queue into plain Event records, one per successful call of pollEvent. Each SDL
 * event taken is translated, then any text it owns is freed, and events without a record are
 * skipped until one fits or the queue runs dry. A pending quit signal bypasses the queue, while
 * postQuit pushes into it, so its Quit comes back through the same translation, behind what was
 * already waiting, with fromSignal left false.
 */
#include "platform/window/WindowEvents.h"

#include "platform/input/KeyCodes.h"
#include "platform/window/QuitSignal.h"

#include <SDL2/SDL.h>

#include <cmath>

namespace platform {
namespace {

// SDL numbers the buttons left 1, middle 2, right 3, then the two side buttons.
bool mouseButtonFromSdl(Uint8 sdlButton, std::uint32_t& button)
{
    // The two numberings differ in order, so a plain subtraction won't do: SDL's 2 (middle)
    // becomes 2, but its 3 (right) becomes 1. For an unknown button the output is left untouched
    // and the event is dropped.
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: button = MouseButtonLeft; return true;
    case SDL_BUTTON_RIGHT: button = MouseButtonRight; return true;
    case SDL_BUTTON_MIDDLE: button = MouseButtonMiddle; return true;
    case SDL_BUTTON_X1: button = MouseButtonFourth; return true;
    case SDL_BUTTON_X2: button = MouseButtonFifth; return true;
    default: return false;
    }
}

// Counts vertical motion only. A preciseY of 0.25 gives 0.25 * 120 = 30; when preciseY is zero,
// the whole-notch y is used instead.
std::int32_t wheelDeltaFromSdl(const SDL_MouseWheelEvent& wheel)
{
    // Fine-grained wheels report fractions of a notch; a notch is WheelNotch units.
    std::int32_t delta = wheel.preciseY != 0.0f
        ? static_cast<std::int32_t>(std::lround(wheel.preciseY * WheelNotch))
        : wheel.y * WheelNotch;
    // SDL marks the direction as flipped when the values have the opposite sign; negating them
    // keeps positive as away from the user.
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        delta = -delta;
    return delta;
}

bool translateWindowEvent(const SDL_WindowEvent& window, Event& event)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE: event.type = EventType::CloseRequested; return true;
    // SDL sends this for size changes made by the program as well as by the user, unlike
    // SDL_WINDOWEVENT_RESIZED.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        event.type = EventType::Resized;
        event.size.width = window.data1;
        event.size.height = window.data2;
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: event.type = EventType::FocusGained; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: event.type = EventType::FocusLost; return true;
    case SDL_WINDOWEVENT_MINIMIZED: event.type = EventType::Minimised; return true;
    case SDL_WINDOWEVENT_RESTORED: event.type = EventType::Restored; return true;
    default: return false;
    }
}

// Fills `event` from `sdl`; false for events that have no record here.
bool translate(const SDL_Event& sdl, Event& event)
{
    // Callers reuse one record, so old fields must be cleared. After a false return it may be
    // partly filled, for instance with just a window id.
    event = Event{};
    switch (sdl.type) {
    case SDL_QUIT: event.type = EventType::Quit; return true;
    case SDL_WINDOWEVENT:
        event.windowId = sdl.window.windowID;
        return translateWindowEvent(sdl.window, event);
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const input::KeyCodes codes = input::keyCodesFromScancode(
            sdl.key.keysym.scancode, (sdl.key.keysym.mod & KMOD_NUM) != 0);
        // Zero means the key has no code here, so neither its press nor its release is reported.
        if (codes.virtualKey == 0)
            return false;
        event.type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        event.windowId = sdl.key.windowID;
        event.key.virtualKey = codes.virtualKey;
        event.key.scanCode = codes.scanCode;
        event.key.extended = codes.extended;
        event.key.repeat = sdl.key.repeat != 0;
        event.key.modifiers = input::modifiersFromKeyMod(sdl.key.keysym.mod);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!mouseButtonFromSdl(sdl.button.button, event.mouseButton.button))
            return false;
        event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown
                                                     : EventType::MouseButtonUp;
        event.windowId = sdl.button.windowID;
        event.mouseButton.x = sdl.button.x;
        event.mouseButton.y = sdl.button.y;
        // SDL's mouse events carry no modifiers, unlike its key events, so the current state is
        // read instead.
        event.mouseButton.modifiers = currentModifiers();
        return true;
    case SDL_MOUSEWHEEL:
        event.mouseWheel.delta = wheelDeltaFromSdl(sdl.wheel);
        // A tiny turn ends here too: 0.004 of a notch is 0.48 units, which rounds to 0.
        if (event.mouseWheel.delta == 0)
            return false;  // a purely sideways turn
        event.type = EventType::MouseWheel;
        event.windowId = sdl.wheel.windowID;
        event.mouseWheel.modifiers = currentModifiers();
        return true;
    case SDL_MOUSEMOTION:
        event.type = EventType::MouseMove;
        event.windowId = sdl.motion.windowID;
        event.mouseMove.dx = sdl.motion.xrel;
        event.mouseMove.dy = sdl.motion.yrel;
        event.mouseMove.x = sdl.motion.x;
        event.mouseMove.y = sdl.motion.y;
        event.mouseMove.modifiers = currentModifiers();
        return true;
    case SDL_TEXTINPUT:
        event.type = EventType::TextInput;
        event.windowId = sdl.text.windowID;
        event.text.utf8 = sdl.text.text;
        return true;
    case SDL_TEXTEDITING:
        event.type = EventType::TextEditing;
        event.windowId = sdl.edit.windowID;
        event.text.utf8 = sdl.edit.text;
        event.text.cursor = sdl.edit.start;
        event.text.selectionLength = sdl.edit.length;
        return true;
    case SDL_TEXTEDITING_EXT:
        event.type = EventType::TextEditing;
        event.windowId = sdl.editExt.windowID;
        // The text is copied into the record, which must happen before releaseEventData frees it.
        // A string can't be built from a null pointer, hence the fallback.
        event.text.utf8 = sdl.editExt.text ? sdl.editExt.text : "";
        event.text.cursor = sdl.editExt.start;
        event.text.selectionLength = sdl.editExt.length;
        return true;
    default: return false;
    }
}

void releaseEventData(SDL_Event& sdl)
{
    // The long form of a composition carries text the receiver must free.
    if (sdl.type == SDL_TEXTEDITING_EXT && sdl.editExt.text) {
        SDL_free(sdl.editExt.text);
        sdl.editExt.text = nullptr;
    }
}

}  // namespace

bool pollEvent(Event& event)
{
    // A quit signal comes first: the events behind it no longer matter.
    if (takeQuitSignal()) {
        event = Event{};
        event.type = EventType::Quit;
        event.fromSignal = true;
        return true;
    }
    // Checked after the signal, so a quit signal is delivered even with no event queue running.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl)) {
        const bool translated = translate(sdl, event);
        // Runs before the result is tested, so skipped events release their text too.
        releaseEventData(sdl);
        if (translated)
            return true;
    }
    return false;
}

void postQuit()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    quit.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&quit);
}

// SDL updates this state as it gathers input, so it may already include a key whose KeyDown still
// waits in the queue.
std::uint32_t currentModifiers() { return input::modifiersFromKeyMod(SDL_GetModState()); }

void startTextInput() { SDL_StartTextInput(); }
void stopTextInput() { SDL_StopTextInput(); }
bool isTextInputActive() { return SDL_IsTextInputActive() == SDL_TRUE; }

}  // namespace platform
