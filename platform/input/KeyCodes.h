#pragma once
// Keyboard codes as the game's input and key bindings know them: Windows virtual-key codes
// (stored in "keybinds.json") and set-1 make codes (the GUI's key codes), from the layout-free
// key positions that the window layer reports (SDL scancodes, i.e. USB usage numbers).
//
// Usage:
//
//   platform::input::KeyCodes codes = platform::input::keyCodesFromScancode(scancode, numLock);
//   if (codes.virtualKey != 0) press(codes.virtualKey, codes.scanCode, codes.extended);
//   std::uint32_t vk = platform::input::virtualKeyFromScanCode(0x1D);        // 0x11, Ctrl
//   std::string name = platform::input::keyNameFromScanCode(0x48, true);      // "Up"
//
// A scan code here is the make code with 0x80 added for extended (E0) keys, so right Ctrl is
// 0x9D and the Up arrow 0xC8. Letters and other printing keys follow the US layout.
#include <cstdint>
#include <string>

namespace platform::input {

// Windows virtual-key codes used by name elsewhere.
enum : std::uint32_t {
    VkBack = 0x08,
    VkTab = 0x09,
    VkReturn = 0x0D,
    VkShift = 0x10,
    VkControl = 0x11,
    VkMenu = 0x12,
    VkPause = 0x13,
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkF1 = 0x70,
    VkF4 = 0x73,
    VkF10 = 0x79,
    VkLShift = 0xA0,
    VkRShift = 0xA1,
    VkLControl = 0xA2,
    VkRControl = 0xA3,
    VkLMenu = 0xA4,
    VkRMenu = 0xA5,
};

struct KeyCodes {
    // 0 when the key has no code here.
    std::uint32_t virtualKey = 0;
    std::uint32_t scanCode = 0;
    // An E0 key: its virtual-key code is exact and needs no mapping from the scan code.
    bool extended = false;
};

// The codes the keyboard reports for an SDL scancode. Shift, Ctrl and Alt report the generic
// 0x10, 0x11 and 0x12 on either side; keypad digits and the keypad point report the number-pad
// codes while Num Lock is on and the navigation codes (Home, Up, ...) while it is off.
KeyCodes keyCodesFromScancode(int scancode, bool numLock);

// The SDL scancode of a key position given by its scan code; 0 when unknown.
int scancodeFromScanCode(std::uint32_t scanCode);

// The virtual-key code of a scan code, not telling left from right (0x2A and 0x36 both give
// 0x10); keypad positions give the navigation codes. 0 when unknown.
std::uint32_t virtualKeyFromScanCode(std::uint32_t scanCode);

// The make code of a virtual-key code, without the extended flag (the Up arrow gives 0x48).
// Side-specific Shift, Ctrl and Alt codes give their own side's key. 0 when unknown.
std::uint32_t scanCodeFromVirtualKey(std::uint32_t virtualKey);

// The English name of a key ("W", "Ctrl", "Right Ctrl", "Num 8", "Up"); empty when unknown.
// `scanCode` is a make code; bit 0x80 also counts as extended.
std::string keyNameFromScanCode(std::uint32_t scanCode, bool extended);

// The modifier set (0x1 Shift, 0x2 Ctrl, 0x4 Alt) of an SDL key-modifier state.
std::uint32_t modifiersFromKeyMod(std::uint32_t keyMod);

}  // namespace platform::input
