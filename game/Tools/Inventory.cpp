/*
 * Polls the local player's containers for changes and turns slot moves into queued transaction
 * records. update finds the containers through the player record and writes the working state;
 * publish then copies that state to the published one and lowers the working change flags. Slot
 * selection and lock checks use the working state, while hotbar lookups and hotbar requests take
 * their row from the published one. A row change therefore reaches item lookups only after the
 * next publish.
 */
#include "game/Tools/Inventory.h"

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/GameInstance.h"

namespace {

// Only reports a failed check. Callers follow it with their own refusal or fallback value, so they
// do not depend on assertFailed stopping the program.
void inventoryAssert(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "Inventory", line);
}

bool isWithinHotbar(std::int64_t slot) { return slot >= 0 && slot < Inventory::kHotbarSlots; }
bool isWithinHotbarIndex(std::int64_t row) { return row >= 0 && row < Inventory::kHotbarRows; }

// The item that stands for "nothing": compared against to detect an empty carry slot and sent as
// the blank operand of a transaction. It is static because callers receive a reference to it.
const ItemData& emptyInventoryItem()
{
    static const ItemData empty;
    return empty;
}

// Null for a negative id, or while there is no container manager. update keeps the null and asks
// again on its next call.
std::shared_ptr<Container2> findContainer(std::int32_t id)
{
    return g_vorlixContainerManager != nullptr && id >= 0 ? g_vorlixContainerManager->getContainer(id) : nullptr;
}

struct ToolSounds {
    const Uuid* tool;
    const char* equip;
    const char* unequip;
};

// Searches the table by uuid. Null means the item has no equip sounds, which playToolEquipSounds
// uses to fall back from the new item to the old one.
const ToolSounds* toolSoundsOf(const Uuid& uuid)
{
    static const ToolSounds sounds[] = {
        {&connectToolUuid, "ConnectTool - Equip", "ConnectTool - Unequip"},
        {&sledgehammerUuid, "Sledgehammer - Equip", "Sledgehammer - Unequip"},
        {&paintToolUuid, "PaintTool - Equip", "PaintTool - Unequip"},
        {&handbookUuid, "Handbook - Equip", "Handbook - Unequip"},
        {&weldToolUuid, "WeldTool - Equip", "WeldTool - Unequip"},
    };
    for (const ToolSounds& entry : sounds)
        if (*entry.tool == uuid) return &entry;
    return nullptr;
}

// One operand of a container transaction (message 163).
TransactionOperand operandOf(const ItemData& item, std::uint16_t quantity, std::int32_t slot, std::int32_t container)
{
    TransactionOperand operand;
    operand.item = item.uuid;
    operand.quantity = item.instanceId;  // the record's int32 after the uuid is the instance id
    operand.firstIndex = quantity;
    // The requests check slot ranges before they get here, because the cast would wrap a negative
    // slot: -1 would become 65535.
    operand.slotIndex = static_cast<std::uint16_t>(slot);
    operand.containerId = static_cast<std::uint32_t>(container);
    return operand;
}

// Without an event queue the record is dropped, so a request that returns true has passed its
// local checks but is not thereby confirmed by the server.
void queueTransaction(const TransactionRecord& record)
{
    if (g_vorlixClient2ServerEvents != nullptr) g_vorlixClient2ServerEvents->m_transactions.push_back({record});
}

}  // namespace

Inventory::Inventory() : Inventory(Services{}) {}

Inventory::Inventory(Services services) : m_services(std::move(services))
{
    // Raised so that a reader of the published state sees both containers as changed even before
    // the first publish.
    m_published.inventoryChanged = true;
    m_published.hotbarChanged = true;
}

// An injected service has the last word: if it returns null, that null is passed on without trying
// the session's player.
const PlayerBase* Inventory::player() const
{
    if (m_services.player) return m_services.player();
    return g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
}

std::int32_t Inventory::gameMode() const
{
    return m_services.gameMode ? m_services.gameMode() : static_cast<std::int32_t>(g_eGameMode);
}

