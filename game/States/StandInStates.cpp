/*
 * Fills the start-up parameters for joining another player's game, resets the game info to its
 * defaults, and then requests the play state.
 */
#include "game/States/StandInStates.h"

#include "game/Application/GameInfo.h"

void StandInMenuState::joinGame(std::uint64_t hostId, const std::string& passphrase)
{
    m_pGameStartupParams->m_bListenServer = false;
    m_pGameStartupParams->m_hostSteamId = hostId;
    m_pGameStartupParams->m_passphrase = passphrase;
    m_pGameStartupParams->m_bNewGame = false;
    m_pGameStartupParams->m_gameInfo = GameInfo{};
    m_requestedState = GameState_PlayState;
}
