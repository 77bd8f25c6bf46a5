/*
 * Keeps containers by id and applies item changes to them as transactions that take effect
 * completely or not at all. Work runs between beginTransaction and endTransaction: an operation
 * registers its containers through touch, stages slot writes in them and calls fail when a rule is
 * broken, and endTransaction then commits or rolls back everything touched. Queued operations take
 * the same path through process, which adds access and balance checks for clients. onGameTick
 * later turns committed changes into change lists and hands the containers to the network object
 * manager.
 */
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

ContainerManager2* g_vorlixContainerManager = nullptr;

// The do-while wrapper makes the macro a single statement, so it also works as the body of an if
// without braces. The text is passed separately because it can differ from the tested expression,
// as in createContainer.
#define CONTAINER_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

namespace {

// Flag bits of the shape entries that put a shape into the creative inventory.
constexpr std::uint32_t kCreativeItemFlags = 0x1E7;

}  // namespace

TransactionParameter TransactionParameter::fromRecord(const TransactionRecord& record)
{
    // The record's operand names follow its bit layout: the int32 after the uuid is the
    // instance id, the first uint16 the quantity, the second the slot.
    TransactionParameter p;
    p.kind = record.type;
    // The quantity inside the item stays 0 because the amount travels in quantityA. A record side
    // with quantity 7, firstIndex 3 and slotIndex 5 becomes instance id 7, amount 3 and slot 5.
    p.itemA = {record.a.item, record.a.quantity, 0};
    p.quantityA = record.a.firstIndex;
    p.slotA = record.a.slotIndex;
    p.containerA = static_cast<std::int32_t>(record.a.containerId);
    p.itemB = {record.b.item, record.b.quantity, 0};
    p.quantityB = record.b.firstIndex;
    p.slotB = record.b.slotIndex;
    p.containerB = static_cast<std::int32_t>(record.b.containerId);
    p.mustSucceed = record.flag;
    return p;
}

ContainerManager2::ContainerManager2()
{
    CONTAINER_ASSERT_TEXT(g_vorlixContainerManager == nullptr, "g_vorlixContainerManager == nullptr");
    g_vorlixContainerManager = this;
}

ContainerManager2::~ContainerManager2()
{
    // The pointer is cleared only while it still names this object, so destroying an older manager
    // does not unregister a newer one.
    if (g_vorlixContainerManager == this) g_vorlixContainerManager = nullptr;
}

// ---- Registry --------------------------------------------------------------------------------------

std::shared_ptr<Container2> ContainerManager2::createContainer(std::uint16_t size, std::uint16_t maxQuantity)
{
    if (!SharedCore::isServer()) {
        CONTAINER_ASSERT_TEXT(false, "0 && \"Create Container on client :o\"");
        return nullptr;
    }
    const std::int32_t id =
        g_vorlixUniqueIdProvider ? g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Container) : 0;
    auto container = std::make_shared<Container2>(id);
    container->setSelf(container);
    container->setSize(size, maxQuantity);
    addContainer(container);
    container->markChanged();
    return container;
}

bool ContainerManager2::addContainer(const std::shared_ptr<Container2>& container)
{
    if (!container) return false;
    // An id that is already registered keeps its present container, and the new one is turned
    // away.
    const bool fresh = m_worldContainerMap.find(container->getId()) == m_worldContainerMap.end();
    CONTAINER_ASSERT_TEXT(fresh, "it == m_worldContainerMap.end()");
    if (!fresh) return false;
    m_worldContainerMap.emplace(container->getId(), container);
    return true;
}

bool ContainerManager2::removeContainer(const std::shared_ptr<Container2>& container)
{
    const bool erased = container && m_worldContainerMap.erase(container->getId()) > 0;
    CONTAINER_ASSERT_TEXT(erased, "count");
    return erased;
}

std::shared_ptr<Container2> ContainerManager2::getContainer(std::int32_t id) const
{
    // The creative container is held outside the map, so its id needs this separate answer; the
    // result is null until initCreativeInventory has run.
    if (id == CreativeInventoryId) return m_creativeContainer;
    auto it = m_worldContainerMap.find(id);
    return it == m_worldContainerMap.end() ? nullptr : it->second;
}