void Inventory::update()
{
    const PlayerBase* owner = player();
    if (owner == nullptr) return;
    // A container is looked up until it is found and then kept. The call that finds it does not
    // compare revisions; the next update does, and the initial -1 then differs from any other
    // revision and raises the change flag.
    if (!m_inventory) {
        m_inventory = findContainer(owner->getInventoryContainerId());
    } else if (m_inventory->getRevision() != m_iInventoryRevision) {
        m_state.inventoryChanged = true;
        m_iInventoryRevision = m_inventory->getRevision();
    }
    if (!m_hotbar) {
        m_hotbar = findContainer(owner->getHotbarContainerId());
    } else if (m_hotbar->getRevision() != m_iHotbarRevision) {
        m_state.hotbarChanged = true;
        m_iHotbarRevision = m_hotbar->getRevision();
    }
    // Until the carry container is found, the lock and the selection stay as they are.
    if (!m_locking) {
        m_locking = findContainer(owner->getCarryContainerId());
        return;
    }
    const ItemData& carried = m_locking->getSize() > 0 ? m_locking->getItem(0) : emptyInventoryItem();
    m_state.locked = !carried.isSameItem(emptyInventoryItem());
    // Locking drops the selection and unlocking selects slot 0; the earlier slot is not
    // remembered. With slot 4 selected, picking something up gives -1 and putting it down gives 0,
    // not 4.
    if (m_state.locked && m_state.selectedSlot != -1) {
        m_state.selectedSlot = -1;
        m_state.hotbarChanged = true;
    } else if (!m_state.locked && m_state.selectedSlot == -1) {
        m_state.selectedSlot = 0;
        m_state.hotbarChanged = true;
    }
}

void Inventory::publish()
{
    // The copy has to come before the flags are cleared, or the published state would never report
    // a change.
    m_published = m_state;
    m_state.inventoryChanged = false;
    m_state.hotbarChanged = false;
}

void Inventory::setRequiredCount(std::int32_t count)
{
    if (count != m_iRequiredCount) m_state.hotbarChanged = true;
    m_iRequiredCount = count;
}

std::int32_t Inventory::hotbarContainerIndex(std::int32_t slot, std::int32_t row) const
{
    // With published row 2, slot 3 and row -1 give 3 + 2 * 10 = 23; the highest index is 9 + 2 *
    // 10 = 29. The fallback 0 is also the real index of the first slot, so the hotbar requests
    // check their ranges before calling.
    const std::int32_t effectiveRow = row == -1 ? m_published.hotbarRow : row;
    if (!isWithinHotbarIndex(effectiveRow) || !isWithinHotbar(slot)) {
        inventoryAssert(false, "isWithinHotbarIndex( hotbarIndex ) && isWithinHotbar( slot )", __LINE__);
        return 0;
    }
    return slot + effectiveRow * kHotbarSlots;
}

const ItemData& Inventory::getHotbarItem(std::int32_t slot) const
{
    // Slot -1 is the normal selection while locked, so it yields the empty item without an assert.
    if ((m_state.locked && slot == -1) || !m_hotbar) return emptyInventoryItem();
    if (!isWithinHotbar(slot)) {
        inventoryAssert(false, "isWithinHotbar( slot )", __LINE__);
        return emptyInventoryItem();
    }
    return m_hotbar->getItem(hotbarContainerIndex(slot, -1));
}

std::int32_t Inventory::getHotbarQuantity(std::int32_t slot) const
{
    if (m_state.locked && slot == -1) return 0;
    // Outside this mode items are not counted, and the answer is 1 before the slot is even
    // checked. In this mode the quantity is the total the inventory container holds of the item,
    // not a number kept in the hotbar.
    if (gameMode() != kInventoryGameMode) return 1;
    if (!isWithinHotbar(slot)) {
        inventoryAssert(false, "isWithinHotbar( slot )", __LINE__);
        return 0;
    }
    if (!m_hotbar || !m_inventory) return 0;
    return m_inventory->countItem(getHotbarItem(slot));
}

bool Inventory::selectHotbarSlot(std::uint32_t slot)
{
    // A negative slot passed by a caller becomes a huge unsigned value and is refused here.
    // Selecting the current slot again also returns false, without sound or change flag.
    if (slot >= std::uint32_t(kHotbarSlots) || m_state.locked || std::int32_t(slot) == m_state.selectedSlot) return false;
    const ItemData oldItem = m_state.selectedSlot >= 0 ? getHotbarItem(m_state.selectedSlot) : emptyInventoryItem();
    playToolEquipSounds(oldItem, getHotbarItem(std::int32_t(slot)));
    m_state.selectedSlot = std::int32_t(slot);
    m_state.hotbarChanged = true;
    return true;
}

bool Inventory::setHotbarIndex(std::uint32_t row)
{
    if (row >= std::uint32_t(kHotbarRows)) {
        inventoryAssert(false, "isWithinHotbarIndex( index )", __LINE__);
        return false;
    }
    const std::int32_t slot = m_published.selectedSlot;
    if (m_hotbar) {
        // The selection keeps its column when the row changes: with slot 4, going from row 0 to
        // row 1 compares container indexes 4 and 14, and a sound depends on those two items.
        const ItemData oldItem = m_hotbar->getItem(hotbarContainerIndex(slot, m_published.hotbarRow));
        playToolEquipSounds(oldItem, m_hotbar->getItem(hotbarContainerIndex(slot, std::int32_t(row))));
    }
    if (std::int32_t(row) == m_state.hotbarRow) return false;
    m_state.hotbarRow = std::int32_t(row);
    m_state.hotbarChanged = true;
    return true;
}

