#pragma once
// The older item container: a fixed number of slots, each a stack of one item. Scripts ask it
// whether a change would succeed: every test first copies the slots into a trial list and
// changes only that, so nothing a test does is ever seen by the container's owner.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

struct ContainerItem {
    Uuid uuid;
    std::int32_t instance = -1;

    bool operator==(const ContainerItem& other) const = default;
};

struct ContainerSlot {
    ContainerItem item;
    std::int32_t quantity = 0;

    bool operator==(const ContainerSlot& other) const = default;
};

struct ContainerSlotList {
    std::uint8_t flags = 0;
    std::vector<ContainerSlot> slots;
};

class Container {
public:
    // The largest stack of an item: 1 for a tool, 100 for a block, 1 for anything else.
    using MaxStackSize = std::function<std::int32_t(const Uuid&)>;
    static constexpr std::int32_t kNotFound = -1;

    // The slots start as given in both the primary and the secondary list.
    Container(std::int32_t id, std::vector<ContainerSlot> slots, MaxStackSize maxStackSize);

    std::int32_t getId() const { return m_id; }
    std::int32_t size() const { return std::int32_t(m_primary.slots.size()); }
    bool isWithin(std::int32_t slot) const { return slot >= 0 && slot < size(); }
    const ContainerSlot& getItem(std::int32_t slot) const;
    std::int32_t getQuantity(std::int32_t slot) const;
    std::int32_t getTotalQuantity(const ContainerItem& item) const;

    // Copies the primary list into the trial list; every test starts with it.
    void prepareTrial();
    const ContainerSlotList& trial() const { return m_trial; }

    bool setSlot(std::int32_t slot, const ContainerItem& item, std::int32_t quantity, bool clearWhenZero);
    std::int32_t find(const ContainerSlotList& list, const ContainerItem& item, std::int32_t from) const;
    // How many units could not be placed (collect) or were missing (spend).
    std::int32_t collect(const ContainerItem& item, std::int32_t quantity);
    std::int32_t spend(const ContainerItem& item, std::int32_t quantity);
    // quantity -1 moves the whole sender stack; receiver may be this container.
    bool move(std::int32_t senderSlot, std::int32_t receiverSlot, const ContainerItem& expectedSenderItem,
              const ContainerItem& expectedReceiverItem, std::int32_t quantity, bool moveAllOrNothing,
              Container& receiver);

    static const ContainerSlot& emptySlot();

private:
    std::int32_t maxStack(const ContainerItem& item) const { return m_maxStackSize(item.uuid); }

    std::int32_t m_id;
    ContainerSlotList m_primary;
    ContainerSlotList m_secondary;
    ContainerSlotList m_trial;
    MaxStackSize m_maxStackSize;
};
