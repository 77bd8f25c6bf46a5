#pragma once
// What dragging and Shift-clicking items in the container and inventory windows asks of the
// server: the transaction records (message 163) for a drop or a quick transfer, by game mode.
// The windows never change a container themselves; the server applies the records whole or not
// at all, and checks again what the sender may use and, in survival, that items are conserved.
#include <cstdint>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/ProtocolMessages.h"

namespace containerdrag {

// A drop outside any cell (the item box's "no item" index).
constexpr std::int32_t kNoSlot = -1;

// What one cell shows: the nil uuid with instance -1 is the empty item.
struct CellItem {
    Uuid uuid;
    std::int32_t instanceId = -1;
    std::int32_t quantity = 0;

    bool isEmpty() const { return uuid.isNil() && instanceId == -1; }
    bool isSameItem(const CellItem& other) const { return uuid == other.uuid && instanceId == other.instanceId; }
};

// One end of a drag: which container and slot, and what the cell holds.
struct DragEnd {
    std::int32_t containerId = -1;
    std::int32_t slot = kNoSlot;
    CellItem item;
};

// A window's running drag: where it started (a container or a grid, -1 while there is no drag),
// the cell, the amount it takes and the button that started it.
struct RunningDrag {
    std::int32_t source = -1;
    std::int32_t cell = 0;
    std::int32_t quantity = 0;
    std::int32_t button = -1;

    bool active() const { return source != -1; }
    bool startedAt(std::int32_t from, std::int32_t fromCell) const { return active() && from == source && fromCell == cell; }
    void reset() { *this = RunningDrag{}; }
};

// The amount a drag takes with the button (0 left, 1 right, 2 middle): in survival the right
// button takes one and the middle one half, rounded up; otherwise always the whole stack.
std::int32_t dragQuantity(std::int32_t quantity, std::int32_t button, bool survival);

// The records of a drop of quantity from `from` onto `to`. limit is the smaller of the target
// container's per-slot maximum and the item's stack size; inventoryId the local player's
// inventory, which outside survival is an endless source and sink.
std::vector<TransactionRecord> dropRecords(bool survival, const DragEnd& from, const DragEnd& to, std::int32_t quantity,
                                           std::int32_t limit, std::int32_t inventoryId);

// Shift-click: the clicked slot's quantity (after the button's share) moves to the other
// container, which places it on stacks of the same item and then on empty slots.
std::vector<TransactionRecord> quickTransferRecords(bool survival, const DragEnd& source, std::int32_t targetId,
                                                    std::int32_t quantity, std::int32_t inventoryId);
// The share of a Shift-click with the button: outside survival the player's inventory gives
// whole stacks.
std::int32_t quickTransferQuantity(std::int32_t quantity, std::int32_t button, bool survival, bool fromInventory);

}  // namespace containerdrag
