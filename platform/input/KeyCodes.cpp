/*
 * Translates between SDL key positions, set-1 make codes and Windows virtual-key codes by
 * searching one constant table, kKeys. A key event enters by its SDL position, and the make code
 * it yields then serves to look up the name, the virtual-key code or the position again. Nothing
 * is stored between calls, so they can come in any order and from any thread. Several rows share a
 * virtual-key code, so row order decides what a search by that code finds. Unknown codes give 0,
 * an empty name or default KeyCodes.
 */
#include "platform/input/KeyCodes.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>


namespace platform::input {
namespace {

// Marks an E0 key inside a scan code. The make codes in the table all lie below 0x80, so the bit
// can be added and removed without loss: right Ctrl is 0x1D | 0x80 = 0x9D.
constexpr std::uint32_t Extended = 0x80;

// Two fields differ only in the case of one letter: scancode is SDL's key position, scanCode the
// make code. The two lookup functions below are told apart in the same way.
struct KeyEntry {
    SDL_Scancode scancode;
    // The code reported with Num Lock off. It is not unique: both Enter keys have 0x0D, and Home
    // shares 0x24 with keypad 7.
    std::uint32_t virtualKey;
    // Includes the Extended bit and is unique in the table, which lets a search by it tell left
    // Ctrl from right Ctrl. A new row must keep it so.
    std::uint32_t scanCode;
    // Keypad keys that report the number-pad code while Num Lock is on; 0 for other keys.
    std::uint32_t numLockVirtualKey;
    const char* name;
};

// One row per key position. The names are those the keyboard's own labels give in English.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_A, 0x41, 0x1E, 0, "A"},
    {SDL_SCANCODE_B, 0x42, 0x30, 0, "B"},
    {SDL_SCANCODE_C, 0x43, 0x2E, 0, "C"},
    {SDL_SCANCODE_D, 0x44, 0x20, 0, "D"},
    {SDL_SCANCODE_E, 0x45, 0x12, 0, "E"},
    {SDL_SCANCODE_F, 0x46, 0x21, 0, "F"},
    {SDL_SCANCODE_G, 0x47, 0x22, 0, "G"},
    {SDL_SCANCODE_H, 0x48, 0x23, 0, "H"},
    {SDL_SCANCODE_I, 0x49, 0x17, 0, "I"},
    {SDL_SCANCODE_J, 0x4A, 0x24, 0, "J"},
    {SDL_SCANCODE_K, 0x4B, 0x25, 0, "K"},
    {SDL_SCANCODE_L, 0x4C, 0x26, 0, "L"},
    {SDL_SCANCODE_M, 0x4D, 0x32, 0, "M"},
    {SDL_SCANCODE_N, 0x4E, 0x31, 0, "N"},
    {SDL_SCANCODE_O, 0x4F, 0x18, 0, "O"},
    {SDL_SCANCODE_P, 0x50, 0x19, 0, "P"},
    {SDL_SCANCODE_Q, 0x51, 0x10, 0, "Q"},
    {SDL_SCANCODE_R, 0x52, 0x13, 0, "R"},
    {SDL_SCANCODE_S, 0x53, 0x1F, 0, "S"},
    {SDL_SCANCODE_T, 0x54, 0x14, 0, "T"},
    {SDL_SCANCODE_U, 0x55, 0x16, 0, "U"},
    {SDL_SCANCODE_V, 0x56, 0x2F, 0, "V"},
    {SDL_SCANCODE_W, 0x57, 0x11, 0, "W"},
    {SDL_SCANCODE_X, 0x58, 0x2D, 0, "X"},
    {SDL_SCANCODE_Y, 0x59, 0x15, 0, "Y"},
    {SDL_SCANCODE_Z, 0x5A, 0x2C, 0, "Z"},
    {SDL_SCANCODE_1, 0x31, 0x02, 0, "1"},
    {SDL_SCANCODE_2, 0x32, 0x03, 0, "2"},
    {SDL_SCANCODE_3, 0x33, 0x04, 0, "3"},
    {SDL_SCANCODE_4, 0x34, 0x05, 0, "4"},
    {SDL_SCANCODE_5, 0x35, 0x06, 0, "5"},
    {SDL_SCANCODE_6, 0x36, 0x07, 0, "6"},
    {SDL_SCANCODE_7, 0x37, 0x08, 0, "7"},
    {SDL_SCANCODE_8, 0x38, 0x09, 0, "8"},
    {SDL_SCANCODE_9, 0x39, 0x0A, 0, "9"},
    {SDL_SCANCODE_0, 0x30, 0x0B, 0, "0"},
    {SDL_SCANCODE_RETURN, 0x0D, 0x1C, 0, "Enter"},
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x01, 0, "Esc"},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E, 0, "Backspace"},
    {SDL_SCANCODE_TAB, 0x09, 0x0F, 0, "Tab"},
    {SDL_SCANCODE_SPACE, 0x20, 0x39, 0, "Space"},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C, 0, "-"},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D, 0, "="},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A, 0, "["},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B, 0, "]"},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B, 0, "\\"},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27, 0, ";"},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28, 0, "'"},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29, 0, "`"},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33, 0, ","},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34, 0, "."},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35, 0, "/"},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A, 0, "Caps Lock"},
    {SDL_SCANCODE_F1, 0x70, 0x3B, 0, "F1"},
    {SDL_SCANCODE_F2, 0x71, 0x3C, 0, "F2"},
    {SDL_SCANCODE_F3, 0x72, 0x3D, 0, "F3"},
    {SDL_SCANCODE_F4, 0x73, 0x3E, 0, "F4"},
    {SDL_SCANCODE_F5, 0x74, 0x3F, 0, "F5"},
    {SDL_SCANCODE_F6, 0x75, 0x40, 0, "F6"},
    {SDL_SCANCODE_F7, 0x76, 0x41, 0, "F7"},
    {SDL_SCANCODE_F8, 0x77, 0x42, 0, "F8"},
    {SDL_SCANCODE_F9, 0x78, 0x43, 0, "F9"},
    {SDL_SCANCODE_F10, 0x79, 0x44, 0, "F10"},
    {SDL_SCANCODE_F11, 0x7A, 0x57, 0, "F11"},
    {SDL_SCANCODE_F12, 0x7B, 0x58, 0, "F12"},
    {SDL_SCANCODE_F13, 0x7C, 0x64, 0, "F13"},
    {SDL_SCANCODE_F14, 0x7D, 0x65, 0, "F14"},
    {SDL_SCANCODE_F15, 0x7E, 0x66, 0, "F15"},
    {SDL_SCANCODE_F16, 0x7F, 0x67, 0, "F16"},
    {SDL_SCANCODE_F17, 0x80, 0x68, 0, "F17"},
    {SDL_SCANCODE_F18, 0x81, 0x69, 0, "F18"},
    {SDL_SCANCODE_F19, 0x82, 0x6A, 0, "F19"},
    {SDL_SCANCODE_F20, 0x83, 0x6B, 0, "F20"},
    {SDL_SCANCODE_F21, 0x84, 0x6C, 0, "F21"},
    {SDL_SCANCODE_F22, 0x85, 0x6D, 0, "F22"},
    {SDL_SCANCODE_F23, 0x86, 0x6E, 0, "F23"},
    {SDL_SCANCODE_F24, 0x87, 0x76, 0, "F24"},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, Extended | 0x37, 0, "Prnt Scrn"},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46, 0, "Scroll Lock"},
    // Pause sends an E1 sequence; it is kept apart from Num Lock (0x45) as an extended key.
    {SDL_SCANCODE_PAUSE, 0x13, Extended | 0x45, 0, "Pause"},
    {SDL_SCANCODE_INSERT, 0x2D, Extended | 0x52, 0, "Insert"},
    {SDL_SCANCODE_HOME, 0x24, Extended | 0x47, 0, "Home"},
    {SDL_SCANCODE_PAGEUP, 0x21, Extended | 0x49, 0, "Page Up"},
    {SDL_SCANCODE_DELETE, 0x2E, Extended | 0x53, 0, "Delete"},
    {SDL_SCANCODE_END, 0x23, Extended | 0x4F, 0, "End"},
    {SDL_SCANCODE_PAGEDOWN, 0x22, Extended | 0x51, 0, "Page Down"},
    {SDL_SCANCODE_RIGHT, 0x27, Extended | 0x4D, 0, "Right"},
    {SDL_SCANCODE_LEFT, 0x25, Extended | 0x4B, 0, "Left"},
    {SDL_SCANCODE_DOWN, 0x28, Extended | 0x50, 0, "Down"},
    {SDL_SCANCODE_UP, 0x26, Extended | 0x48, 0, "Up"},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45, 0, "Num Lock"},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, Extended | 0x35, 0, "Num /"},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37, 0, "Num *"},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A, 0, "Num -"},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E, 0, "Num +"},
    {SDL_SCANCODE_KP_ENTER, 0x0D, Extended | 0x1C, 0, "Num Enter"},
    {SDL_SCANCODE_KP_1, 0x23, 0x4F, 0x61, "Num 1"},
    {SDL_SCANCODE_KP_2, 0x28, 0x50, 0x62, "Num 2"},
    {SDL_SCANCODE_KP_3, 0x22, 0x51, 0x63, "Num 3"},
    {SDL_SCANCODE_KP_4, 0x25, 0x4B, 0x64, "Num 4"},
    {SDL_SCANCODE_KP_5, 0x0C, 0x4C, 0x65, "Num 5"},
    {SDL_SCANCODE_KP_6, 0x27, 0x4D, 0x66, "Num 6"},
    {SDL_SCANCODE_KP_7, 0x24, 0x47, 0x67, "Num 7"},
    {SDL_SCANCODE_KP_8, 0x26, 0x48, 0x68, "Num 8"},
    {SDL_SCANCODE_KP_9, 0x21, 0x49, 0x69, "Num 9"},
    {SDL_SCANCODE_KP_0, 0x2D, 0x52, 0x60, "Num 0"},
    {SDL_SCANCODE_KP_PERIOD, 0x2E, 0x53, 0x6E, "Num Del"},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, 0, "\\"},
    {SDL_SCANCODE_APPLICATION, 0x5D, Extended | 0x5D, 0, "Application"},
    {SDL_SCANCODE_LCTRL, 0x11, 0x1D, 0, "Ctrl"},
    {SDL_SCANCODE_LSHIFT, 0x10, 0x2A, 0, "Shift"},
    {SDL_SCANCODE_LALT, 0x12, 0x38, 0, "Alt"},
    {SDL_SCANCODE_LGUI, 0x5B, Extended | 0x5B, 0, "Left Windows"},
    {SDL_SCANCODE_RCTRL, 0x11, Extended | 0x1D, 0, "Right Ctrl"},
    {SDL_SCANCODE_RSHIFT, 0x10, 0x36, 0, "Right Shift"},
    {SDL_SCANCODE_RALT, 0x12, Extended | 0x38, 0, "Right Alt"},
    {SDL_SCANCODE_RGUI, 0x5C, Extended | 0x5C, 0, "Right Windows"},
};

