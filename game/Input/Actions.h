#pragma once
// What inputs are bound to: the on-foot actions, the seated actions (in a seat or at a steering
// part), their names in "keybinds.json", the seated counterpart of each on-foot action and the
// default bindings. Ids are 32-bit signed; 0 is no action in both numberings.
#include <cstdint>
#include <span>

enum class EAction : std::int32_t {
    None = 0,
    Attack = 1,
    Create,
    Use,
    Cancel,
    Forward,
    Backward,
    StrafeLeft,
    StrafeRight,
    Jump,
    Crawl,
    Sprint,
    NextCreateRotation,
    PreviousCreateRotation,
    MenuItem0,
    MenuItem1,
    MenuItem2,
    MenuItem3,
    MenuItem4,
    MenuItem5,
    MenuItem6,
    MenuItem7,
    MenuItem8,
    MenuItem9,
    NextMenuItem,
    PreviousMenuItem,
    Camera,
    ZoomIn,
    ZoomOut,
    Inventory,
    Chat,
    Handbook,
    LiftUp,
    LiftDown,
    HideGui,
    Stuck,
    SelectHotbar1,
    SelectHotbar2,
    SelectHotbar3,
    NextHotbar,
    PreviousHotbar,  // 40
};

enum class ESeatedAction : std::int32_t {
    None = 0,
    Left = 1,
    Right,
    Forward,
    Backward,
    Item0,
    Item1,
    Item2,
    Item3,
    Item4,
    Item5,
    Item6,
    Item7,
    Item8,
    Item9,
    Use,
    Jump,
    Exit,
    Attack,
    Create,  // 19
};

constexpr std::int32_t kActionCount = 40;
constexpr std::int32_t kSeatedActionCount = 19;

// The name in "keybinds.json" (exact, case included); null for None or an id out of range.
const char* actionName(EAction action);
// "C_Left" ... "C_Create".
const char* seatedActionName(ESeatedAction action);

// The seated action that follows an on-foot action's bindings; None when it has none.
ESeatedAction seatedCounterpart(EAction action);

// The kind of input of a binding, as the file's binding objects carry it.
enum class EBindingInput : std::int32_t { None = 0, Key = 1, MouseButton = 2, MouseScroll = 3 };

// Key codes are Windows virtual-key codes; mouse buttons 0 left, 1 right, 2 middle; wheel 1 up,
// -1 down; modifiers 0x1 Shift, 0x2 Ctrl, 0x4 Alt.
struct DefaultBinding {
    EBindingInput input;
    std::uint32_t modifiers;
    std::int32_t code;
    std::int32_t action;  // EAction or ESeatedAction
};

std::span<const DefaultBinding> defaultBindings();
std::span<const DefaultBinding> defaultSeatedBindings();
