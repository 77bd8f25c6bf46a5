/*
 * Checks the tables that translate SDL scancodes into virtual keys and keyboard scan codes, and
 * back again. Tables of known keys fix exact values, while a walk over the whole SDL range checks
 * that the forward and reverse lookups agree and that no scan code is used twice. The last tests
 * cover key names and the modifier bits.
 */
#include "platform/input/KeyCodes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>

namespace platform::input {
namespace {

// One key and the codes expected for it. In these rows an extended key's scan code has 0x80 added:
// right Ctrl is 0x9D, which is left Ctrl's 0x1D plus 0x80.
struct KeyCase {
    SDL_Scancode scancode;
    // Matters for the keypad: key 8 gives virtual key 0x68 with Num Lock on and 0x26, the same as
    // Up, with it off.
    bool numLock;
    std::uint32_t virtualKey;
    std::uint32_t scanCode;
    bool extended;
};

TEST(InputKeyCodes, ScancodesGiveTheCodesTheKeyboardReports)
{
    const KeyCase cases[] = {
        {SDL_SCANCODE_A, false, 0x41, 0x1E, false},
        {SDL_SCANCODE_W, false, 0x57, 0x11, false},
        {SDL_SCANCODE_Z, false, 0x5A, 0x2C, false},
        {SDL_SCANCODE_1, false, 0x31, 0x02, false},
        {SDL_SCANCODE_0, false, 0x30, 0x0B, false},
        {SDL_SCANCODE_F1, false, 0x70, 0x3B, false},
        {SDL_SCANCODE_F4, false, 0x73, 0x3E, false},
        {SDL_SCANCODE_F10, false, 0x79, 0x44, false},
        {SDL_SCANCODE_F12, false, 0x7B, 0x58, false},
        {SDL_SCANCODE_ESCAPE, false, 0x1B, 0x01, false},
        {SDL_SCANCODE_RETURN, false, 0x0D, 0x1C, false},
        {SDL_SCANCODE_SPACE, false, 0x20, 0x39, false},
        {SDL_SCANCODE_GRAVE, false, 0xC0, 0x29, false},
        {SDL_SCANCODE_MINUS, false, 0xBD, 0x0C, false},
        // Either side of Shift, Ctrl and Alt reports the generic code; the right-hand Ctrl and
        // Alt are extended keys.
        {SDL_SCANCODE_LSHIFT, false, 0x10, 0x2A, false},
        {SDL_SCANCODE_RSHIFT, false, 0x10, 0x36, false},
        {SDL_SCANCODE_LCTRL, false, 0x11, 0x1D, false},
        {SDL_SCANCODE_RCTRL, false, 0x11, 0x9D, true},
        {SDL_SCANCODE_LALT, false, 0x12, 0x38, false},
        {SDL_SCANCODE_RALT, false, 0x12, 0xB8, true},
        {SDL_SCANCODE_UP, false, 0x26, 0xC8, true},
        {SDL_SCANCODE_LEFT, false, 0x25, 0xCB, true},
        {SDL_SCANCODE_DELETE, false, 0x2E, 0xD3, true},
        {SDL_SCANCODE_KP_ENTER, true, 0x0D, 0x9C, true},
        {SDL_SCANCODE_KP_DIVIDE, true, 0x6F, 0xB5, true},
        {SDL_SCANCODE_KP_MULTIPLY, true, 0x6A, 0x37, false},
        // Keypad digits follow Num Lock; the key position is the same either way.
        {SDL_SCANCODE_KP_8, true, 0x68, 0x48, false},
        {SDL_SCANCODE_KP_8, false, 0x26, 0x48, false},
        {SDL_SCANCODE_KP_0, true, 0x60, 0x52, false},
        {SDL_SCANCODE_KP_0, false, 0x2D, 0x52, false},
        {SDL_SCANCODE_KP_PERIOD, true, 0x6E, 0x53, false},
        {SDL_SCANCODE_PAUSE, false, 0x13, 0xC5, true},
        {SDL_SCANCODE_NUMLOCKCLEAR, false, 0x90, 0x45, false},
    };
    for (const KeyCase& c : cases) {
        // Names the key in a failure message, since the checks below show only numbers.
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        const KeyCodes codes = keyCodesFromScancode(c.scancode, c.numLock);
        EXPECT_EQ(codes.virtualKey, c.virtualKey);
        EXPECT_EQ(codes.scanCode, c.scanCode);
        EXPECT_EQ(codes.extended, c.extended);
    }
}

TEST(InputKeyCodes, KeysWithoutACodeReportNothing)
{
    // The last value lies past the end of SDL's range and must give zeros too, not a read beyond a
    // table.
    for (SDL_Scancode scancode : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_AUDIOPLAY, SDL_SCANCODE_MUTE,
                                  static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5)}) {
        const KeyCodes codes = keyCodesFromScancode(scancode, true);
        EXPECT_EQ(codes.virtualKey, 0u) << scancode;
        EXPECT_EQ(codes.scanCode, 0u) << scancode;
    }
}

