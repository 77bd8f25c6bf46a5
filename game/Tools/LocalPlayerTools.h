#pragma once
// The local player's tools as the player sees them: its tool box and its inventory view behind
// the player's tool interface. The held tool gets the buttons first; what it leaves goes to the
// removal preview, then to the build preview, which the building code installs.
#include <functional>
#include <memory>

#include "game/Player/PlayerTools.h"
#include "game/Tools/Inventory.h"
#include "game/Tools/ToolBox.h"

class LocalPlayerTools : public PlayerTools {
public:
    // A preview's step: true when it took the buttons.
    using PreviewUpdate = std::function<bool(std::int32_t& attackState, std::int32_t& createState, float dt)>;

    explicit LocalPlayerTools(Inventory::Services services = {});

    ToolBox& toolBox() { return m_toolBox; }
    Inventory& inventory() { return m_inventory; }
    // The removal and build previews, and the build preview's rotation turn.
    void setPreviews(PreviewUpdate removal, PreviewUpdate build, std::function<void(bool forward)> turnRotation);

    // ---- PlayerTools ----------------------------------------------------------------------------
    void onReload() override;
    bool onToggle(bool previous) override;
    void turnBuildRotation(bool forward) override;
    bool blocksSprint() const override;
    // The script of the tool asked for its holder to move slowed down.
    bool slowsMovement(std::int32_t toolId) const override;
    void update(std::int32_t& attackState, std::int32_t& createState, float dt) override;
    void onWorldStep(float dt) override;
    void synchronize() override;
    void preRender(float dt) override;
    void onEquippedItemChanged(const ItemData& item) override;
    bool isInventoryLocked() const override { return m_inventory.getPublishedState().locked; }
    std::int32_t hotbarSlot() const override { return m_inventory.getPublishedState().selectedSlot; }
    std::int32_t hotbarRow() const override { return m_inventory.getPublishedState().hotbarRow; }
    bool selectHotbarSlot(std::int32_t slot) override;
    bool setHotbarIndex(std::int32_t row) override;
    ItemData hotbarItem() const override;
    std::int32_t selectedHotbarQuantity() const override;
    void setRequiredCount(std::int32_t count) override { m_inventory.setRequiredCount(count); }

private:
    ToolBox m_toolBox;
    Inventory m_inventory;
    PreviewUpdate m_removalPreview;
    PreviewUpdate m_buildPreview;
    std::function<void(bool)> m_turnBuildRotation;
};