// Searches by SDL position. The result points into the constant table, so it stays valid; null
// means the position has no row.
const KeyEntry* findByScancode(int scancode)
{
    for (const KeyEntry& entry : kKeys)
        if (entry.scancode == scancode)
            return &entry;
    return nullptr;
}

// Searches by make code with the Extended bit included: 0x48 finds keypad 8 and 0xC8 the Up arrow.
// Callers must not strip the bit if they mean the extended key.
const KeyEntry* findByScanCode(std::uint32_t scanCode)
{
    for (const KeyEntry& entry : kKeys)
        if (entry.scanCode == scanCode)
            return &entry;
    return nullptr;
}

}  // namespace

// Keypad 8 gives 0x68 with Num Lock on and 0x26 with it off, with scan code 0x48 both times. The
// Up arrow gives 0x26 in either state, but with 0xC8 and extended set. That flag is how a receiver
// tells the two keys apart while Num Lock is off.
KeyCodes keyCodesFromScancode(int scancode, bool numLock)
{
    const KeyEntry* entry = findByScancode(scancode);
    if (!entry)
        return {};
    KeyCodes codes;
    // The test for 0 matters: without it, a key with no number-pad code, such as a letter, would
    // report 0, meaning no code, while Num Lock is on.
    codes.virtualKey =
        numLock && entry->numLockVirtualKey != 0 ? entry->numLockVirtualKey : entry->virtualKey;
    codes.scanCode = entry->scanCode;
    codes.extended = (entry->scanCode & Extended) != 0;
    return codes;
}

