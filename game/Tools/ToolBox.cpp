/*
 * Files tools by id and moves one of them into and out of the hand. equipTool calls onUnequip and
 * onEquip at once but leaves the matching render calls to the next preRender, through two pointers
 * that hold the tools until then.
 */
#include "game/Tools/ToolBox.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "game/Tools/ClientToolBase.h"

ToolBox::ToolBox() = default;
ToolBox::~ToolBox() = default;

void ToolBox::addClientTool(const std::shared_ptr<ClientToolBase>& tool, std::int32_t localPlayerId)
{
    if (!tool || !tool->getTool()) return;
    if (tool->getTool()->getPlayerId() != localPlayerId)
        assertFailed("pClientTool->getTool()->getPlayerId() == PlayCore::getMyPlayer()->getPlayer()->getId()", "ToolBox",
                     __LINE__);
    m_clientTools.set(tool->getId(), tool);
}

void ToolBox::removeClientTool(const std::shared_ptr<ClientToolBase>& tool)
{
    if (tool) (void)m_clientTools.remove(tool->getId());
}

std::shared_ptr<ClientToolBase> ToolBox::getClientTool(std::uint32_t toolId) const
{
    auto found = m_clientTools.find(toolId);
    return found.found() ? found.value() : nullptr;
}

bool ToolBox::equipTool(const ItemData& item)
{
    if (item.isSameItem(m_equippedItem)) return false;
    if (m_currentTool) {
        m_currentTool->onUnequip();
        // This reference keeps the old tool alive for its last preRenderUnequipped call, even if
        // removeClientTool drops it from the map first.
        m_justUnequipped = m_currentTool;
        m_currentTool.reset();
    }
    const bool isTool = g_vorlixToolManagerBase != nullptr && g_vorlixToolManagerBase->isToolUuid(item.uuid);
    if (isTool) {
        if (std::shared_ptr<ClientToolBase> tool = getClientTool(static_cast<std::uint32_t>(item.instanceId))) {
            m_currentTool = tool;
            m_currentTool->onEquip();
            m_justEquipped = m_currentTool;
        }
    }
    // Recorded even when no tool came out, so repeating a non-tool item returns false early.
    m_equippedItem = {item.uuid, item.instanceId, 0};
    return true;
}

void ToolBox::preRender(float dt)
{
    // The equipping call comes before the tool's regular preRender, and the reset makes it happen
    // once per equip.
    if (m_justEquipped) {
        m_justEquipped->preRenderEquipping(dt);
        m_justEquipped.reset();
    }
    if (m_currentTool) m_currentTool->preRender(dt);
    if (m_justUnequipped) {
        m_justUnequipped->preRenderUnequipped(dt);
        m_justUnequipped.reset();
    }
}