// Every key position has a scan code of its own, and a plain key's code can be recovered from
// its scan code alone (which is how left Ctrl arrives as 17 like right Ctrl).
TEST(InputKeyCodes, ScanCodesAreUniqueAndMapBackToTheKey)
{
    std::set<std::uint32_t> seen;
    int mapped = 0;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        // With Num Lock off, keypad 8 and Up share virtual key 0x26 but have scan codes 0x48 and
        // 0xC8. That is why uniqueness is asked of the scan code and not of the virtual key.
        const KeyCodes codes = keyCodesFromScancode(scancode, false);
        // A virtual key of 0 marks a scancode without a mapping, which has nothing to map back.
        if (codes.virtualKey == 0)
            continue;
        ++mapped;
        SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)));
        // The second member of insert's result is false when the value was already in the set.
        EXPECT_TRUE(seen.insert(codes.scanCode).second) << "scan code used twice";
        EXPECT_EQ(scancodeFromScanCode(codes.scanCode), scancode);
        // This lookup takes no Num Lock state, so for keypad digits it must give the code they
        // have with Num Lock off.
        EXPECT_EQ(virtualKeyFromScanCode(codes.scanCode), codes.virtualKey);
        // Only checked for being non-zero: Return and keypad Enter share 0x0D, so a virtual key
        // cannot always lead back to the scan code it came from.
        EXPECT_NE(scanCodeFromVirtualKey(codes.virtualKey), 0u);
    }
    // Guards against an empty pass: if hardly any key were mapped, the loop would skip nearly
    // everything and still succeed.
    EXPECT_GE(mapped, 100);
    // Left and right Ctrl differ in scan code but share the generic virtual key 0x11.
    EXPECT_EQ(virtualKeyFromScanCode(0x1D), virtualKeyFromScanCode(0x9D));
}

TEST(InputKeyCodes, VirtualKeysGiveTheirPlainMakeCode)
{
    // Each pair is a virtual key and the scan code expected for it. Up gives 0x48 here, while the
    // scancode table above has 0xC8 for it, 0x80 more. The last two rows show that a virtual key
    // without a position gives 0.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x57, 0x11},  // W
        {0x10, 0x2A},  // Shift: the left key
        {0xA1, 0x36},  // right Shift
        {0xA3, 0x1D},  // right Ctrl, without its extended flag
        {0x26, 0x48},  // Up arrow, without its extended flag
        {0x0D, 0x1C},  // Return, not keypad Enter
        {0x60, 0x52},  // number-pad 0
        {0x0C, 0x4C},  // Clear (keypad 5 without Num Lock)
        {0xFF, 0x00},
        {0x00, 0x00},
    };
    for (const auto& [virtualKey, scanCode] : cases)
        EXPECT_EQ(scanCodeFromVirtualKey(virtualKey), scanCode) << std::hex << virtualKey;
}

TEST(InputKeyCodes, KeyNamesTellExtendedKeysApart)
{
    struct NameCase {
        std::uint32_t scanCode;
        bool extended;
        const char* name;
    };
    // Right Ctrl can be asked for in two ways, as 0x1D with the flag or as 0x9D without it, and
    // both must give the same name. Shift has no extended twin, so the flag is ignored there, and
    // unknown codes give an empty name.
    const NameCase cases[] = {
        {0x11, false, "W"},        {0x1D, false, "Ctrl"},     {0x1D, true, "Right Ctrl"},
        {0x9D, false, "Right Ctrl"}, {0x48, false, "Num 8"},  {0x48, true, "Up"},
        {0x1C, true, "Num Enter"}, {0x39, false, "Space"},    {0x2A, true, "Shift"},
        {0x7F, false, ""},         {0x00, false, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(keyNameFromScanCode(c.scanCode, c.extended), c.name)
            << std::hex << c.scanCode << " extended " << c.extended;
}

TEST(InputKeyCodes, ModifierSetCountsEitherSideAndIgnoresLocks)
{
    // Shift is bit 0x1, Ctrl 0x2 and Alt 0x4, whichever side is held. The mixed row holds all
    // three, so 1 + 2 + 4 gives 0x7, while the lock, GUI and mode keys add nothing.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, 0x1},
        {KMOD_RSHIFT, 0x1},
        {KMOD_RCTRL, 0x2},
        {KMOD_LALT, 0x4},
        {KMOD_LCTRL | KMOD_RALT | KMOD_LSHIFT, 0x7},
        {KMOD_NUM | KMOD_CAPS | KMOD_GUI | KMOD_MODE, 0},
    };
    for (const auto& [keyMod, modifiers] : cases)
        EXPECT_EQ(modifiersFromKeyMod(keyMod), modifiers) << std::hex << keyMod;
}

}  // namespace
}  // namespace platform::input
