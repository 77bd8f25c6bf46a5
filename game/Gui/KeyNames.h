#pragma once
// Key names for prompts, and the binding slots of the controls page's action rows.
#include <cstdint>
#include <string>
#include <vector>

// The user-visible name of a key given by its Windows virtual-key code ("Up", "Page Down", "W");
// empty for an unknown key. The arrow and navigation keys name the keys themselves, never the
// number-pad keys that share their scan codes.
std::string getKeyName(std::uint32_t virtualKey);

// One binding of an action as the controls page edits it.
struct BindingSlot {
    std::uint32_t modifiers = 0;  // 1 Shift, 2 Ctrl, 4 Alt
    std::uint32_t key = 0;        // virtual-key code; 0 when the binding is not a key
    std::uint32_t mouseButton = 0;  // 0 left, 1 right, others numbered
    std::int32_t scroll = 0;      // > 0 wheel up, < 0 wheel down
    bool mouse = true;            // with key and scroll 0: a mouse-button binding, else none
    friend bool operator==(const BindingSlot&, const BindingSlot&) = default;
};

// One action row: its value and the page's two slots ("Key0", "Key1").
struct ActionRow {
    std::uint32_t value = 0;
    std::vector<BindingSlot> slots = std::vector<BindingSlot>(2);
};

// The prompt text of a binding: modifiers first ("Ctrl + ", "Alt + ", "Shift + "), then the key
// name, the mouse button or the wheel direction as interface tags; an empty slot reads
// "- #{MENU_OPTIONS_CONTROLS_BINDING_NOT_SET} -".
std::string bindingText(const BindingSlot& slot);
