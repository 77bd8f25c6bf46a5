#pragma once
// Input event records and the receiver interface shared by the application, the game states and
// the local player.
#include <cstdint>

namespace InputModifier {
enum : std::uint32_t { Shift = 0x1, Ctrl = 0x2, Alt = 0x4 };
}

struct KeyEvent {
    std::uint32_t state = 0;  // 0 pressed, 1 released
    std::uint32_t key = 0;    // Windows virtual-key code, 0..255
    std::uint32_t modifiers = 0;
};

struct MouseButtonEvent {
    std::uint32_t state = 0;   // 0 pressed, 1 released
    std::uint32_t button = 0;  // 0 left, 1 right, 2 middle, 3 fourth, 4 fifth
    std::uint32_t modifiers = 0;
};

struct MouseWheelEvent {
    std::int32_t delta = 0;  // 120 per notch
    std::uint32_t modifiers = 0;
};

struct MouseMoveEvent {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t x = 0;  // client pixels
    std::int32_t y = 0;
    std::uint32_t modifiers = 0;
};

class InputTarget {
public:
    virtual ~InputTarget() = default;
    virtual bool onKeyPress(const KeyEvent* event) { return false; }
    virtual bool onKeyRelease(const KeyEvent* event) { return false; }
    virtual bool onMousePress(const MouseButtonEvent* event) { return false; }
    virtual bool onMouseRelease(const MouseButtonEvent* event) { return false; }
    virtual bool onMouseWheel(const MouseWheelEvent* event) { return false; }
    virtual bool onMouseMove(const MouseMoveEvent* event) { return false; }
};
