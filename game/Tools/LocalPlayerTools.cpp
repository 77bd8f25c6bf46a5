/*
 * Routes the player's actions to whichever tool the tool box holds and to the inventory, and
 * answers the player's questions from the same two members. Calls meant for the held tool do
 * nothing, or answer false, while no tool is held. Slot, row and tool numbers arrive signed and
 * are tested for negatives here, before they are cast to unsigned. The inventory is updated in
 * update() and published in synchronize(); the locked, slot and row getters read the published
 * state.
 */
#include "game/Tools/LocalPlayerTools.h"

#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "game/Player/MyPlayer.h"
#include "game/Tools/ClientToolBase.h"

LocalPlayerTools::LocalPlayerTools(Inventory::Services services) : m_inventory(std::move(services)) {}

void LocalPlayerTools::setPreviews(PreviewUpdate removal, PreviewUpdate build, std::function<void(bool)> turnRotation)
{
    m_removalPreview = std::move(removal);
    m_buildPreview = std::move(build);
    m_turnBuildRotation = std::move(turnRotation);
}

void LocalPlayerTools::onReload()
{
    if (const auto& tool = m_toolBox.getCurrentTool()) (void)tool->onReload();
}

bool LocalPlayerTools::onToggle(bool previous)
{
    const auto& tool = m_toolBox.getCurrentTool();
    return tool && tool->onToggle(previous);
}

void LocalPlayerTools::turnBuildRotation(bool forward)
{
    if (m_turnBuildRotation) m_turnBuildRotation(forward);
}

bool LocalPlayerTools::blocksSprint() const
{
    const auto& tool = m_toolBox.getCurrentTool();
    return tool && tool->isBlockingSprint();
}

bool LocalPlayerTools::slowsMovement(std::int32_t toolId) const
{
    // The sign test has to come before the cast: -1 would become 4294967295 and be looked up as a
    // tool id.
    const auto tool = g_vorlixToolManagerBase != nullptr && toolId >= 0
                          ? g_vorlixToolManagerBase->getTool(static_cast<std::uint32_t>(toolId))
                          : nullptr;
    return tool && tool->isMovementSlowedDown();
}

void LocalPlayerTools::update(std::int32_t& attackState, std::int32_t& createState, float dt)
{
    m_inventory.update();
    // Stands in for the look target while there is no player, so the reference below has an object
    // to bind to that outlives the statement.
    static const RaycastResult kNoRay;
    const RaycastResult& ray = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getLookTarget() : kNoRay;
    // A true result ends the step before either preview runs; the inventory has been updated by
    // then in any case.
    if (const auto& tool = m_toolBox.getCurrentTool(); tool && tool->onUse(attackState, createState, ray, dt)) return;
    if (m_removalPreview && m_removalPreview(attackState, createState, dt)) return;
    if (m_buildPreview) (void)m_buildPreview(attackState, createState, dt);
}

void LocalPlayerTools::onWorldStep(float dt)
{
    if (const auto& tool = m_toolBox.getCurrentTool()) tool->onWorldStep(dt);
}

void LocalPlayerTools::synchronize() { m_inventory.publish(); }

void LocalPlayerTools::preRender(float dt) { m_toolBox.preRender(dt); }

void LocalPlayerTools::onEquippedItemChanged(const ItemData& item) { (void)m_toolBox.equipTool(item); }

bool LocalPlayerTools::selectHotbarSlot(std::int32_t slot)
{
    return slot >= 0 && m_inventory.selectHotbarSlot(static_cast<std::uint32_t>(slot));
}

bool LocalPlayerTools::setHotbarIndex(std::int32_t row)
{
    return row >= 0 && row < kHotbarRows && m_inventory.setHotbarIndex(static_cast<std::uint32_t>(row));
}

ItemData LocalPlayerTools::hotbarItem() const
{
    const std::int32_t slot = m_inventory.getPublishedState().selectedSlot;
    if (slot < 0) return {};
    const ItemData& item = m_inventory.getHotbarItem(slot);
    // The third member is set to 0 and not taken from the slot's item.
    return {item.uuid, item.instanceId, 0};
}

std::int32_t LocalPlayerTools::selectedHotbarQuantity() const
{
    // Takes the slot from getState(), whereas hotbarItem() goes by the published state.
    return m_inventory.getHotbarQuantity(m_inventory.getState().selectedSlot);
}
