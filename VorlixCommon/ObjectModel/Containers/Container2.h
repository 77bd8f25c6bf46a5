#pragma once
// A replicated item container: a fixed number of slots, each holding up to a limited quantity of
// one item. Three parallel slot lists: the committed one (what is replicated and saved), the
// pending one (the working copy a server transaction writes), and the sent one (what the clients
// were last told, for the per-tick change list).
#include <cstdint>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

// One slot, and the item argument of the item operations. Two items are the same when uuid and
// instance id are equal; the quantity is not part of the identity.
struct ItemData {
    Uuid uuid;
    std::int32_t instanceId = -1;
    std::uint16_t quantity = 0;

    bool isSameItem(const ItemData& other) const { return uuid == other.uuid && instanceId == other.instanceId; }
    friend bool operator==(const ItemData&, const ItemData&) = default;
};

struct ItemSlotList {
    std::uint16_t maxQuantity = 0;
    std::vector<ItemData> slots;
};

struct ContainerSlotChange {
    ItemData item;
    std::uint16_t index = 0;
};

class Container2 : public NetObj {
public:
    explicit Container2(std::int32_t id) : NetObj(id) {}

    NetObjType getNetObjType() const override { return NetObjType::Container; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::None; }

    // Full contents; the same bytes for the network and the save. Reading checks the count
    // against the record before it allocates and leaves the container as it was when the
    // record ends early.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // The change list; nothing for the save, a count of 0 right after a create record.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;

    // max(1, size) empty slots in all three lists.
    void setSize(std::uint16_t size, std::uint16_t maxQuantity);
    // All three lists at once, outside any transaction (default hotbars, the creative inventory).
    bool setItem(std::int32_t index, const ItemData& item, std::uint32_t quantity);
    // The pending list only; sets the pending flag.
    bool stageItem(std::int32_t index, const ItemData& item, std::uint32_t quantity);

    // On the server while a transaction has staged writes, these read the pending list.
    std::uint32_t getSize() const;
    const ItemData& getItem(std::int32_t index) const;
    std::uint16_t getQuantity(std::int32_t index) const;
    std::int32_t countItem(const ItemData& item) const;
    bool isEmpty() const;
    std::uint16_t getMaxQuantity() const { return m_committed.maxQuantity; }
    // The largest quantity one slot may hold of the item: the list maximum, and the item's stack
    // size when a shape database with items is loaded.
    std::uint32_t getSlotLimit(const Uuid& uuid) const;

    // Transaction end: pending into committed (then markChanged), or committed into pending.
    // Both leave the container without staged writes.
    void commit();
    void rollback();
    bool isPending() const { return m_bPending; }

    // Server, once per tick: the slots that differ from what the clients were last sent.
    void updateChangeList();
    const std::vector<ContainerSlotChange>& getChangeList() const { return m_changeList; }

    static const ItemData& emptySlot();

private:
    // The slot rule: in range, and within the list maximum and the item's stack size unless the
    // shape database has no items; quantity 0 stores the empty slot.
    static bool writeSlot(ItemSlotList& list, std::int32_t index, const Uuid& uuid, std::int32_t instanceId,
                          std::uint32_t quantity);
    const ItemSlotList& readList() const;

    ItemSlotList m_committed;
    ItemSlotList m_pending;
    ItemSlotList m_sent;
    bool m_bPending = false;
    std::int32_t m_lastChangeRevision = 0;
    std::vector<ContainerSlotChange> m_changeList;
};
