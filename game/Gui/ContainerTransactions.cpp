/*
 * Turns a finished drag or a Shift-click into transaction records without touching a container.
 * The amount comes from dragQuantity or quickTransferQuantity and goes into dropRecords or
 * quickTransferRecords, which assemble the list from the private record builders. No state is
 * kept, so a result depends on the arguments alone. In survival a move is a removal paired with an
 * addition; outside it the player's inventory gets no record for its side.
 */
#include "game/Gui/ContainerTransactions.h"

#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"

namespace containerdrag {

namespace {

constexpr std::uint8_t kFlagMustSucceed = 1;

// Every field a kind does not name is 0, with nil items of instance -1.
TransactionRecord resetRecord(TransactionKind kind)
{
    TransactionRecord record;
    record.type = static_cast<std::uint8_t>(kind);
    record.a.quantity = -1;
    record.b.quantity = -1;
    return record;
}

// No slot (-1) goes out as 0xFFFF, while slot 5 stays 5.
std::uint16_t slotField(std::int32_t slot) { return static_cast<std::uint16_t>(slot == kNoSlot ? 0xFFFF : slot); }

// The wire names the operand's fields by their bit layout: "quantity" carries the instance id,
// "firstIndex" the quantity.
TransactionRecord itemRecord(TransactionKind kind, const CellItem& item, std::int32_t quantity, std::int32_t containerId,
                             std::int32_t slot)
{
    TransactionRecord record = resetRecord(kind);
    record.a.item = item.uuid;
    record.a.quantity = item.instanceId;
    record.a.firstIndex = static_cast<std::uint16_t>(quantity);
    record.a.slotIndex = slotField(slot);
    record.a.containerId = static_cast<std::uint32_t>(containerId);
    record.flag = kFlagMustSucceed;
    return record;
}

// A swap names only the two slots: both items stay nil and no amount travels with it.
TransactionRecord swapRecord(const DragEnd& from, const DragEnd& to)
{
    TransactionRecord record = resetRecord(TransactionKind::Swap);
    record.a.containerId = static_cast<std::uint32_t>(from.containerId);
    record.a.slotIndex = slotField(from.slot);
    record.b.containerId = static_cast<std::uint32_t>(to.containerId);
    record.b.slotIndex = slotField(to.slot);
    return record;
}

}  // namespace

std::int32_t dragQuantity(std::int32_t quantity, std::int32_t button, bool survival)
{
    if (!survival) return quantity;
    if (button == 1) return 1;
    if (button == 2) return (quantity + 1) / 2;
    return quantity;
}

std::vector<TransactionRecord> dropRecords(bool survival, const DragEnd& from, const DragEnd& to, std::int32_t quantity,
                                           std::int32_t limit, std::int32_t inventoryId)
{
    std::vector<TransactionRecord> records;
    // A drop outside the cells has no item to compare, so a nil one stands in, which never counts
    // as different.
    const CellItem target = to.slot == kNoSlot ? CellItem{Uuid{}, -1, 1} : to.item;
    const bool different = !from.item.isSameItem(target) && !from.item.isEmpty() && !target.isEmpty();
    const auto removeFromSender = [&] {
        records.push_back(itemRecord(TransactionKind::RemoveFromSlot, from.item, quantity, from.containerId, from.slot));
    };
    const auto addToReceiver = [&] {
        records.push_back(itemRecord(TransactionKind::AddToSlot, from.item, quantity, to.containerId, to.slot));
    };
    if (survival) {
        // A target that cannot hold the sum swaps even when the items match: 15 dropped on 8 with
        // a limit of 20 makes 23 and swaps, while 12 on 8 just fits and moves.
        if (quantity + target.quantity > limit || different) {
            records.push_back(swapRecord(from, to));
        } else if (from.slot == to.slot && from.containerId == to.containerId) {
            // A drop on its own cell moves nothing. The same slot index in the other container is
            // a real move.
        } else {
            removeFromSender();
            addToReceiver();
        }
        return records;
    }
    // Outside survival different items swap only between containers other than the inventory.
    // Otherwise the inventory side is left out: chest to inventory gives just a removal, inventory
    // to chest just an addition, inventory to itself nothing.
    if (different && from.containerId != inventoryId && to.containerId != inventoryId) {
        records.push_back(swapRecord(from, to));
        return records;
    }
    if (from.containerId != inventoryId) removeFromSender();
    if (to.containerId != inventoryId) addToReceiver();
    return records;
}

std::int32_t quickTransferQuantity(std::int32_t quantity, std::int32_t button, bool survival, bool fromInventory)
{
    // Unlike in dragQuantity, the buttons still count outside survival when the source is another
    // container: a middle click on 7 takes 4.
    if (!survival && fromInventory) return quantity;
    if (button == 1) return 1;
    if (button == 2) return (quantity + 1) / 2;
    return quantity;
}

std::vector<TransactionRecord> quickTransferRecords(bool survival, const DragEnd& source, std::int32_t targetId,
                                                    std::int32_t quantity, std::int32_t inventoryId)
{
    std::vector<TransactionRecord> records;
    if (survival || source.containerId != inventoryId)
        records.push_back(itemRecord(TransactionKind::RemoveFromSlot, source.item, quantity, source.containerId, source.slot));
    if (survival || targetId != inventoryId) {
        // Add leaves the placing to the receiving container, so the slot 0 here names no target
        // cell.
        TransactionRecord add = itemRecord(TransactionKind::Add, source.item, quantity, targetId, 0);
        records.push_back(add);
    }
    return records;
}

}  // namespace containerdrag
