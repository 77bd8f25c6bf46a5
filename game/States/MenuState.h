#pragma once
// The front-end menus: new and loaded games, joining friends, options.
#include <cstdint>
#include <string>

#include "game/States/GameState.h"

class MenuState : public GameState {
public:
    using GameState::GameState;

    EGameState getGameStateType() const override { return GameState_MenuState; }
    // Fills the start-up parameters for joining a host and asks for the play state.
    virtual void joinGame(std::uint64_t hostId, const std::string& passphrase) = 0;
};
