/*
 * Tables of inputs and expected texts pin how a virtual key code becomes a key name and how a
 * binding slot becomes prompt text. A code without a name gives an empty string, and mouse, scroll
 * and not-set texts keep their #{...} tags instead of a translation.
 */
#include "game/Gui/KeyNames.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyNames, NavigationKeysNameThemselvesNotTheNumberPad)
{
    const struct {
        std::uint32_t vk;
        const char* name;
    } cases[] = {
        {0x25, "Left"},   {0x26, "Up"},       {0x27, "Right"},     {0x28, "Down"},
        {0x2D, "Insert"}, {0x2E, "Delete"},   {0x24, "Home"},      {0x23, "End"},
        {0x21, "Page Up"}, {0x22, "Page Down"}, {0x60, "Num 0"},    {0x68, "Num 8"},
        {0x57, "W"},      {0x20, "Space"},    {0x79, "F10"},       {0x07, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(getKeyName(c.vk), c.name) << std::hex << c.vk;
}

TEST(KeyNames, PromptTextsOfBindingSlots)
{
    // The first slot value is a set of modifier bits: 1 gives Shift, 2 gives Ctrl, and 7 adds Alt
    // to both. Mouse buttons count from 0, so button 3 reads as 4. For scrolling only the sign
    // counts, as -2 still gives one scroll-down text.
    const struct {
        BindingSlot slot;
        const char* text;
    } cases[] = {
        {BindingSlot{7, 0x46, 0, 0, false}, "Ctrl + Alt + Shift + F"},
        {BindingSlot{1, 0x26, 0, 0, false}, "Shift + Up"},
        {BindingSlot{}, "#{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_LEFT}"},
        {BindingSlot{2, 0, 1, 0, true}, "Ctrl + #{MENU_OPTIONS_CONTROLS_BINDING_MOUSE_BUTTON_RIGHT}"},
        {BindingSlot{0, 0, 3, 0, true}, "#{MENU_OPTOINS_CONTROLS_BINDING_MOUSE_BUTTON} 4"},
        {BindingSlot{0, 0, 0, 1, false}, "#{MENU_OPTIONS_CONTROLS_BINDING_SCROLL_UP}"},
        {BindingSlot{0, 0, 0, -2, true}, "#{MENU_OPTIONS_CONTROLS_BINDING_SCROLL_DOWN}"},
        {BindingSlot{0, 0, 0, 0, false}, "- #{MENU_OPTIONS_CONTROLS_BINDING_NOT_SET} -"},
    };
    for (const auto& c : cases) EXPECT_EQ(bindingText(c.slot), c.text);
    EXPECT_EQ(ActionRow{}.slots.size(), 2u);
}

}  // namespace
