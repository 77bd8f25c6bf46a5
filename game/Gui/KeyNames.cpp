#include "game/Gui/KeyNames.h"

#include "platform/input/KeyCodes.h"

std::string getKeyName(std::uint32_t virtualKey)
{
    const std::uint32_t scanCode = platform::input::scanCodeFromVirtualKey(virtualKey);
    if (scanCode == 0) return {};
    // Arrows (0x25-0x28), Page Up/Down, End, Home (0x21-0x24), Insert and Delete (0x2D, 0x2E)
    // share their scan codes with the number pad and are told apart by the extended flag.
    const bool extended = (virtualKey >= 0x21 && virtualKey <= 0x28) || virtualKey == 0x2D || virtualKey == 0x2E;
    return platform::input::keyNameFromScanCode(scanCode, extended);
}

std::string bindingText(const BindingSlot& slot)
{
    std::string text;
    if (slot.modifiers & 2) text += "Ctrl + ";
    if (slot.modifiers & 4) text += "Alt + ";
    if (slot.modifiers & 1) text += "Shift + ";
    if (slot.key != 0) return text + getKeyName(slot.key);
    if (slot.scroll > 0) return text + "#{MENU_OPTIONS_CONTROLS_BINDING_SCROLL_UP}";
    if (slot.scroll < 0) return text + "#{MENU_OPTIONS_CONTROLS_BINDING_SCROLL_DOWN}";
    if (!slot.mouse) return "- #{MENU_OPTIONS_CONTROLS_BINDING_NOT_SET} -";
    if (slot.mouseButton == 0) return text + "#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_LEFT}";
    if (slot.mouseButton == 1) return text + "#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_RIGHT}";
    return text + "#{MENU_OPTOINS_CONTROLS_BINDING_MOUSE_BUTTON} " + std::to_string(slot.mouseButton + 1);
}
