/*
 * Answers whether items could be added, taken or moved by playing the change out on a scratch copy
 * of the slots. A test begins with prepareTrial, which drops what an earlier test left behind;
 * collect, spend and move then write to the trial list and report through their return value.
 * getItem and the quantity getters read the secondary list instead, so they keep giving the
 * amounts from before the test. The default ContainerItem stands for an empty slot throughout.
 */
#include "editor/legacyscript/Container.h"

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"

Container::Container(std::int32_t id, std::vector<ContainerSlot> slots, MaxStackSize maxStackSize)
    : m_id(id), m_maxStackSize(std::move(maxStackSize))
{
    // The copy has to come before the move on the next line, which leaves the argument without its
    // slots.
    m_primary.slots = slots;
    m_secondary.slots = std::move(slots);
    m_trial = m_primary;
}

const ContainerSlot& Container::emptySlot()
{
    // Static storage lets getItem return a reference even when the slot is out of range.
    static const ContainerSlot empty;
    return empty;
}

const ContainerSlot& Container::getItem(std::int32_t slot) const
{
    return isWithin(slot) ? m_secondary.slots[std::size_t(slot)] : emptySlot();
}

std::int32_t Container::getQuantity(std::int32_t slot) const
{
    return isWithin(slot) ? m_secondary.slots[std::size_t(slot)].quantity : 0;
}

std::int32_t Container::getTotalQuantity(const ContainerItem& item) const
{
    std::int32_t total = 0;
    for (const ContainerSlot& slot : m_secondary.slots) {
        if (slot.item == item)
            total += slot.quantity;
    }
    return total;
}

void Container::prepareTrial()
{
    m_trial = m_primary;
}

bool Container::setSlot(std::int32_t slot, const ContainerItem& item, std::int32_t quantity, bool clearWhenZero)
{
    if (!isWithin(slot)) {
        ::assertFailed("isWithin( slot )", "Container", __LINE__);
        return false;
    }
    if (quantity < 0 || quantity > maxStack(item))
        return false;
    // Without the flag, a quantity of 0 keeps its item in the slot, so a search for empty slots
    // passes it by.
    const ContainerItem written = clearWhenZero && quantity == 0 ? ContainerItem{} : item;
    m_trial.slots[std::size_t(slot)] = {written, quantity};
    return true;
}

std::int32_t Container::find(const ContainerSlotList& list, const ContainerItem& item, std::int32_t from) const
{
    // Callers continue from slot + 1, which equals size() after the last slot; the resulting -1
    // fails their isWithin test and ends the loop.
    if (!isWithin(from))
        return kNotFound;
    const std::int32_t count = std::min(size(), std::int32_t(list.slots.size()));
    for (std::int32_t i = from; i < count; ++i) {
        if (list.slots[std::size_t(i)].item == item)
            return i;
    }
    return kNotFound;
}

// With a limit of 100, collecting 25 into a stack of 90 and one empty slot fills the stack with
// 10, puts 15 in the empty slot and returns 0.
std::int32_t Container::collect(const ContainerItem& item, std::int32_t quantity)
{
    std::int32_t remaining = quantity;
    const std::int32_t most = maxStack(item);
    // Top up the stacks of the item first, then open empty slots. Once nothing remains no slot
    // is touched: an empty slot must not become a stack of nothing.
    for (std::int32_t slot = find(m_trial, item, 0); remaining > 0 && isWithin(slot);
         slot = find(m_trial, item, slot + 1)) {
        ContainerSlot& stack = m_trial.slots[std::size_t(slot)];
        const std::int32_t room = most - stack.quantity;
        if (remaining < room) {
            stack.quantity += remaining;
            remaining = 0;
        } else if (room > 0) {
            stack.quantity = most;
            remaining -= room;
        }
    }
    const ContainerItem empty;
    for (std::int32_t slot = find(m_trial, empty, 0); remaining > 0 && isWithin(slot);
         slot = find(m_trial, empty, slot + 1)) {
        const std::int32_t placed = std::min(remaining, most);
        setSlot(slot, item, placed, false);
        remaining -= placed;
    }
    return remaining;
}

// Spending 120 from stacks of 100 and 50 clears the first slot, leaves 30 in the second and
// returns 0; spending 200 clears both and returns 50. A shortfall does not undo what was already
// taken from the trial list.
std::int32_t Container::spend(const ContainerItem& item, std::int32_t quantity)
{
    std::int32_t remaining = quantity;
    for (std::int32_t slot = find(m_trial, item, 0); remaining > 0 && isWithin(slot);
         slot = find(m_trial, item, slot + 1)) {
        const std::int32_t held = m_trial.slots[std::size_t(slot)].quantity;
        const std::int32_t take = std::min(held, remaining);
        setSlot(slot, item, held - take, true);
        remaining -= take;
    }
    return remaining;
}

bool Container::move(std::int32_t senderSlot, std::int32_t receiverSlot, const ContainerItem& expectedSenderItem,
                     const ContainerItem& expectedReceiverItem, std::int32_t quantity, bool moveAllOrNothing,
                     Container& receiver)
{
    if (!(getItem(senderSlot).item == expectedSenderItem) ||
        !(receiver.getItem(receiverSlot).item == expectedReceiverItem))
        return false;
    if (!isWithin(senderSlot))
        ::assertFailed("isWithin( senderSlot )", "Container", __LINE__);
    if (!receiver.isWithin(receiverSlot))
        ::assertFailed("receiver->isWithin( receiverSlot )", "Container", __LINE__);
    // An out-of-range slot reads as the empty item and so passes the comparison above when the
    // caller expects an empty one; the bounds need this test of their own.
    if (!isWithin(senderSlot) || !receiver.isWithin(receiverSlot))
        return false;

    const ContainerSlot sender = getItem(senderSlot);
    const ContainerSlot target = receiver.getItem(receiverSlot);
    if (quantity == -1)
        quantity = sender.quantity;
    // This also refuses -1 on an empty stack, which has become 0 by now.
    if (quantity < 1 || quantity > sender.quantity)
        return false;
    if (receiver.getId() == m_id && senderSlot == receiverSlot)
        return false;
    if (sender.item == ContainerItem{})
        return false;

    if (!(sender.item == target.item)) {
        // A whole stack trades places with whatever the target holds; an empty target simply
        // leaves the sender slot empty.
        if (quantity == sender.quantity) {
            setSlot(senderSlot, target.item, target.quantity, false);
            receiver.setSlot(receiverSlot, sender.item, quantity, false);
            return true;
        }
        if (!(target.item == ContainerItem{}))
            return false;
        setSlot(senderSlot, sender.item, sender.quantity - quantity, true);
        receiver.setSlot(receiverSlot, sender.item, quantity, false);
        return true;
    }

    // With 95 of 100 in the target and 10 to move, room is 5: all-or-nothing refuses, otherwise 5
    // move and the call still returns true.
    const std::int32_t room = receiver.maxStack(target.item) - target.quantity;
    std::int32_t moved = quantity;
    if (room < quantity) {
        if (moveAllOrNothing)
            return false;
        setSlot(senderSlot, sender.item, sender.quantity - room, false);
        moved = room;
    } else if (quantity == sender.quantity) {
        // The empty item is passed explicitly because the quantity 0 alone would leave the old
        // item in the slot.
        setSlot(senderSlot, ContainerItem{}, 0, false);
    } else {
        setSlot(senderSlot, sender.item, sender.quantity - quantity, false);
    }
    receiver.setSlot(receiverSlot, target.item, target.quantity + moved, false);
    return true;
}
