#pragma once
// How a save's block-mod list and the ticks of the mod list compare.
#include <vector>

#include "game/Application/ContentIdRef.h"

// Same content: both ids equal.
bool isSameContent(const ContentId& a, const ContentId& b);
// An entry of the selection stands for the content: by file id when it has one, else by local id.
bool isSelectionMatch(const ContentId& selectionEntry, const ContentId& content);

enum class ModSelectionChange {
    // The same list, in the same order.
    Unchanged,
    // Mods were only added or reordered: the save may take the new list at once.
    AddedOnly,
    // A mod the save uses would be unloaded: the player is asked first.
    Removes,
};
ModSelectionChange compareModSelection(const std::vector<ContentId>& stored, const std::vector<ContentId>& selection);
