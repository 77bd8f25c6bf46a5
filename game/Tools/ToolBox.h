#pragma once
// The behaviours of the tools the local player owns, and which one is in hand. The local player
// equips what its character's replicated equipped item names; the tool box runs the equip and
// unequip calls and the tools' pre-render calls.
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"

class ClientToolBase;

class ToolBox {
public:
    ToolBox();
    ~ToolBox();
    ToolBox(const ToolBox&) = delete;
    ToolBox& operator=(const ToolBox&) = delete;

    // Files the behaviour under its tool's id (replacing an earlier one). A tool of another
    // player asserts and is still filed.
    void addClientTool(const std::shared_ptr<ClientToolBase>& tool, std::int32_t localPlayerId);
    void removeClientTool(const std::shared_ptr<ClientToolBase>& tool);
    std::shared_ptr<ClientToolBase> getClientTool(std::uint32_t toolId) const;
    std::uint32_t getClientToolCount() const { return m_clientTools.count(); }

    // False when the item is already the equipped one; otherwise the current tool is put away
    // and, when the item is one of the held tools, that tool comes out.
    bool equipTool(const ItemData& item);
    void preRender(float dt);

    const std::shared_ptr<ClientToolBase>& getCurrentTool() const { return m_currentTool; }
    const ItemData& getEquippedItem() const { return m_equippedItem; }

private:
    std::shared_ptr<ClientToolBase> m_currentTool;
    std::shared_ptr<ClientToolBase> m_justUnequipped;
    std::shared_ptr<ClientToolBase> m_justEquipped;
    ItemData m_equippedItem;
    Map<std::uint32_t, std::shared_ptr<ClientToolBase>> m_clientTools{1};
};
