#pragma once
// The local player's view of its three item containers (inventory, hotbar, and the carry slot
// whose content locks the hotbar), which the server replicates. It keeps the selected hotbar slot
// and row, plays the equip sounds of tool items, and turns item moves into container
// transactions (message 163) for the server. Nothing here changes a container.
//
// update and the request count run in the simulation step; selection, sounds and requests on the
// main thread; publish, in the local player's synchronize phase, is the hand-over between them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VorlixCommon/ObjectModel/Containers/Container2.h"

class PlayerBase;

class Inventory {
public:
    static constexpr std::int32_t kHotbarSlots = 10;
    static constexpr std::int32_t kHotbarRows = 3;
    static constexpr std::int32_t kInventoryGameMode = 14;

    struct State {
        bool inventoryChanged = false;
        bool hotbarChanged = false;
        std::int32_t selectedSlot = 0;  // -1 while locked
        std::int32_t hotbarRow = 0;
        bool locked = false;
    };

    struct Services {
        // The local player's record; null while there is none. Unset: the session's local player.
        std::function<const PlayerBase*()> player;
        // Plays a sound event by name. Unset: through the audio hooks.
        std::function<void(const std::string&)> playSound;
        // The session's game mode. Unset: the running session's.
        std::function<std::int32_t()> gameMode;
    };

    Inventory();
    explicit Inventory(Services services);

    void update();
    // Copies the current state into the published one and clears the current changed flags.
    void publish();

    const ItemData& getHotbarItem(std::int32_t slot) const;
    std::int32_t getHotbarQuantity(std::int32_t slot) const;
    bool selectHotbarSlot(std::uint32_t slot);
    bool setHotbarIndex(std::uint32_t row);
    // slot + row x 10, with row -1 meaning the published row; 0 (asserting) out of range.
    std::int32_t hotbarContainerIndex(std::int32_t slot, std::int32_t row) const;

    // Container transactions for the server; out-of-range slots are refused and send nothing.
    bool requestSetHotbarItem(std::int32_t slot, const ItemData& item);
    bool requestMoveHotbarItem(std::int32_t senderSlot, std::int32_t receiverSlot);
    bool requestMoveInventoryItem(std::int32_t senderSlot, std::int32_t receiverSlot);

    void playToolEquipSounds(const ItemData& oldItem, const ItemData& newItem) const;

    void setRequiredCount(std::int32_t count);
    std::int32_t getRequiredCount() const { return m_iRequiredCount; }
    const State& getState() const { return m_state; }
    const State& getPublishedState() const { return m_published; }
    const std::shared_ptr<Container2>& getInventoryContainer() const { return m_inventory; }
    const std::shared_ptr<Container2>& getHotbarContainer() const { return m_hotbar; }

private:
    const PlayerBase* player() const;
    std::int32_t gameMode() const;

    Services m_services;
    std::shared_ptr<Container2> m_inventory;
    std::shared_ptr<Container2> m_hotbar;
    std::shared_ptr<Container2> m_locking;
    std::int32_t m_iInventoryRevision = -1;
    std::int32_t m_iHotbarRevision = -1;
    State m_state;
    State m_published;
    std::int32_t m_iRequiredCount = 0;
};