void ContainerManager2::initCreativeInventory()
{
    if (m_creativeContainer) return;
    m_creativeContainer = std::make_shared<Container2>(CreativeInventoryId);
    m_creativeContainer->setSelf(m_creativeContainer);
    static const std::vector<Uuid> kNoItems;
    const std::vector<Uuid>& items = g_vorlixShapeManager ? g_vorlixShapeManager->getShapeUuids() : kNoItems;
    // Slot i belongs to shape uuid i, so the size follows the uuid list, cut off at 65535 because
    // slot counts are 16 bits wide. With no shapes at all, setSize still makes one empty slot.
    m_creativeContainer->setSize(static_cast<std::uint16_t>(std::min<std::size_t>(items.size(), 0xFFFF)), 0xFFFF);
    for (std::size_t i = 0; i < items.size() && i < 0xFFFF; ++i) {
        const ShapeEntry* entry = g_vorlixShapeManager->findShapeEntry(items[i]);
        // A shape left out keeps its slot empty instead of closing the gap, so later slots still
        // line up with the uuid list.
        if (!entry || (entry->m_flags & kCreativeItemFlags) == 0) continue;
        const bool bSetResult = m_creativeContainer->setItem(static_cast<std::int32_t>(i), {items[i], -1, 0}, 1);
        CONTAINER_ASSERT_TEXT(bSetResult, "bSetResult");
    }
}

void ContainerManager2::onGameTick(std::uint32_t uTickCount)
{
    CONTAINER_ASSERT_TEXT(uTickCount > 0, "uTickCount > 0");
    const bool server = SharedCore::isServer();
    std::vector<std::shared_ptr<Container2>> dead;
    for (const auto& [id, container] : m_worldContainerMap) {
        if (server) {
            // The change list must be rebuilt before the container is handed on, so that an update
            // record written from there carries this tick's changes.
            container->updateChangeList();
            g_vorlixNetObjManager->onNetObjChanged(container);
        }
        // Removal waits until the loop is over, because erasing the current entry here would
        // invalidate the map iterator the loop stands on.
        if (container->wantsDestruction()) dead.push_back(container);
    }
    for (const auto& container : dead) removeContainer(container);
}

// ---- Transactions ----------------------------------------------------------------------------------

bool ContainerManager2::beginTransaction()
{
    if (m_bTransactionOpen) {
        // A transaction left open must not leak its staged writes into the next one.
        finishTouched(false);
        m_bTransactionOpen = false;
        m_bTransactionFailed = false;
        // This call only closes the old transaction and opens none. The caller has to begin again,
        // and that next call succeeds.
        return false;
    }
    m_bTransactionOpen = true;
    m_bTransactionFailed = false;
    return true;
}

bool ContainerManager2::endTransaction()
{
    if (!m_bTransactionOpen) return false;
    const bool ok = !m_bTransactionFailed;
    finishTouched(ok);
    m_bTransactionOpen = false;
    m_bTransactionFailed = false;
    return ok;
}

void ContainerManager2::finishTouched(bool commit)
{
    // A container used by several operations was inserted once, so it is finished once, with the
    // end state of all its staged writes.
    for (const auto& container : m_touched) {
        if (commit)
            container->commit();
        else
            container->rollback();
    }
    m_touched.clear();
}

Container2* ContainerManager2::touch(const std::shared_ptr<Container2>& container)
{
    // The creative inventory can't be changed through a transaction, and a null container counts
    // as a failure too. Registration happens before the caller stages anything, so finishTouched
    // reaches every container that may hold staged writes.
    if (!container || container->getId() == CreativeInventoryId || container == m_creativeContainer) {
        fail();
        return nullptr;
    }
    m_touched.insert(container);
    return container.get();
}

bool ContainerManager2::swapSlots(const std::shared_ptr<Container2>& containerA,
                                  const std::shared_ptr<Container2>& containerB, std::int32_t slotA, std::int32_t slotB)
{
    if (!m_bTransactionOpen) return false;
    Container2* a = touch(containerA);
    Container2* b = touch(containerB);
    if (!a || !b) return false;
    // Both items are copied before the first write, since staging slot A would otherwise change
    // what is then written to slot B. This also makes a swap within one container work. Either
    // write can be refused, for example when a stack of 50 meets a slot limit of 20, and then the
    // whole transaction fails.
    const ItemData itemA = a->getItem(slotA);
    const ItemData itemB = b->getItem(slotB);
    const bool wroteA = a->stageItem(slotA, itemB, itemB.quantity);
    const bool wroteB = b->stageItem(slotB, itemA, itemA.quantity);
    if (!wroteA || !wroteB) {
        fail();
        return false;
    }
    return true;
}

