#pragma once
// The event pump: window and input events as plain records.
//
// Usage, once per frame on the main thread:
//
//   platform::Event event;
//   while (platform::pollEvent(event)) {
//       switch (event.type) {
//       case platform::EventType::Quit: running = false; break;
//       case platform::EventType::KeyDown:
//           input.onKeyPress(event.key.virtualKey, event.key.scanCode, event.key.modifiers,
//                            event.key.extended, 0);
//           break;
//       case platform::EventType::MouseMove: input.queueMouseMove(event.mouseMove.dx, ...);
//       case platform::EventType::TextInput: gui.injectText(event.text.utf8); break;
//       ...
//       }
//   }
//   platform::startTextInput();   // while an edit box has the key focus; stopTextInput() after
//
// Keys carry what the keyboard reports: the Windows virtual-key code (the generic 0x10, 0x11
// and 0x12 for either Shift, Ctrl and Alt), the set-1 make code with 0x80 added for extended
// (E0) keys, and whether the key is extended. Auto-repeated presses arrive with `repeat` set.
// Typed characters arrive separately as TextInput, composed text (input method) as
// TextEditing. Every event carries the modifier set of the moment (ModifierShift/Ctrl/Alt).
#include <cstdint>
#include <string>

namespace platform {

enum class EventType : std::uint32_t {
    None,
    // The user or the system asked the program to end.
    Quit,
    // The window's close button.
    CloseRequested,
    Resized,
    FocusGained,
    FocusLost,
    Minimised,
    Restored,
    KeyDown,
    KeyUp,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    MouseMove,
    TextInput,
    TextEditing,
};

enum : std::uint32_t {
    ModifierShift = 0x1,
    ModifierCtrl = 0x2,
    ModifierAlt = 0x4,
};

enum : std::uint32_t {
    MouseButtonLeft = 0,
    MouseButtonRight = 1,
    MouseButtonMiddle = 2,
    MouseButtonFourth = 3,
    MouseButtonFifth = 4,
};

// One notch of a wheel, as the wheel deltas count it.
constexpr std::int32_t WheelNotch = 120;

struct KeyData {
    std::uint32_t virtualKey = 0;
    std::uint32_t scanCode = 0;
    bool extended = false;
    bool repeat = false;
    std::uint32_t modifiers = 0;

    bool operator==(const KeyData&) const = default;
};

struct MouseButtonData {
    std::uint32_t button = 0;
    // Pointer position in client pixels.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const MouseButtonData&) const = default;
};

struct MouseWheelData {
    // WheelNotch per notch; positive away from the user.
    std::int32_t delta = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const MouseWheelData&) const = default;
};

struct MouseMoveData {
    // Motion since the previous move, in pixels (in relative mode, the device's counts).
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    // Pointer position in client pixels.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const MouseMoveData&) const = default;
};

struct TextData {
    // UTF-8. For TextInput the committed text; for TextEditing the whole composition.
    std::string utf8;
    // TextEditing only: the caret and the selected run inside the composition, in characters.
    std::int32_t cursor = 0;
    std::int32_t selectionLength = 0;

    bool operator==(const TextData&) const = default;
};

struct SizeData {
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const SizeData&) const = default;
};

// Only the member named by `type` is meaningful.
struct Event {
    EventType type = EventType::None;
    // Window the event belongs to (Window::getId); 0 when none.
    std::uint32_t windowId = 0;
    KeyData key;
    MouseButtonData mouseButton;
    MouseWheelData mouseWheel;
    MouseMoveData mouseMove;
    TextData text;
    SizeData size;
    // Quit only: a SIGINT or SIGTERM asked for it, not the window system.
    bool fromSignal = false;

    bool operator==(const Event&) const = default;
};

// Takes the next event that has a record here; other system events are consumed and skipped.
// A pending quit signal (QuitSignal.h) comes first, as a Quit event. False when the queue is
// empty (or no video session is alive).
bool pollEvent(Event& event);

// Puts a Quit event at the end of the queue.
void postQuit();

// The modifier set as of now.
std::uint32_t currentModifiers();

// Text entry: while active, typed characters arrive as TextInput and the input method may
// compose (TextEditing); while inactive, keys only.
void startTextInput();
void stopTextInput();
bool isTextInputActive();

}  // namespace platform
