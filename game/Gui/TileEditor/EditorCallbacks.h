#pragma once
// The hooks into the tile editor that its windows and row layouts are handed by value: plain
// functions, so a window keeps no pointer to the editor itself.
namespace tilebuilder {

struct EditorCallbacks {
    // The game's main window (no window here uses it).
    void* (*getWindowHandle)() = nullptr;
    // A row wrote a bound value: the panels are rebuilt on the next frame.
    void (*markChanged)() = nullptr;
    // Rebuild the panels on the next frame without a value having changed (focus lost, resize).
    void (*requestRefresh)() = nullptr;
    // The selected objects' colours changed and must be shown again.
    void (*markSelectionDirty)() = nullptr;
    // The RGBA colour being edited (four floats); never null.
    float* (*getColor)() = nullptr;
};

}  // namespace tilebuilder