std::int32_t ContainerManager2::addItemToSlot(const std::shared_ptr<Container2>& container, std::int32_t slot,
                                              const ItemData& item, std::uint16_t quantity, bool mustSucceed)
{
    if (!m_bTransactionOpen) return 0;
    Container2* c = touch(container);
    if (!c) return 0;
    // A slot out of range reads as empty and so passes this test; the stageItem calls below refuse
    // it. A slot holding zero accepts any item.
    const ItemData& held = c->getItem(slot);
    if (held.quantity != 0 && !held.isSameItem(item)) {
        fail();
        return 0;
    }
    // 32-bit sums: an add can never wrap round to a smaller stack.
    const std::uint32_t current = held.quantity;
    if (c->stageItem(slot, item, current + quantity)) return quantity;
    // Once the transaction has failed, its outcome is told by endTransaction and not by the count
    // returned here.
    if (mustSucceed) {
        fail();
        return quantity;
    }
    // Partial add: with 15 held, 10 offered and a limit of 20, the sum of 25 was refused above, so
    // the slot is filled to 20 and 5 is returned.
    const std::uint32_t limit = c->getSlotLimit(item.uuid);
    if (!c->stageItem(slot, item, limit)) fail();
    return limit > current ? static_cast<std::int32_t>(limit - current) : 0;
}

std::int32_t ContainerManager2::removeItemFromSlot(const std::shared_ptr<Container2>& container, std::int32_t slot,
                                                   const ItemData& item, std::uint16_t quantity, bool mustSucceed)
{
    if (!m_bTransactionOpen) return 0;
    Container2* c = touch(container);
    if (!c) return 0;
    const ItemData held = c->getItem(slot);
    if (held.quantity != 0 && !held.isSameItem(item)) {
        fail();
        return 0;
    }
    // Never more than the slot holds: a remove cannot wrap round into an add.
    if (quantity <= held.quantity) {
        // With 12 held and 5 asked for, 7 stay in the slot and 5 is returned. Removing the exact
        // quantity stages 0.
        if (c->stageItem(slot, item, std::uint32_t(held.quantity) - quantity)) return quantity;
        fail();
        return 0;
    }
    if (mustSucceed) {
        fail();
        return quantity;
    }
    // Partial remove: with 3 held and 5 asked for, the slot is emptied and 3 is returned.
    if (!c->stageItem(slot, Container2::emptySlot(), 0)) fail();
    return held.quantity;
}

std::int32_t ContainerManager2::addItem(const std::shared_ptr<Container2>& container, const ItemData& item,
                                        std::int32_t quantity, bool mustSucceed)
{
    if (!m_bTransactionOpen) return 0;
    Container2* c = touch(container);
    if (!c) return 0;
    const std::int64_t wanted = std::max(0, quantity);
    std::int64_t remaining = wanted;
    const std::int64_t limit = c->getSlotLimit(item.uuid);
    bool writeFailed = false;
    const auto size = static_cast<std::int32_t>(c->getSize());
    // Existing stacks are topped up first, and empty slots are used only for what is left. With a
    // limit of 20, a stack of 15, one empty slot and 30 to add, the stack takes 5, the empty slot
    // takes 20, and 5 remain, so 25 is returned.
    for (std::int32_t i = 0; i < size; ++i) {
        const ItemData& held = c->getItem(i);
        if (held.quantity == 0 || !held.isSameItem(item)) continue;
        std::int64_t next = held.quantity + remaining;
        if (next > limit) {
            // A stack already above the limit takes nothing: the first max stops remaining from
            // growing, and the second keeps the stack's quantity from being lowered.
            remaining -= std::max<std::int64_t>(0, limit - held.quantity);
            next = std::max<std::int64_t>(limit, held.quantity);
        } else {
            remaining = 0;
        }
        writeFailed |= !c->stageItem(i, item, static_cast<std::uint32_t>(next));
    }
    for (std::int32_t i = 0; i < size && remaining > 0; ++i) {
        if (c->getItem(i).quantity != 0) continue;
        const std::int64_t put = std::min(remaining, limit);
        remaining -= put;
        writeFailed |= !c->stageItem(i, item, static_cast<std::uint32_t>(put));
    }
    // A shortfall fails the transaction only on request; otherwise the caller learns of it from
    // the returned amount.
    if (mustSucceed && (remaining > 0 || writeFailed)) fail();
    return static_cast<std::int32_t>(wanted - remaining);
}

