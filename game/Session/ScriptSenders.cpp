/*
 * Finds the player id behind a transport user id; playerId is written only when a player is found.
 */
#include "game/Session/ScriptSenders.h"

#include "game/Session/GameInstance.h"
#include "game/Session/Managers/PlayerManager.h"

bool scriptSenderPlayer(std::uint64_t userId, std::uint32_t& playerId)
{
    const PlayerBase* player = getPlayerPtrByUserId(userId == 0 ? g_localUserId : userId);
    if (player == nullptr) return false;
    playerId = player->getId();
    return true;
}
