#include "game/Menu/ModSelection.h"

#include <algorithm>

bool isSameContent(const ContentId& a, const ContentId& b) { return a.fileId == b.fileId && a.localId == b.localId; }

bool isSelectionMatch(const ContentId& selectionEntry, const ContentId& content)
{
    if (selectionEntry.fileId != 0) return selectionEntry.fileId == content.fileId;
    return selectionEntry.localId == content.localId;
}

ModSelectionChange compareModSelection(const std::vector<ContentId>& stored, const std::vector<ContentId>& selection)
{
    if (stored.size() == selection.size() && std::equal(stored.begin(), stored.end(), selection.begin(), isSameContent))
        return ModSelectionChange::Unchanged;
    for (const ContentId& mod : stored) {
        const bool kept = std::any_of(selection.begin(), selection.end(),
                                      [&](const ContentId& entry) { return isSameContent(entry, mod); });
        if (!kept) return ModSelectionChange::Removes;
    }
    return ModSelectionChange::AddedOnly;
}
