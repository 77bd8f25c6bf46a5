// The server's side of the tool protocols: a client's tool values (172), the tool state events
// it broadcasts (receiver type 0 of 175) and what it may hold in hand (160).
#include <algorithm>
#include <chrono>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"

// The user id is turned into a player id before the tool manager reads the state, so the manager
// gets the player the server knows for this sender and not one named in the data.
bool ClientCommunication::handleToolState(std::uint32_t toolId, BitStream& state, std::uint64_t senderUserId)
{
    const RequestSender sender = m_services.senderOf ? m_services.senderOf(senderUserId) : RequestSender{};
    if (!sender.known || g_vorlixToolManagerBase == nullptr) {
        LOG_INFO_REMOTE("Tool state from user ", senderUserId, " refused: no player");
        return false;
    }
    return g_vorlixToolManagerBase->readToolState(toolId, state, sender.playerId);
}

// Seconds as a double. The steady clock never runs backwards, so the elapsed time in
// acceptToolStateRecord cannot turn negative when the system time is changed; m_clock replaces it
// when set.
double ClientCommunication::now() const
{
    return m_clock ? m_clock() : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The tool manager judges the record first, so a record it refuses costs the user no token.
bool ClientCommunication::acceptToolStateRecord(std::uint64_t userId, const BitStream& record)
{
    const RequestSender sender = m_services.senderOf ? m_services.senderOf(userId) : RequestSender{};
    std::string refusal = "no player";
    if (sender.known && g_vorlixToolManagerBase != nullptr &&
        g_vorlixToolManagerBase->acceptToolStateRecord(record, sender.playerId, refusal)) {
        const double now = this->now();
        // A token bucket per user. The first event creates a full bucket; later ones find it and
        // add the elapsed time times the rate, capped at the burst size. Fractions are kept: 0.4
        // tokens plus a refill of 0.3 gives 0.7, which refuses this event but counts towards the
        // next.
        ToolEventBudget& budget = m_toolEventBudgets.try_emplace(userId, ToolEventBudget{kToolEventBurst, now}).first->second;
        budget.tokens = std::min(kToolEventBurst, budget.tokens + (now - budget.lastTime) * kToolEventsPerSecond);
        budget.lastTime = now;
        if (budget.tokens >= 1.0) {
            budget.tokens -= 1.0;
            return true;
        }
        refusal = "too many events";
    }
    // Peers can send these as fast as they like: the lines go to the network channel, limited.
    VORLIX_LOG_LIMITED(LogColour::Plain, LogFlag::Network,
                       logChannel(LogFlag::Network, "Tool state event from user ", userId, " dropped: ", refusal));
    return false;
}

// An instance id other than -1 names a tool, which must belong to the sender and be of the item's
// type. With -1 the item must be in the sender's hotbar or inventory.
bool ClientCommunication::mayHoldItem(const Uuid& item, std::int32_t instanceId, std::uint64_t senderUserId) const
{
    // A nil item without an instance is the empty hand, allowed to everyone.
    if (item.isNil() && instanceId == -1) return true;
    const RequestSender sender = m_services.senderOf ? m_services.senderOf(senderUserId) : RequestSender{};
    if (instanceId != -1) {
        const std::shared_ptr<Tool> tool =
            g_vorlixToolManagerBase != nullptr ? g_vorlixToolManagerBase->getTool(static_cast<std::uint32_t>(instanceId)) : nullptr;
        if (sender.known && tool && tool->getPlayerId() == sender.playerId && tool->getToolTypeId() == item) return true;
    } else if (sender.known && m_services.containers != nullptr) {
        const ItemData wanted{item, -1, 0};
        for (const std::int32_t id : {sender.hotbarId, sender.inventoryId}) {
            const auto container = id >= 0 ? m_services.containers->getContainer(id) : nullptr;
            if (container && container->countItem(wanted) > 0) return true;
        }
    }
    LOG_INFO_REMOTE("Held item request from user ", senderUserId, " refused: the player does not have item ", item, " (",
                    instanceId, ")");
    return false;
}
