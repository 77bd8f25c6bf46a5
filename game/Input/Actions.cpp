/*
 * Holds the fixed tables behind the input actions: their names, their default bindings and the
 * seated action that matches each ordinary one. Ordinary and seated actions are separate enums
 * with overlapping numbers, so each has its own name table and its own binding list. The functions
 * at the end are the way in from outside; they only read constant data and need no setup.
 */
#include "game/Input/Actions.h"

#include <iterator>

namespace {

// Indexed by the numeric value of EAction, so the order must follow the enum; slot 0 is null
// because names start at 1. The array size catches a surplus name at compile time, but a forgotten
// one only leaves a null at the end, and a swapped pair goes unnoticed.
constexpr const char* kActionNames[kActionCount + 1] = {
    nullptr,
    "Attack", "Create", "Use", "Cancel", "Forward", "Backward", "StrafeLeft", "StrafeRight",
    "Jump", "Crawl", "Sprint", "NextCreateRotation", "PreviousCreateRotation",
    "MenuItem0", "MenuItem1", "MenuItem2", "MenuItem3", "MenuItem4", "MenuItem5", "MenuItem6",
    "MenuItem7", "MenuItem8", "MenuItem9", "NextMenuItem", "PreviousMenuItem", "Camera",
    "ZoomIn", "ZoomOut", "Inventory", "Chat", "Handbook", "LiftUp", "LiftDown", "HideGui",
    "Stuck", "SelectHotbar1", "SelectHotbar2", "SelectHotbar3", "NextHotbar", "PreviousHotbar",
};

// Indexed by ESeatedAction under the same rules. The C_ prefix keeps these names apart from the
// ordinary ones, as with "Use" and "C_Use".
constexpr const char* kSeatedActionNames[kSeatedActionCount + 1] = {
    nullptr,
    "C_Left", "C_Right", "C_Forward", "C_Backward", "C_Item0", "C_Item1", "C_Item2", "C_Item3",
    "C_Item4", "C_Item5", "C_Item6", "C_Item7", "C_Item8", "C_Item9", "C_Use", "C_Jump",
    "C_Exit", "C_Attack", "C_Create",
};

struct Counterpart {
    EAction action;
    ESeatedAction seated;
};

// Searched by value, so the order of the pairs is free, but an action listed twice would only
// yield its first pair. The names differ in places: Cancel pairs with Exit.
constexpr Counterpart kCounterparts[] = {
    {EAction::StrafeLeft, ESeatedAction::Left},   {EAction::StrafeRight, ESeatedAction::Right},
    {EAction::Forward, ESeatedAction::Forward},   {EAction::Backward, ESeatedAction::Backward},
    {EAction::MenuItem0, ESeatedAction::Item0},   {EAction::MenuItem1, ESeatedAction::Item1},
    {EAction::MenuItem2, ESeatedAction::Item2},   {EAction::MenuItem3, ESeatedAction::Item3},
    {EAction::MenuItem4, ESeatedAction::Item4},   {EAction::MenuItem5, ESeatedAction::Item5},
    {EAction::MenuItem6, ESeatedAction::Item6},   {EAction::MenuItem7, ESeatedAction::Item7},
    {EAction::MenuItem8, ESeatedAction::Item8},   {EAction::MenuItem9, ESeatedAction::Item9},
    {EAction::Use, ESeatedAction::Use},           {EAction::Jump, ESeatedAction::Jump},
    {EAction::Cancel, ESeatedAction::Exit},       {EAction::Attack, ESeatedAction::Attack},
    {EAction::Create, ESeatedAction::Create},
};

// Modifier bits that can be combined: Alt with Shift is 0x5.
constexpr std::uint32_t kShift = 0x1;
constexpr std::uint32_t kAlt = 0x4;

// The action is stored as a plain integer so that both enums fit in DefaultBinding. The entry does
// not record which enum it came from, so ordinary and seated entries must stay in separate lists:
// action 1 is "Attack" in one and "C_Left" in the other.
constexpr DefaultBinding key(std::uint32_t modifiers, std::int32_t code, EAction action)
{
    return {EBindingInput::Key, modifiers, code, static_cast<std::int32_t>(action)};
}
constexpr DefaultBinding button(std::int32_t code, EAction action)
{
    return {EBindingInput::MouseButton, 0, code, static_cast<std::int32_t>(action)};
}
// The code field carries the wheel's direction here, 1 or -1, instead of a key or button number.
constexpr DefaultBinding wheel(std::uint32_t modifiers, std::int32_t direction, EAction action)
{
    return {EBindingInput::MouseScroll, modifiers, direction, static_cast<std::int32_t>(action)};
}
constexpr DefaultBinding seatedKey(std::int32_t code, ESeatedAction action)
{
    return {EBindingInput::Key, 0, code, static_cast<std::int32_t>(action)};
}
constexpr DefaultBinding seatedButton(std::int32_t code, ESeatedAction action)
{
    return {EBindingInput::MouseButton, 0, code, static_cast<std::int32_t>(action)};
}

constexpr DefaultBinding kDefaults[] = {
    button(1, EAction::Attack),
    button(0, EAction::Create),
    button(2, EAction::Camera),
    wheel(kAlt, 1, EAction::ZoomIn),
    wheel(kShift, 1, EAction::PreviousCreateRotation),
    wheel(0, 1, EAction::PreviousMenuItem),
    wheel(kAlt, -1, EAction::ZoomOut),
    wheel(kShift, -1, EAction::NextCreateRotation),
    wheel(0, -1, EAction::NextMenuItem),
    key(0, 69, EAction::Use),          // E
    key(0, 27, EAction::Cancel),       // Escape
    key(0, 87, EAction::Forward),      // W
    key(0, 83, EAction::Backward),     // S
    key(0, 65, EAction::StrafeLeft),   // A
    key(0, 68, EAction::StrafeRight),  // D
    key(0, 32, EAction::Jump),         // Space
    key(0, 17, EAction::Crawl),        // Ctrl key
    key(0, 16, EAction::Sprint),       // Shift key
    key(0, 81, EAction::NextCreateRotation),           // Q
    key(kShift, 81, EAction::PreviousCreateRotation),  // Shift + Q
    key(0, 49, EAction::MenuItem0),  // digit 1 selects the first item ...
    key(0, 50, EAction::MenuItem1),
    key(0, 51, EAction::MenuItem2),
    key(0, 52, EAction::MenuItem3),
    key(0, 53, EAction::MenuItem4),
    key(0, 54, EAction::MenuItem5),
    key(0, 55, EAction::MenuItem6),
    key(0, 56, EAction::MenuItem7),
    key(0, 57, EAction::MenuItem8),
    key(0, 48, EAction::MenuItem9),  // ... and digit 0 the tenth
    key(0, 86, EAction::Camera),     // V
    key(0, 88, EAction::ZoomIn),     // X
    key(0, 67, EAction::ZoomOut),    // C
    key(0, 73, EAction::Inventory),  // I
    key(0, 66, EAction::Inventory),  // B
    key(0, 13, EAction::Chat),       // Enter
    key(0, 72, EAction::Handbook),   // H
    key(0, 38, EAction::LiftUp),     // Up arrow
    key(0, 40, EAction::LiftDown),   // Down arrow
    key(kAlt, 90, EAction::HideGui),  // Alt + Z
    key(0, 75, EAction::Stuck),       // K
    key(kAlt, 49, EAction::SelectHotbar1),
    key(kAlt, 50, EAction::SelectHotbar2),
    key(kAlt, 51, EAction::SelectHotbar3),
    key(kAlt, 81, EAction::NextHotbar),
    key(kAlt | kShift, 81, EAction::PreviousHotbar),
};

// Each entry uses the input that its ordinary counterpart has in kDefaults without modifiers, such
// as 27 for both Cancel and Exit. The two lists are not linked, so a default changed in one has to
// be changed in the other to keep them alike.
constexpr DefaultBinding kSeatedDefaults[] = {
    seatedKey(65, ESeatedAction::Left),
    seatedKey(68, ESeatedAction::Right),
    seatedKey(87, ESeatedAction::Forward),
    seatedKey(83, ESeatedAction::Backward),
    seatedKey(49, ESeatedAction::Item0),
    seatedKey(50, ESeatedAction::Item1),
    seatedKey(51, ESeatedAction::Item2),
    seatedKey(52, ESeatedAction::Item3),
    seatedKey(53, ESeatedAction::Item4),
    seatedKey(54, ESeatedAction::Item5),
    seatedKey(55, ESeatedAction::Item6),
    seatedKey(56, ESeatedAction::Item7),
    seatedKey(57, ESeatedAction::Item8),
    seatedKey(48, ESeatedAction::Item9),
    seatedKey(69, ESeatedAction::Use),
    seatedKey(32, ESeatedAction::Jump),
    seatedKey(27, ESeatedAction::Exit),
    seatedButton(1, ESeatedAction::Attack),
    seatedButton(0, ESeatedAction::Create),
};

}  // namespace

// The range test guards the array index: 0 and numbers above kActionCount give null, so callers
// must be ready for it. A name is a string literal and stays valid for the whole run.
const char* actionName(EAction action)
{
    const auto id = static_cast<std::int32_t>(action);
    return id >= 1 && id <= kActionCount ? kActionNames[id] : nullptr;
}

const char* seatedActionName(ESeatedAction action)
{
    const auto id = static_cast<std::int32_t>(action);
    return id >= 1 && id <= kSeatedActionCount ? kSeatedActionNames[id] : nullptr;
}

// MenuItem3 gives Item3, while an action without a pair, such as Sprint or Chat, gives None.
ESeatedAction seatedCounterpart(EAction action)
{
    for (const Counterpart& pair : kCounterparts) {
        if (pair.action == action) return pair.seated;
    }
    return ESeatedAction::None;
}

// The span views a constant table that lives as long as the program, and takes its length from the
// table, so an added entry needs no count changed.
std::span<const DefaultBinding> defaultBindings()
{
    return kDefaults;
}

// The action numbers in this span are ESeatedAction values and must be cast back to that enum, not
// to EAction.
std::span<const DefaultBinding> defaultSeatedBindings()
{
    return kSeatedDefaults;
}
