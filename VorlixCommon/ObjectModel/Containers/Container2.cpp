/*
 * Carries slot contents from a staged write through to the clients. On the server a write is
 * staged in the pending list, commit copies it to the committed list, and updateChangeList
 * compares that with the sent list to build the entries writeUpdateState sends. On the receiving
 * side readUpdateState applies those entries to the committed list. Single-slot writes go through
 * writeSlot, so the range and quantity limits sit in one place. A change list has to be written
 * out before the next rebuild clears it.
 */
#include "VorlixCommon/ObjectModel/Containers/Container2.h"

#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

namespace {

// uuid (16) + instance id (4) + quantity (2).
constexpr std::size_t kSlotBits = (16 + 4 + 2) * 8;

bool shapeItemsLoaded()
{
    return g_vorlixShapeManager && !g_vorlixShapeManager->getShapeUuids().empty();
}

void writeItem(BitStream& stream, const ItemData& item)
{
    stream.write(item.uuid);
    stream.write(item.instanceId);
    stream.write(item.quantity);
}

bool readItem(BitStream& stream, ItemData& item)
{
    // The field order must match writeItem, and the three fields together make up the 176 bits of
    // kSlotBits that readCreationData relies on.
    return stream.read(item.uuid) && stream.read(item.instanceId) && stream.read(item.quantity);
}

}  // namespace

const ItemData& Container2::emptySlot()
{
    static const ItemData kEmpty;
    return kEmpty;
}

std::uint32_t Container2::getSlotLimit(const Uuid& uuid) const
{
    // A list maximum of 100 and a stack size of 20 give 20; with no shape items loaded the result
    // is 100. setSize gives all three lists the same maximum, so the committed one also holds for
    // staged writes.
    std::uint32_t limit = m_committed.maxQuantity;
    if (shapeItemsLoaded())
        limit = std::min<std::uint32_t>(limit, static_cast<std::uint32_t>(g_vorlixShapeManager->getMaxStackSize(uuid)));
    return limit;
}

bool Container2::writeSlot(ItemSlotList& list, std::int32_t index, const Uuid& uuid, std::int32_t instanceId,
                           std::uint32_t quantity)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.slots.size()) return false;
    ItemData& slot = list.slots[static_cast<std::size_t>(index)];
    // Without shape items there are no stack sizes to compare with, so only the 16-bit range of
    // the stored quantity is enforced.
    if (!shapeItemsLoaded()) {
        if (quantity > 0xFFFFu) return false;
        slot = {uuid, instanceId, static_cast<std::uint16_t>(quantity)};
        return true;
    }
    // One uniform empty value lets updateChangeList see two emptied slots as equal, whatever they
    // held before. The test comes before the stack lookup, so a slot can be cleared with any uuid.
    if (quantity == 0) {
        slot = emptySlot();
        return true;
    }
    const auto stack = static_cast<std::uint32_t>(std::max(0, g_vorlixShapeManager->getMaxStackSize(uuid)));
    if (quantity > list.maxQuantity || quantity > stack) return false;
    slot = {uuid, instanceId, static_cast<std::uint16_t>(quantity)};
    return true;
}

void Container2::setSize(std::uint16_t size, std::uint16_t maxQuantity)
{
    const std::size_t count = std::max<std::size_t>(1, size);
    for (ItemSlotList* list : {&m_committed, &m_pending, &m_sent}) {
        list->slots.assign(count, emptySlot());
        list->maxQuantity = maxQuantity;
    }
}

bool Container2::setItem(std::int32_t index, const ItemData& item, std::uint32_t quantity)
{
    bool ok = writeSlot(m_committed, index, item.uuid, item.instanceId, quantity);
    // writeSlot stands to the left of && so that it still runs after an earlier list refused.
    // Because the sent list is written too, updateChangeList finds no difference in this slot.
    ok = writeSlot(m_pending, index, item.uuid, item.instanceId, quantity) && ok;
    ok = writeSlot(m_sent, index, item.uuid, item.instanceId, quantity) && ok;
    return ok;
}

bool Container2::stageItem(std::int32_t index, const ItemData& item, std::uint32_t quantity)
{
    m_bPending = true;
    return writeSlot(m_pending, index, item.uuid, item.instanceId, quantity);
}

const ItemSlotList& Container2::readList() const
{
    // Later steps of a transaction must build on earlier ones: after staging 5 items into an empty
    // slot, the next step reads 5 there and not the committed 0.
    return SharedCore::isServer() && m_bPending ? m_pending : m_committed;
}

std::uint32_t Container2::getSize() const { return static_cast<std::uint32_t>(readList().slots.size()); }

const ItemData& Container2::getItem(std::int32_t index) const
{
    const ItemSlotList& list = readList();
    // An index out of range reads as an empty slot with quantity 0. The returned reference points
    // into the list, so a caller that needs the old value after a write must copy it.
    if (index < 0 || static_cast<std::size_t>(index) >= list.slots.size()) return emptySlot();
    return list.slots[static_cast<std::size_t>(index)];
}