int scancodeFromScanCode(std::uint32_t scanCode)
{
    const KeyEntry* entry = findByScanCode(scanCode);
    // The 0 for an unknown code equals SDL_SCANCODE_UNKNOWN.
    return entry ? static_cast<int>(entry->scancode) : 0;
}

// Num Lock plays no part here: 0x48 and 0xC8 both give 0x26, so the result alone does not say
// whether it was keypad 8 or the Up arrow.
std::uint32_t virtualKeyFromScanCode(std::uint32_t scanCode)
{
    const KeyEntry* entry = findByScanCode(scanCode);
    return entry ? entry->virtualKey : 0;
}

// Not an exact inverse of virtualKeyFromScanCode(), since the Extended bit is dropped and shared
// codes settle on one row. 0x68 gives 0x48 through the number-pad column, and 0x26 gives 0x48 from
// the Up row.
std::uint32_t scanCodeFromVirtualKey(std::uint32_t virtualKey)
{
    switch (virtualKey) {
    // Must be caught before the search: rows without a number-pad code hold 0 in that column, so 0
    // would match the first row and return 0x1E, the A key.
    case 0: return 0;
    // The table holds only the generic Shift, Ctrl and Alt codes, so the side-specific ones need
    // their own cases.
    case VkLShift: return 0x2A;
    case VkRShift: return 0x36;
    // Left and right Ctrl differ only by the Extended bit, which this function leaves out, so they
    // share a result, as do the Alt keys below. The two Shift keys have different make codes.
    case VkLControl:
    case VkRControl: return 0x1D;
    case VkLMenu:
    case VkRMenu: return 0x38;
    default: break;
    }
    // The first row with the code is the main key (left Shift before right Shift, Return before
    // keypad Enter); the keypad rows also answer for the number-pad codes.
    for (const KeyEntry& entry : kKeys)
        if (entry.virtualKey == virtualKey || entry.numLockVirtualKey == virtualKey)
            return entry.scanCode & ~Extended;
    return 0;
}

