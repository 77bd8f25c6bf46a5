#pragma once
// How the tile editor's windows reach the editor's object selection: the selected object and
// clearing the selection. Unset hooks mean that nothing is selected and there is nothing to clear.
#include <functional>

namespace tilebuilder {

struct Entity;

struct TileEditorSelection {
    std::function<Entity*()> selected;
    std::function<void()> clear;

    Entity* get() const { return selected ? selected() : nullptr; }
    void clearAll() const
    {
        if (clear) clear();
    }
};

// One per process, like the editor it serves.
TileEditorSelection& tileEditorSelection();

}  // namespace tilebuilder
