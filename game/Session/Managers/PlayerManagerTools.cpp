// What players hold: their tools and their hotbar, inventory and carry containers.
#include <algorithm>
#include <utility>

#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "game/Session/GameInstance.h"
#include "game/Session/Managers/PlayerManager.h"

namespace {

// Size of the hotbars and starter inventories made here. The slot numbers in the tables below must
// stay under it.
constexpr std::uint16_t kPlayerContainerSlots = 30;
constexpr std::uint16_t kStackLimit = 65535;
constexpr std::int32_t kInventoryGameModeValue = 14;

// One table row: where the item goes, its kind, whether it is a tool that must be tied to the
// player's own instance, and how many. For a tool the uuid alone is not enough, as the slot also
// has to carry the id of that player's tool.
struct SlotContent {
    std::int32_t slot;
    const char* uuid;
    bool tool;
    std::uint16_t quantity;
};

// Slot 2 holds the basic block the build tools start with.
constexpr SlotContent kDefaultHotbar[] = {
    {0, "3384010e-bc1c-42bb-83ef-dbc78a1f9636", true, 1},  {1, "ed185725-ea12-43fc-9cd7-4295d0dbf88b", true, 1},
    {2, "a6c6ce30-dd47-4587-b475-085d55c6a3b4", false, 1}, {3, "df953d9c-234f-4ac2-af5e-f0490b223e71", false, 1},
    {4, "69e362c3-32aa-4cd1-adc0-dcfc47b92c0d", false, 1}, {5, "4a1b886b-913e-4aad-b5b6-6e41b0db23a6", false, 1},
    {6, "cf3fdcfc-a7e5-4497-b000-ffda67dd8db7", false, 1}, {7, "d5e36413-b3c1-4636-8447-3410c352ec7b", false, 1},
    {8, "5cc12f03-275e-4c8e-b013-79fc0f913e1b", true, 1},  {9, "8c7efc37-cd7c-4262-976e-39585f8527bf", true, 1},
};
// The default hotbar without slots 4 to 7, which are not written at all when a container is filled
// from this table.
constexpr SlotContent kStarterHotbar[] = {
    {0, "3384010e-bc1c-42bb-83ef-dbc78a1f9636", true, 1},  {1, "ed185725-ea12-43fc-9cd7-4295d0dbf88b", true, 1},
    {2, "a6c6ce30-dd47-4587-b475-085d55c6a3b4", false, 1}, {3, "df953d9c-234f-4ac2-af5e-f0490b223e71", false, 1},
    {8, "5cc12f03-275e-4c8e-b013-79fc0f913e1b", true, 1},  {9, "8c7efc37-cd7c-4262-976e-39585f8527bf", true, 1},
};
// Not a tool among these, so filling the inventory needs no tool lookup.
constexpr SlotContent kStarterInventory[] = {
    {1, "818f4e15-ff51-4fed-b874-723a25d62e1c", false, 2}, {2, "80bc2b9f-98a9-44e4-9cb8-d4ec7e95b40f", false, 1},
    {8, "ad35f7e6-af8f-40fa-aef4-77d827ac8a8a", false, 1}, {9, "fcfae5e2-1df9-47d8-bb9a-30bec9b5b1f5", false, 1},
    {10, "a6c6ce30-dd47-4587-b475-085d55c6a3b4", false, 32},
};

// N comes from the table passed in, so tables of different lengths share this code. The caller
// must have checked g_vorlixContainerManager, and the player's tools must already exist, because
// tool slots store their ids. Returns kNoContainer when the container can't be created.
template <std::size_t N>
std::int32_t makeFilledContainer(const SlotContent (&contents)[N], std::int32_t playerId)
{
    const std::shared_ptr<Container2> container = g_vorlixContainerManager->createContainer(kPlayerContainerSlots, kStackLimit);
    if (!container) return PlayerBase::kNoContainer;
    for (const SlotContent& content : contents) {
        // Instance -1 means the item names no tool. Blocks and other plain items keep it, while
        // tools have it replaced below.
        ItemData item{uuidFromString(content.uuid), -1, 0};
        if (content.tool) {
            const auto tool =
                g_vorlixToolManagerBase != nullptr ? g_vorlixToolManagerBase->findPlayerTool(item.uuid, playerId) : nullptr;
            // A tool the player does not have leaves a default item in the slot rather than a kind
            // without an instance. The quantity below then drops to 0 along with the nil uuid.
            item = tool ? ItemData{item.uuid, tool->getId(), 0} : ItemData{};
        }
        container->setItem(content.slot, item, item.uuid.isNil() ? 0 : content.quantity);
    }
    container->markChanged();
    return container->getId();
}

// The one-slot container of what the character carries in its hands.
std::int32_t makeCarryContainer()
{
    const std::shared_ptr<Container2> carry = g_vorlixContainerManager->createContainer(1, 1);
    if (!carry) return PlayerBase::kNoContainer;
    carry->setItem(0, ItemData{}, 0);
    carry->markChanged();
    return carry->getId();
}

}  // namespace