std::uint16_t Container2::getQuantity(std::int32_t index) const { return getItem(index).quantity; }

std::int32_t Container2::countItem(const ItemData& item) const
{
    std::int32_t total = 0;
    for (const ItemData& slot : readList().slots) {
        if (slot.isSameItem(item)) total += slot.quantity;
    }
    return total;
}

bool Container2::isEmpty() const
{
    const auto& slots = readList().slots;
    return std::all_of(slots.begin(), slots.end(), [](const ItemData& slot) { return slot.quantity == 0; });
}

void Container2::commit()
{
    for (std::size_t i = 0; i < m_pending.slots.size(); ++i) {
        const ItemData& slot = m_pending.slots[i];
        writeSlot(m_committed, static_cast<std::int32_t>(i), slot.uuid, slot.instanceId, slot.quantity);
    }
    m_bPending = false;
    markChanged();
}

void Container2::rollback()
{
    for (std::size_t i = 0; i < m_committed.slots.size(); ++i) {
        const ItemData& slot = m_committed.slots[i];
        writeSlot(m_pending, static_cast<std::int32_t>(i), slot.uuid, slot.instanceId, slot.quantity);
    }
    m_bPending = false;
}

void Container2::updateChangeList()
{
    if (m_lastChangeRevision == getRevision()) return;
    m_changeList.clear();
    for (std::size_t i = 0; i < m_committed.slots.size() && i < m_sent.slots.size(); ++i) {
        const ItemData& now = m_committed.slots[i];
        // Only end states are compared: a slot that went from 5 to 8 and back to 5 since the last
        // run is not listed.
        if (now == m_sent.slots[i]) continue;
        m_changeList.push_back({now, static_cast<std::uint16_t>(i)});
        // The slot counts as sent once it is listed, so a change missed by the clients is not
        // listed again until the slot changes once more.
        writeSlot(m_sent, static_cast<std::int32_t>(i), now.uuid, now.instanceId, now.quantity);
    }
    m_lastChangeRevision = getRevision();
}

// ---- Records ---------------------------------------------------------------------------------------

void Container2::writeCreationData(BitStream& stream, bool) const
{
    stream.write(static_cast<std::uint16_t>(m_committed.slots.size()));
    stream.write(m_committed.maxQuantity);
    for (const ItemData& slot : m_committed.slots) writeItem(stream, slot);
}

void Container2::readCreationData(BitStream& stream, bool)
{
    std::uint16_t count = 0;
    std::uint16_t maxQuantity = 0;
    // A count of 40 needs 7040 unread bits. The test has to come before setSize, which discards
    // the present contents.
    if (!stream.read(count) || !stream.read(maxQuantity) ||
        stream.getNumberOfUnreadBits() < std::size_t(count) * kSlotBits) {
        LOG_ERROR("Container ", getId(), ": creation record ends early.");
        return;
    }
    // With shape items loaded, a list maximum of 0 would make writeSlot refuse every non-empty
    // slot, so 0 is read as the full 16-bit range.
    setSize(count, maxQuantity == 0 ? 0xFFFF : maxQuantity);
    for (std::uint16_t i = 0; i < count; ++i) {
        ItemData item;
        if (!readItem(stream, item)) break;
        writeSlot(m_committed, i, item.uuid, item.instanceId, item.quantity);
        writeSlot(m_pending, i, item.uuid, item.instanceId, item.quantity);
    }
}

void Container2::writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const
{
    if (toDatabase) return;
    if (withCreate) {
        // The create record already carries all slots, but readUpdateState still expects a count,
        // so a zero is written.
        stream.write(std::uint16_t(0));
        return;
    }
    stream.write(static_cast<std::uint16_t>(m_changeList.size()));
    for (const ContainerSlotChange& change : m_changeList) {
        writeItem(stream, change.item);
        stream.write(change.index);
    }
}

void Container2::readUpdateState(BitStream& stream, bool fromDatabase)
{
    if (!fromDatabase) {
        std::uint16_t count = 0;
        if (!stream.read(count)) {
            LOG_ERROR("Container ", getId(), ": update record ends early.");
        } else {
            for (std::uint16_t i = 0; i < count; ++i) {
                ItemData item;
                std::uint16_t index = 0;
                if (!readItem(stream, item) || !stream.read(index)) {
                    LOG_ERROR("Container ", getId(), ": update record ends early.");
                    break;
                }
                // An entry holds the full slot value and not a difference, so applying it twice
                // gives the same result. An index outside the slots is refused and the loop goes
                // on.
                writeSlot(m_committed, index, item.uuid, item.instanceId, item.quantity);
            }
        }
    }
    bumpRevision();
}