std::int32_t ContainerManager2::removeItem(const std::shared_ptr<Container2>& container, const ItemData& item,
                                           std::int32_t quantity, bool mustSucceed)
{
    if (!m_bTransactionOpen) return 0;
    Container2* c = touch(container);
    if (!c) return 0;
    const std::int64_t wanted = std::max(0, quantity);
    std::int64_t remaining = wanted;
    bool writeFailed = false;
    const auto size = static_cast<std::int32_t>(c->getSize());
    for (std::int32_t i = 0; i < size && remaining > 0; ++i) {
        // This must be a copy: the slot is emptied below before its old quantity is subtracted
        // from remaining.
        const ItemData held = c->getItem(i);
        if (held.quantity == 0 || !held.isSameItem(item)) continue;
        // Removing 10 from stacks of 5 and 8 empties the first and leaves 3 in the second. A stack
        // equal to the remainder goes to the other branch, which stores the empty slot.
        if (held.quantity > remaining) {
            writeFailed |= !c->stageItem(i, item, static_cast<std::uint32_t>(held.quantity - remaining));
            remaining = 0;
        } else {
            writeFailed |= !c->stageItem(i, Container2::emptySlot(), 0);
            remaining -= held.quantity;
        }
    }
    if (mustSucceed && (remaining > 0 || writeFailed)) fail();
    return static_cast<std::int32_t>(wanted - remaining);
}

// ---- Received transactions -------------------------------------------------------------------------

bool ContainerManager2::processTransaction(Queue<TransactionParameter, int>& parameters)
{
    // With no access object, process skips the permission test and the balance check, so Set and
    // one-sided adds or removes can succeed.
    return process(parameters, nullptr);
}

bool ContainerManager2::processClientTransaction(Queue<TransactionParameter, int>& parameters,
                                                 const ContainerAccess& access)
{
    return process(parameters, &access);
}

bool ContainerManager2::process(Queue<TransactionParameter, int>& parameters, const ContainerAccess* access)
{
    // If a transaction was still open, it has just been rolled back and this queue is left unread.
    if (!beginTransaction()) return false;
    // A client without grantsItems may move items around but must end with as many of each as it
    // began with.
    const bool conserving = access && !access->grantsItems;
    // Net change per item (added minus removed) of a client's transaction.
    std::map<std::pair<Uuid, std::int32_t>, std::int64_t> balance;
    const auto lookup = [&](std::int32_t id) -> std::shared_ptr<Container2> {
        // With an access object, a missing mayUse function counts as a refusal, just like one that
        // returns false. The test runs before the lookup, so a refused id is not searched for.
        if (id == CreativeInventoryId || (access && (!access->mayUse || !access->mayUse(id)))) {
            fail();
            return nullptr;
        }
        std::shared_ptr<Container2> container = getContainer(id);
        if (!container) fail();
        return container;
    };

    // The queue is drained even after a failure. Later operations may still stage writes, but
    // endTransaction rolls them back with the rest.
    while (!parameters.empty()) {
        const TransactionParameter p = parameters.pop();
        const ItemData item{p.itemA.uuid, p.itemA.instanceId, 0};
        const auto key = std::make_pair(item.uuid, item.instanceId);
        switch (static_cast<TransactionKind>(p.kind)) {
        case TransactionKind::Set: {
            std::shared_ptr<Container2> container = lookup(p.containerA);
            // Set overwrites a slot without reporting what it added or destroyed, so it can't
            // enter the balance and fails a conserving transaction outright.
            if (conserving) fail();
            if (container && !m_bTransactionFailed && touch(container)) container->stageItem(p.slotA, item, p.quantityA);
            break;
        }
        case TransactionKind::Swap: {
            std::shared_ptr<Container2> a = lookup(p.containerA);
            std::shared_ptr<Container2> b = lookup(p.containerB);
            // A swap exchanges whole slots and creates nothing, so the balance is left alone.
            if (a && b) swapSlots(a, b, p.slotA, p.slotB);
            break;
        }
        case TransactionKind::Add:
            // The balance counts the amount the operation reports as moved, which can be less than
            // the amount requested.
            if (auto container = lookup(p.containerA)) balance[key] += addItem(container, item, p.quantityA, p.mustSucceed);
            break;
        case TransactionKind::Remove:
            if (auto container = lookup(p.containerA))
                balance[key] -= removeItem(container, item, p.quantityA, p.mustSucceed);
            break;
        case TransactionKind::AddToSlot:
            if (auto container = lookup(p.containerA))
                balance[key] += addItemToSlot(container, p.slotA, item, p.quantityA, p.mustSucceed);
            break;
        case TransactionKind::RemoveFromSlot:
            if (auto container = lookup(p.containerA))
                balance[key] -= removeItemFromSlot(container, p.slotA, item, p.quantityA, p.mustSucceed);
            break;
        default:
            break;
        }
    }
    if (conserving) {
        // Net amounts are tested only after the last operation, so items may be added before they
        // are removed. Removing 10 where 6 exist and then adding 10 leaves a net of 4 and fails;
        // adding 6 gives 0 and passes. This has to happen before endTransaction, which decides
        // between commit and rollback.
        for (const auto& [identity, net] : balance) {
            if (net != 0) fail();
        }
    }
    return endTransaction();
}