// Tools are created before the containers because the hotbar slots record their ids; the other way
// round, the lookups in makeFilledContainer would find nothing. Without a container manager the
// player still gets tools, but its container ids stay as they were.
void PlayerManager::givePlayerTools(PlayerBase& player)
{
    const auto playerId = static_cast<std::int32_t>(player.getId());
    if (g_vorlixToolManagerBase != nullptr) g_vorlixToolManagerBase->createPlayerTools(playerId);
    if (g_vorlixContainerManager == nullptr) return;
    const bool inventoryMode = static_cast<std::int32_t>(g_eGameMode) == kInventoryGameModeValue;
    // Outside the inventory mode nothing is created here: players share the one creative
    // container, and only the hotbar and carry container are their own.
    const std::int32_t inventory = inventoryMode ? makeFilledContainer(kStarterInventory, playerId) : ContainerManager2::CreativeInventoryId;
    const std::int32_t hotbar =
        inventoryMode ? makeFilledContainer(kStarterHotbar, playerId) : makeFilledContainer(kDefaultHotbar, playerId);
    player.setContainers(inventory, hotbar, makeCarryContainer());
}

// Works in order: create missing tools, repair the slots that should name them, then replace
// missing containers. The new hotbar comes after the tool loop so that its slots can find tools
// made there. Slots that are already right are left alone, so running it again on a repaired
// player rewrites nothing.
void PlayerManager::restorePlayerTools(PlayerBase& player)
{
    if (!SharedCore::isServer() || g_vorlixToolManagerBase == nullptr) return;
    const auto playerId = static_cast<std::int32_t>(player.getId());
    // The creative inventory is shared, so writing one player's tool ids into it would reach the
    // others; it counts as no container here. Null results are skipped in the slot loop.
    const auto containerOf = [](std::int32_t id) {
        return g_vorlixContainerManager != nullptr && id != ContainerManager2::CreativeInventoryId
                   ? g_vorlixContainerManager->getContainer(id)
                   : nullptr;
    };
    const std::shared_ptr<Container2> hotbar = containerOf(player.getHotbarContainerId());
    const std::shared_ptr<Container2> held[] = {hotbar, containerOf(player.getInventoryContainerId()),
                                                containerOf(player.getCarryContainerId())};
    for (const Uuid& uuid : g_vorlixToolManagerBase->getToolUuids()) {
        std::shared_ptr<Tool> tool = g_vorlixToolManagerBase->findPlayerTool(uuid, playerId);
        // Created only when the lookup finds none, so a loaded player does not gain a second tool
        // of a kind it already has.
        if (!tool) tool = g_vorlixToolManagerBase->createTool(uuid, playerId);
        if (!tool) continue;
        // A slot of this kind that names no tool of this player (a save without tool rows, a
        // damaged row) would leave the player holding nothing, or another player's tool: it gets
        // the player's own, as a slot made before the tool existed does.
        for (const std::shared_ptr<Container2>& container : held) {
            if (!container) continue;
            bool changed = false;
            for (std::uint32_t slot = 0; slot < container->getSize(); ++slot) {
                const ItemData& item = container->getItem(static_cast<std::int32_t>(slot));
                if (item.uuid != uuid || item.instanceId == tool->getId()) continue;
                // The sign is tested before the cast, since -1 as an unsigned id would become
                // 4294967295.
                const std::shared_ptr<Tool> named =
                    item.instanceId >= 0 ? g_vorlixToolManagerBase->getTool(static_cast<std::uint32_t>(item.instanceId)) : nullptr;
                // A slot may name a different tool of the same kind as long as this player owns
                // it. If the lookup returned tool 7 and the slot names the player's tool 12 of
                // that kind, the slot keeps 12.
                if (named && named->getPlayerId() == playerId && named->getToolTypeId() == uuid) continue;
                container->setItem(static_cast<std::int32_t>(slot), {uuid, tool->getId(), 0}, 1);
                changed = true;
            }
            // Marked once per container and tool kind, and only after a real write, so intact
            // containers do not count as changed.
            if (changed) container->markChanged();
        }
    }
    if (g_vorlixContainerManager == nullptr) return;
    // Also taken when the hotbar id is that of the shared creative inventory, which containerOf
    // turns into null.
    if (!hotbar) {
        logInfo("No hotbar found for player ", playerId, ", creating a new default hotbar.");
        player.setContainers(player.getInventoryContainerId(), makeFilledContainer(kDefaultHotbar, playerId),
                             player.getCarryContainerId());
    }
    if (!g_vorlixContainerManager->getContainer(player.getCarryContainerId())) {
        logInfo("No carry container found for player ", playerId, ", creating an empty one.");
        // The hotbar id is read from the player again here, so a hotbar created just above is
        // kept.
        player.setContainers(player.getInventoryContainerId(), player.getHotbarContainerId(), makeCarryContainer());
    }
}

void PlayerManager::reserveContainerIds(const PlayerBase& player)
{
    if (g_vorlixUniqueIdProvider == nullptr) return;
    const std::int32_t named =
        std::max({player.getInventoryContainerId(), player.getHotbarContainerId(), player.getCarryContainerId()});
    // Only ever raises the counter. With containers 5, 9 and 10 named and 8 as the next id, the
    // next becomes 11; with 20 as the next id nothing changes. The largest id is enough, as the
    // two others lie below it.
    if (named >= g_vorlixUniqueIdProvider->peekNextId(UniqueIdKind::Container))
        g_vorlixUniqueIdProvider->setNextId(UniqueIdKind::Container, named + 1);
}
