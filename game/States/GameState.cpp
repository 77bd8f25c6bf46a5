#include "game/States/GameState.h"

GameState* g_pCurrentGameState = nullptr;

const char* gameStateName(std::int32_t state)
{
    static constexpr const char* kNames[] = {"NULL", "Load", "Game", "Menu", "TileBuilder", "WorldBuilder"};
    if (state < 0 || state > 5) return "NULL";
    return kNames[state];
}
