#pragma once
// What the local player asks of its tool box, inventory view and build and removal previews. The
// tool framework implements these with its own objects; until it does, PlayerTools is all there
// is: no tool is held, nothing previews a build, and the inventory view keeps only which hotbar
// slot and row are selected and whether it is open, so the actions that select them behave.
#include <cstdint>

#include "VorlixCommon/ObjectModel/Containers/Container2.h"

// Items are told apart by uuid and instance id (for a tool the Tool object's id, else -1); the
// empty item is the nil uuid with instance id -1.

class PlayerTools {
public:
    static constexpr std::int32_t kHotbarSlots = 10;
    static constexpr std::int32_t kHotbarRows = 3;

    virtual ~PlayerTools() = default;

    // ---- Tool box ---------------------------------------------------------------------------
    // The held tool's reload key.
    virtual void onReload() {}
    // The held tool's rotation toggle; false when there is none or it does not take it.
    virtual bool onToggle(bool previous) { return false; }
    // The build preview turns its rotation.
    virtual void turnBuildRotation(bool forward) {}
    // The held tool does not let its holder sprint.
    virtual bool blocksSprint() const { return false; }
    // The tool with this instance id asks its holder to walk slowly.
    virtual bool slowsMovement(std::int32_t toolId) const { return false; }
    // Simulation chore: the held tool, then the removal and the build preview get the button
    // states (which they may consume, setting them to 0).
    virtual void update(std::int32_t& attackState, std::int32_t& createState, float dt) {}
    virtual void synchronize() {}
    virtual void preRender(float dt) {}
    // Once per client simulation step: the equipped tool's placement tests.
    virtual void onWorldStep(float dt) {}
    virtual void onEquippedItemChanged(const ItemData& item) {}

    // ---- Inventory view ---------------------------------------------------------------------
    virtual bool isInventoryOpen() const { return m_bInventoryOpen; }
    virtual void setInventoryOpen(bool open) { m_bInventoryOpen = open; }
    virtual bool isInventoryLocked() const { return false; }
    // The selection as published at the last synchronize.
    virtual std::int32_t hotbarSlot() const { return m_iHotbarSlot; }
    virtual std::int32_t hotbarRow() const { return m_iHotbarRow; }
    // False for a slot outside 0..9 or a row outside 0..2.
    virtual bool selectHotbarSlot(std::int32_t slot)
    {
        if (slot < 0 || slot >= kHotbarSlots) return false;
        m_iHotbarSlot = slot;
        return true;
    }
    virtual bool setHotbarIndex(std::int32_t row)
    {
        if (row < 0 || row >= kHotbarRows) return false;
        m_iHotbarRow = row;
        return true;
    }
    // The item in the selected hotbar slot; the empty item without an inventory container.
    virtual ItemData hotbarItem() const { return {}; }
    // Simulation step: how many of the selected slot's item the build preview may use (1 outside
    // the inventory game mode), and how many the dragged candidate would take, for the hotbar.
    virtual std::int32_t selectedHotbarQuantity() const { return 1; }
    virtual void setRequiredCount(std::int32_t count) {}

private:
    bool m_bInventoryOpen = false;
    std::int32_t m_iHotbarSlot = 0;
    std::int32_t m_iHotbarRow = 0;
};