bool Inventory::requestSetHotbarItem(std::int32_t slot, const ItemData& item)
{
    if (!m_hotbar) return false;
    if (!isWithinHotbarIndex(m_published.hotbarRow)) {
        inventoryAssert(false, "isWithinHotbarIndex( hotbarIndex )", __LINE__);
        return false;
    }
    if (!isWithinHotbar(slot)) {
        inventoryAssert(false, "isWithinHotbar( hotbarSlot )", __LINE__);
        return false;
    }
    TransactionRecord record;
    // Type 0 writes an item into one slot: operand a names the item, a count of 1 and the target
    // index, and operand b stays blank.
    record.type = 0;
    record.a = operandOf(item, 1, hotbarContainerIndex(slot, m_published.hotbarRow), m_hotbar->getId());
    record.b = operandOf(emptyInventoryItem(), 0, 0, 0);
    queueTransaction(record);
    return true;
}

bool Inventory::requestMoveHotbarItem(std::int32_t senderSlot, std::int32_t receiverSlot)
{
    if (!m_hotbar) return false;
    const bool rowOk = isWithinHotbarIndex(m_published.hotbarRow);
    inventoryAssert(rowOk, "isWithinHotbarIndex( hotbarIndex )", __LINE__);
    inventoryAssert(isWithinHotbar(senderSlot), "isWithinHotbar( senderSlot )", __LINE__);
    inventoryAssert(isWithinHotbar(receiverSlot), "isWithinHotbar( receiverSlot )", __LINE__);
    if (!rowOk || !isWithinHotbar(senderSlot) || !isWithinHotbar(receiverSlot)) return false;
    TransactionRecord record;
    // Type 1 names two slots and no items; both operands carry the empty item, and only index and
    // container id matter on this side.
    record.type = 1;
    record.a = operandOf(emptyInventoryItem(), 0, hotbarContainerIndex(senderSlot, m_published.hotbarRow), m_hotbar->getId());
    record.b = operandOf(emptyInventoryItem(), 0, hotbarContainerIndex(receiverSlot, m_published.hotbarRow), m_hotbar->getId());
    queueTransaction(record);
    return true;
}

bool Inventory::requestMoveInventoryItem(std::int32_t senderSlot, std::int32_t receiverSlot)
{
    if (!m_inventory) return false;
    // The sign is tested before the cast, since a negative slot would otherwise turn into a large
    // unsigned number.
    const auto within = [this](std::int32_t slot) { return slot >= 0 && std::uint32_t(slot) < m_inventory->getSize(); };
    // A move the inventory cannot hold is refused here: it would only be refused again by the
    // server.
    if (!within(senderSlot) || !within(receiverSlot)) {
        inventoryAssert(within(senderSlot), "isWithinInventory( senderSlot )", __LINE__);
        inventoryAssert(within(receiverSlot), "isWithinInventory( receiverSlot )", __LINE__);
        LOG_ERROR("Inventory move from slot ", senderSlot, " to slot ", receiverSlot, " refused: the inventory has ",
                  m_inventory->getSize(), " slots");
        return false;
    }
    TransactionRecord record;
    record.type = 1;
    record.a = operandOf(emptyInventoryItem(), 0, senderSlot, m_inventory->getId());
    record.b = operandOf(emptyInventoryItem(), 0, receiverSlot, m_inventory->getId());
    queueTransaction(record);
    return true;
}

void Inventory::playToolEquipSounds(const ItemData& oldItem, const ItemData& newItem) const
{
    if (oldItem.isSameItem(newItem)) return;
    const char* name = nullptr;
    // One sound at most, with the new item first: paint tool to sledgehammer plays only the
    // sledgehammer's equip sound, while paint tool to an item outside the table plays the paint
    // tool's unequip sound.
    if (const ToolSounds* sounds = toolSoundsOf(newItem.uuid)) name = sounds->equip;
    else if (const ToolSounds* old = toolSoundsOf(oldItem.uuid)) name = old->unequip;
    if (name == nullptr) return;
    if (m_services.playSound) {
        m_services.playSound(name);
    } else if (const std::shared_ptr<AudioEventInterface> event = controllerCreateAudioEventHook(name)) {
        event->start();
        event->release(true);
    }
}