// Accepts the extended mark from either argument: 0x48 with true, 0xC8 with false and 0xC8 with
// true all give "Up", while 0x48 with false gives "Num 8".
std::string keyNameFromScanCode(std::uint32_t scanCode, bool extended)
{
    const std::uint32_t make = scanCode & ~Extended;
    const bool isExtended = extended || (scanCode & Extended) != 0;
    if (const KeyEntry* entry = findByScanCode(isExtended ? (make | Extended) : make))
        return entry->name;
    // Extended variants without a row of their own name the plain key (E0 2A is a fake Shift).
    if (isExtended)
        if (const KeyEntry* entry = findByScanCode(make))
            return entry->name;
    return {};
}

// Each SDL mask covers the left and the right key, so either side sets the bit. Left Ctrl with
// right Alt gives 0x2 | 0x4 = 0x6; other states, such as Num Lock and Caps Lock, are dropped.
std::uint32_t modifiersFromKeyMod(std::uint32_t keyMod)
{
    std::uint32_t modifiers = 0;
    if (keyMod & KMOD_SHIFT)
        modifiers |= 0x1;
    if (keyMod & KMOD_CTRL)
        modifiers |= 0x2;
    if (keyMod & KMOD_ALT)
        modifiers |= 0x4;
    return modifiers;
}

}  // namespace platform::input
